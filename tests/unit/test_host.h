#pragma once
// What the unit tests need of the host system, one file per system
// (test_host-posix.cc, test_host-win32.cc): keys on standard input, an
// environment entry for the time of a test, a FIFO, a directory whose files
// cannot be deleted.

#include <string>

namespace zephanor::testing {

// Standard input read from a file holding the given keys, for the life of the
// object.
class KeysOnInput {
 public:
  explicit KeysOnInput(const std::string& keys);
  ~KeysOnInput();
  KeysOnInput(const KeysOnInput&) = delete;
  KeysOnInput& operator=(const KeysOnInput&) = delete;
  // How many keys were read.
  long Taken() const;

 private:
  int saved_ = -1;
  std::string path_;
};

// Standard input replaced by a pipe holding the given bytes, closed after
// them, for the life of the object.
class PipedInput {
 public:
  explicit PipedInput(const std::string& bytes);
  ~PipedInput();
  PipedInput(const PipedInput&) = delete;
  PipedInput& operator=(const PipedInput&) = delete;

 private:
  int saved_ = -1;
};

// Sets an environment variable for the life of the object.
class EnvGuard {
 public:
  EnvGuard(const std::string& name, const std::string& value);
  ~EnvGuard();
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  std::string name_;
};

// Gives a drive letter to a host directory for the life of the object, where
// the host lets a test do that (the POSIX build's ZEPHANOR_DRIVE_X; on
// Windows drive letters are the system's own); mapped() says whether it did.
class DriveGuard {
 public:
  DriveGuard(char letter, const std::string& path);
  ~DriveGuard();
  DriveGuard(const DriveGuard&) = delete;
  DriveGuard& operator=(const DriveGuard&) = delete;
  bool mapped() const { return mapped_; }

 private:
  char letter_;
  std::string path_;
  bool mapped_ = false;
};

// Makes a FIFO at the path, where the host has FIFOs (and the symbolic links
// std::filesystem makes as a program meets them); false where it has none.
// An empty path only asks.
bool MakeFifo(const std::string& path);

// Keeps the files in a directory from being deleted while it lives, where the
// host offers a way; locked() says whether it did.
class UndeletableDir {
 public:
  explicit UndeletableDir(const std::string& path);
  ~UndeletableDir();
  UndeletableDir(const UndeletableDir&) = delete;
  UndeletableDir& operator=(const UndeletableDir&) = delete;
  bool locked() const { return locked_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool locked_ = false;
  bool immutable_ = false;
};

}  // namespace zephanor::testing
