#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After windows.h.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <stdlib.h>

#include <filesystem>
#include <random>

#include "test_host.h"

namespace zephanor::testing {

namespace fs = std::filesystem;

// The C library's descriptor 0 is standard input: _dup2 also makes the new
// file the process's standard input handle, which the console reads.
KeysOnInput::KeysOnInput(const std::string& keys) {
  path_ = (fs::temp_directory_path() / ("zephanor-keys-" + std::to_string(std::random_device{}())))
              .string();
  const int fd = ::_open(path_.c_str(), _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::_write(fd, keys.data(), static_cast<unsigned>(keys.size())),
            static_cast<int>(keys.size()));
  ::_lseek(fd, 0, SEEK_SET);
  saved_ = ::_dup(0);
  ::_dup2(fd, 0);
  ::_close(fd);
}

KeysOnInput::~KeysOnInput() {
  ::_dup2(saved_, 0);
  ::_close(saved_);
  std::error_code ec;
  fs::remove(path_, ec);
}

long KeysOnInput::Taken() const { return ::_lseek(0, 0, SEEK_CUR); }

PipedInput::PipedInput(const std::string& bytes) {
  int fds[2];
  EXPECT_EQ(::_pipe(fds, 65536, _O_BINARY), 0);
  EXPECT_EQ(::_write(fds[1], bytes.data(), static_cast<unsigned>(bytes.size())),
            static_cast<int>(bytes.size()));
  ::_close(fds[1]);
  saved_ = ::_dup(0);
  ::_dup2(fds[0], 0);
  ::_close(fds[0]);
}

PipedInput::~PipedInput() {
  ::_dup2(saved_, 0);
  ::_close(saved_);
}

EnvGuard::EnvGuard(const std::string& name, const std::string& value) : name_(name) {
  ::_putenv_s(name.c_str(), value.c_str());
}

EnvGuard::~EnvGuard() { ::_putenv_s(name_.c_str(), ""); }

// A drive of the process's own, as SUBST makes one.
DriveGuard::DriveGuard(char letter, const std::string& path) : letter_(letter), path_(path) {
  const std::wstring drive = {static_cast<wchar_t>(letter), L':'};
  const std::wstring target = fs::path(path).wstring();
  mapped_ = ::DefineDosDeviceW(0, drive.c_str(), target.c_str()) &&
            ::GetFileAttributesW((drive + L"\\").c_str()) != INVALID_FILE_ATTRIBUTES;
}

DriveGuard::~DriveGuard() {
  const std::wstring drive = {static_cast<wchar_t>(letter_), L':'};
  const std::wstring target = fs::path(path_).wstring();
  ::DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, drive.c_str(),
                     target.c_str());
}

bool MakeFifo(const std::string&) { return false; }

// No directory here refuses its files to the one who made them: wine keeps
// no access lists, and read-only files stop only their own deletion (the
// fault of that one message), not new files or a journal beside them.
UndeletableDir::UndeletableDir(const std::string& path) : path_(path) {}

UndeletableDir::~UndeletableDir() = default;

}  // namespace zephanor::testing
