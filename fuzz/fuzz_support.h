#pragma once
// Shared by the fuzz targets: one scratch directory per process, made the
// current directory, and a fresh program state for every input.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "driver/error_model.h"
#include "test_support.h"

namespace zephanor::fuzz {

// The process's scratch directory; created on first use, removed at exit.
inline const testing::ScratchDir& Scratch() {
  static const testing::ScratchDir dir;
  return dir;
}

// Empties the scratch directory and puts every process-wide record back to
// its start-up value, so that no input sees what an earlier one left.
inline void FreshState() {
  const auto& dir = Scratch();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path(), ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
  testing::ResetProgramState();
}

// Runs one step of the program; a halt or the normal end (RunEnded) is an
// ordinary outcome of hostile input. Anything else escapes and is a finding.
template <typename Step>
void Outcome(Step&& step) {
  try {
    step();
  } catch (const driver::RunEnded&) {
  }
}

inline std::string Bytes(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace zephanor::fuzz
