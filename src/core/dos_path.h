#pragma once
// The DOS view's rules that need no file system: DOS paths taken apart, the
// host directories the drive letters stand for, and the walk that turns one
// into the other, with the host's names as lists from its root.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zephanor::core {

// A host path's names from the host root ("/var/spool" is {"var", "spool"}).
using HostNames = std::vector<std::string>;

// Throws DosError (64) when a path holds "*" or "?". A path names one file
// or directory: a wildcard in it would have it stand for whichever happens
// to match first.
void RefuseWildcard(std::string_view path);

// A "/"-separated host path as its names, and back ("/" for none).
HostNames SplitHostPath(std::string_view path);
std::string JoinHostPath(const HostNames& names);
// True when the path is the root or a path below it.
bool Below(const HostNames& path, const HostNames& root);

// A DOS path taken apart: its drive letter (0: the current drive), whether it
// starts at the drive's root, and its names ("." and ".." kept).
struct DosPath {
  char drive = 0;
  bool rooted = false;
  std::vector<std::string> names;
};
DosPath ParseDosPath(std::string_view path);

// The host directories of the mapped drive letters, A to Z; a letter that is
// not mapped stands for the host root.
struct DriveMap {
  std::array<std::optional<HostNames>, 26> roots;
  bool Mapped(char letter) const;
  HostNames Root(char letter) const;
};

// Where the run stands: the mapped drive holding the host current directory
// most closely (else C), that drive's host directory, and the directory.
struct CurrentPlace {
  char drive = 'C';
  HostNames root;
  HostNames cwd;
};
CurrentPlace PlaceOf(const DriveMap& drives, HostNames cwd);

// The current directory the DOS way: "C:\HOME\FIDO" (upper case).
std::string CurrentDosDirectory(const CurrentPlace& here);

// The DOS path of a full host path: "." and ".." taken out, on the mapped
// drive holding it most closely, else on the first drive from C that is not
// mapped. Throws DosError (64) for a name holding "\" or a wildcard, (76)
// when every drive is mapped and none holds it; given is the path as the
// sysop gave it.
std::string DosPathOfHost(const std::string& full, const DriveMap& drives,
                          const std::string& given);

// The entry of the host directory that a DOS name means; "" when none does.
using FindEntry = std::function<std::string(const std::string& dir, const std::string& name)>;
// The host path a DOS path names from where the run stands: every directory
// on the way found through find, ".." never above the drive's directory, a
// missing last name in lower case. Throws DosError (76) when a directory on
// the way is missing, (64) for a wildcard.
std::string ResolveDosPath(std::string_view dosPath, const DriveMap& drives,
                           const CurrentPlace& here, const FindEntry& find);

// The host path a full path in the host's own DOS form names ("C:\X\Y", or
// "\\server\share\X" on a network, as Windows makes a path full): each name
// below the root found in its directory through `find`, a missing last name
// in lower case. Throws DosError (76) when a directory on the way is missing.
std::string WalkFullDosPath(const std::string& path, const FindEntry& find);

}  // namespace zephanor::core
