#include "test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/screen.h"

namespace zephanor::testing {

void ResetScreen() { platform::TheScreen().Reset(); }

ScratchDir::ScratchDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zephanor-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  oldCwd_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::current_path(oldCwd_, ec);
  std::filesystem::remove_all(path_, ec);
}

void ScratchDir::Write(const std::string& name, const std::string& bytes) const {
  std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
  std::ofstream(File(name), std::ios::binary) << bytes;
}

std::string ScratchDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool ScratchDir::Exists(const std::string& name) const {
  return std::filesystem::exists(File(name));
}

PipedInput::PipedInput(const std::string& bytes) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  if (::write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("writing the keys failed");
  }
  ::close(fds[1]);
  saved_ = ::dup(STDIN_FILENO);
  ::dup2(fds[0], STDIN_FILENO);
  ::close(fds[0]);
}

PipedInput::~PipedInput() {
  ::dup2(saved_, STDIN_FILENO);
  ::close(saved_);
}

std::string ScreenRow(int row) {
  std::string s;
  for (int c = 1; c <= platform::kCols; ++c) s += static_cast<char>(platform::TheScreen().GetCell(row, c).ch);
  return s;
}

std::string TrimmedRow(int row) {
  std::string s = ScreenRow(row);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string ScreenText() {
  std::string all;
  for (int row = 1; row <= platform::kRows; ++row) all += ScreenRow(row) + "\n";
  return all;
}

}  // namespace zephanor::testing
