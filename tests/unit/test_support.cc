/*
 * Gives tests a private current directory and turns failures and screens into plain values that
 * assertions can compare. Files are written and read as raw bytes relative to the scratch
 * directory, and screen rows are built cell by cell, with the trimmed and whole-screen forms
 * resting on the single row.
 */
#include "test_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/dos_error.h"

namespace zephanor::testing {

ScratchDir::ScratchDir() {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::mt19937_64 random{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; path_.empty(); ++attempt) {
    // A name already in use costs one attempt; after 100 the loop gives up with an exception
    // instead of running on.
    if (attempt == 100) throw std::runtime_error("no scratch directory in " + base.string());
    std::string name = "zephanor-test-";
    for (int i = 0; i < 6; ++i) name += kDigits[random() % 36];
    // Made only when absent, so that no two tests share one.
    if (std::filesystem::create_directory(base / name)) path_ = (base / name).string();
  }
  oldCwd_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

// Goes back to the old directory before removing this one, since some hosts refuse to remove a
// current directory. The error codes keep a failed step from throwing out of the destructor.
ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::current_path(oldCwd_, ec);
  std::filesystem::remove_all(path_, ec);
}

void ScratchDir::Write(const std::string& name, const std::string& bytes) const {
  std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
  std::ofstream(File(name), std::ios::binary) << bytes;
}

// A missing file reads as an empty string.
std::string ScratchDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool ScratchDir::Exists(const std::string& name) const {
  return std::filesystem::exists(File(name));
}

// Exceptions of other types pass through to the test.
int DosCodeOf(const std::function<void()>& op) {
  try {
    op();
  } catch (const core::DosError& e) {
    return e.code();
  }
  return 0;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

std::string ScreenRow(const screen::Screen& screen, int row) {
  std::string s;
  for (int c = 1; c <= screen::kCols; ++c) s += static_cast<char>(screen.GetCell(row, c).ch);
  return s;
}

std::string TrimmedRow(const screen::Screen& screen, int row) {
  std::string s = ScreenRow(screen, row);
  // In a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string ScreenText(const screen::Screen& screen) {
  std::string all;
  for (int row = 1; row <= screen::kRows; ++row) all += ScreenRow(screen, row) + "\n";
  return all;
}

std::string ShowBytes(std::string_view bytes, screen::CodePage page, screen::Charset charset) {
  screen::ShownText text;
  text.AppendShown(bytes, page, charset);
  return std::string(text.View());
}

}  // namespace zephanor::testing
