/*
 * Swaps parts of the process's surroundings for the length of a test: standard input, environment
 * entries and a directory's permissions. The constructors make the change and the destructors undo
 * it, so guards over the same thing must end in the reverse order of their making.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "test_host.h"

namespace zephanor::testing {

KeysOnInput::KeysOnInput(const std::string& keys) {
  std::string name = (std::filesystem::temp_directory_path() / "zephanor-keys-XXXXXX").string();
  // mkstemp writes the real name over the X's, so it needs the string's own buffer, and the unlink
  // below needs the result.
  const int fd = ::mkstemp(name.data());
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  ::lseek(fd, 0, SEEK_SET);
  ::unlink(name.c_str());
  saved_ = ::dup(STDIN_FILENO);
  ::dup2(fd, STDIN_FILENO);
  ::close(fd);
}

KeysOnInput::~KeysOnInput() {
  ::dup2(saved_, STDIN_FILENO);
  ::close(saved_);
}

// The file offset is the number of bytes read from the descriptor, including those a buffering
// reader has taken in advance.
long KeysOnInput::Taken() const { return static_cast<long>(::lseek(STDIN_FILENO, 0, SEEK_CUR)); }

PipedInput::PipedInput(const std::string& bytes) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  // Nothing reads yet, so the bytes must fit the pipe's buffer or this write would block.
  EXPECT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fds[1]);
  saved_ = ::dup(STDIN_FILENO);
  ::dup2(fds[0], STDIN_FILENO);
  ::close(fds[0]);
}

PipedInput::~PipedInput() {
  ::dup2(saved_, STDIN_FILENO);
  ::close(saved_);
}

EnvGuard::EnvGuard(const std::string& name, const std::string& value) : name_(name) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

EnvGuard::~EnvGuard() { ::unsetenv(name_.c_str()); }

DriveGuard::DriveGuard(char letter, const std::string& path) : letter_(letter), path_(path) {
  mapped_ = ::setenv((std::string("ZEPHANOR_DRIVE_") + letter).c_str(), path.c_str(), 1) == 0;
}

DriveGuard::~DriveGuard() { ::unsetenv((std::string("ZEPHANOR_DRIVE_") + letter_).c_str()); }

bool MakeFifo(const std::string& path) { return path.empty() || ::mkfifo(path.c_str(), 0600) == 0; }

// By the directory's permissions, or for root (whom they do not stop) by the
// immutable flag where the file system has one.
UndeletableDir::UndeletableDir(const std::string& path) : path_(path) {
  // Deleting a file needs write permission on its directory, which 0555 takes away.
  if (::geteuid() != 0) {
    locked_ = ::chmod(path_.c_str(), 0555) == 0;
    return;
  }
  fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
  int flags = 0;
  if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
    flags |= FS_IMMUTABLE_FL;
    immutable_ = locked_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
  }
}

UndeletableDir::~UndeletableDir() {
  // Tested first because locked_ is also set in this case, where the flag and not the mode must be
  // undone.
  if (immutable_) {
    int flags = 0;
    ::ioctl(fd_, FS_IOC_GETFLAGS, &flags);
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
  } else if (locked_) {
    ::chmod(path_.c_str(), 0755);
  }
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace zephanor::testing
