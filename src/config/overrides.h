#pragma once
// Completing the settings after the configuration file: the command-line
// overrides, the directory write tests, the log size limit and the settings
// summary. Called once each, in this order.

namespace zephanor::config {

// /DEBUG, /N= and /W=, then the list limits and LINESTOCHECK. An empty /N=
// or /W= value halts the run.
void ApplyOverrides();

// Makes sure the netmail (and WriteTo) directory ends in "\" and can be
// written to. A netmail directory that fails halts the run; a WriteTo
// directory that fails leads to the create prompt, which ends the run.
void CheckWorkPaths();

// Turns LOGSIZE into the purge threshold and the summary's purge note, and
// runs the log purge check while logging is on.
void PrepareLogSize();

// The settings summary on the screen, with its main lines logged.
void ShowSettingsSummary();

}  // namespace zephanor::config
