#pragma once
// Shared helpers of the unit tests: a scratch directory that is the current
// directory while the test runs, and the rows of a screen.

#include <functional>
#include <string>
#include <vector>

#include "screen/screen.h"

namespace zephanor::testing {

// A scratch directory in the temporary folder, made the current directory for its
// lifetime and removed afterwards.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  // Host path of a file inside the directory.
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
  std::string oldCwd_;
};

// The DOS error code the operation fails with; 0 when it does not fail.
int DosCodeOf(const std::function<void()>& op);
// The names in sorted order, for comparing listings whatever the host's order.
std::vector<std::string> Sorted(std::vector<std::string> names);

// The text of one screen row (1-25), columns 1-80, as raw code page 437 bytes.
std::string ScreenRow(const screen::Screen& screen, int row);
// The same without its trailing blanks.
std::string TrimmedRow(const screen::Screen& screen, int row);
// Every row of the screen, each followed by "\n".
std::string ScreenText(const screen::Screen& screen);

}  // namespace zephanor::testing
