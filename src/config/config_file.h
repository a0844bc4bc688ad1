#pragma once
// The gateway's configuration file (QORM.CFG): finding it, reading the
// program's own keywords into the settings, and accepting or rejecting it.

#include <string_view>

namespace zephanor::config {

// Chooses the file (/C= or the current directory, then the main directory),
// loads and checks it. Returns only when a file was loaded and accepted;
// otherwise the run halts (driver::RunEnded).
void LoadConfiguration();

// Everything after a successful open of settings.CfgPath: reads the lines of
// the file's bytes into the settings, shows "Loaded!", accepts or rejects the
// file and evaluates LOGLEVEL. Halts (driver::RunEnded) on a rejected file.
void ReadConfiguration(std::string_view bytes);

}  // namespace zephanor::config
