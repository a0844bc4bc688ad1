/*
 * Translates between DOS paths and host paths through a DriveMap, which ties drive letters to host
 * directories kept as lists of names. Going to the host, ResolveDosPath parses the path, picks a
 * starting directory and asks find for the host's spelling of one name at a time. Going back,
 * DosPathOfHost looks for the drive whose directory holds the path most closely and writes the
 * names below it in upper case. WalkFullDosPath makes a similar walk over a full path with
 * backslashes and uses no drive map.
 */
#include "core/dos_path.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/dos_error.h"
#include "core/dos_names.h"

namespace zephanor::core {

void RefuseWildcard(std::string_view path) {
  if (path.find_first_of("*?") != std::string_view::npos) {
    throw DosError(dos::kBadFileName, std::string(path),
                   "a wildcard (\"*\" or \"?\") in a path is refused");
  }
}

// Repeated, leading and trailing slashes give no empty names: "/srv//fido/" becomes "srv" and
// "fido". That the path was absolute is not kept, and JoinHostPath puts a "/" in front again.
HostNames SplitHostPath(std::string_view path) {
  HostNames parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string JoinHostPath(const HostNames& names) {
  if (names.empty()) return "/";
  std::string path;
  for (const std::string& name : names) path += "/" + name;
  return path;
}

// Whole names are compared, so "/srv/fidonet" is not below "/srv/fido". A path counts as below
// itself, and an empty root holds any path.
bool Below(const HostNames& path, const HostNames& root) {
  if (root.size() > path.size()) return false;
  for (std::size_t i = 0; i < root.size(); ++i) {
    if (path[i] != root[i]) return false;
  }
  return true;
}

DosPath ParseDosPath(std::string_view path) {
  DosPath parsed;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    parsed.drive = AsciiUpper(path[0]);
    path.remove_prefix(2);
  }
  // Looked at after the drive is off, so "C:\NET" is rooted and "C:NET" is not.
  parsed.rooted = !path.empty() && (path[0] == '\\' || path[0] == '/');
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parsed.names.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parsed;
}

// The letter is the index into roots and must be upper case, A to Z; ParseDosPath sees to that for
// a typed drive.
bool DriveMap::Mapped(char letter) const { return roots[letter - 'A'].has_value(); }

HostNames DriveMap::Root(char letter) const { return roots[letter - 'A'].value_or(HostNames{}); }

namespace {

// The mapped drive whose directory holds the path most closely; 0 for none.
char ClosestDrive(const DriveMap& drives, const HostNames& path) {
  char drive = 0;
  std::size_t depth = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!drives.Mapped(letter)) continue;
    const HostNames& root = *drives.roots[letter - 'A'];
    // The test for 0 lets in a drive mapped to the host root, whose depth is 0. A strict ">"
    // leaves the first letter in place when two drives share a directory.
    if (Below(path, root) && (drive == 0 || root.size() > depth)) {
      drive = letter;
      depth = root.size();
    }
  }
  return drive;
}

// "X:\NAME\NAME" for the names from skip on, upper case; "X:\" for none.
std::string DosName(char drive, const HostNames& names, std::size_t skip) {
  std::string dos = std::string(1, drive) + ":";
  for (std::size_t i = skip; i < names.size(); ++i) {
    dos += "\\";
    for (char c : names[i]) dos += AsciiUpper(c);
  }
  if (dos.size() == 2) dos += "\\";
  return dos;
}

}  // namespace

CurrentPlace PlaceOf(const DriveMap& drives, HostNames cwd) {
  CurrentPlace place;
  place.cwd = std::move(cwd);
  if (const char drive = ClosestDrive(drives, place.cwd)) place.drive = drive;
  place.root = drives.Root(place.drive);
  return place;
}

std::string CurrentDosDirectory(const CurrentPlace& here) {
  return DosName(here.drive, here.cwd, Below(here.cwd, here.root) ? here.root.size() : 0);
}

std::string DosPathOfHost(const std::string& full, const DriveMap& drives,
                          const std::string& given) {
  RefuseWildcard(given);
  HostNames names;
  for (std::string& name : SplitHostPath(full)) {
    if (name == ".") continue;
    if (name == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    // A name holding "\" would read as two in a DOS path.
    if (name.find('\\') != std::string::npos) {
      throw DosError(dos::kBadFileName, given + ": holds \"\\\"");
    }
    names.push_back(std::move(name));
  }
  char drive = ClosestDrive(drives, names);
  // The names that the drive letter stands for are left out: with C: at "/srv/fido",
  // "/srv/fido/log" becomes "C:\LOG".
  const std::size_t below = drive ? drives.roots[drive - 'A']->size() : 0;
  // Else a drive that is not mapped, and so is the host root.
  for (char letter = 'C'; drive == 0 && letter <= 'Z'; ++letter) {
    // An unmapped letter has an empty Root, so the whole host path can follow it: "/etc/x" becomes
    // "D:\ETC\X" if C: is taken and D: is free.
    if (!drives.Mapped(letter)) drive = letter;
  }
  if (drive == 0) throw DosError(dos::kPathNotFound, given + ": on no drive");
  return DosName(drive, names, below);
}

std::string ResolveDosPath(std::string_view dosPath, const DriveMap& drives,
                           const CurrentPlace& here, const FindEntry& find) {
  RefuseWildcard(dosPath);
  const DosPath dos = ParseDosPath(dosPath);
  const char drive = dos.drive ? dos.drive : here.drive;

  HostNames host;
  std::size_t floor = 0;  // ".." never climbs above the drive's directory
  // Only one current directory is known, so "D:X" seen from C: starts at the directory of D:, as
  // "D:\X" would.
  if (dos.rooted || drive != here.drive) {
    host = drive == here.drive ? here.root : drives.Root(drive);
    floor = host.size();
  } else {
    host = here.cwd;
    // Outside the drive's directory there is no floor but the host root, and ".." may climb that
    // far.
    floor = Below(here.cwd, here.root) ? here.root.size() : 0;
  }

  for (std::size_t i = 0; i < dos.names.size(); ++i) {
    const std::string& name = dos.names[i];
    if (name == ".") continue;
    if (name == "..") {
      if (host.size() > floor) host.pop_back();
      continue;
    }
    const bool last = i + 1 == dos.names.size();
    std::string entry;
    try {
      entry = find(JoinHostPath(host), name);
    } catch (const DosError& e) {
      // A file where a directory should be, or one gone on the way.
      if (e.code() == dos::kFileNotFound || e.code() == dos::kPathNotFound) {
        throw DosError(dos::kPathNotFound, e.Detail(), e.Cause());
      }
      throw;
    }
    if (entry.empty()) {
      if (!last) {
        throw DosError(dos::kPathNotFound, JoinHostPath(host) + "/" + name, std::strerror(ENOENT));
      }
      // The last name may be missing, as for a file about to be created, and then gets lower case:
      // "NEW.CFG" becomes "new.cfg".
      entry = LowerCaseName(name);
    }
    host.push_back(std::move(entry));
  }
  return JoinHostPath(host);
}

std::string WalkFullDosPath(const std::string& path, const FindEntry& find) {
  // The drive's root ("C:\", or "\\server\share\" on a network), then each
  // name below it in its directory.
  std::size_t at = 3;
  if (path.rfind("\\\\", 0) == 0) {
    // For "\\server\share\NET" the backslash after the server is at 8 and the one after the share
    // at 14, so the walk starts at 15. Without a share the whole path is the root and comes back
    // unchanged.
    const std::size_t share = path.find('\\', 2);
    at = share == std::string::npos ? path.size() : path.find('\\', share + 1);
    at = at == std::string::npos ? path.size() : at + 1;
  }
  std::string host = path.substr(0, std::min(at, path.size()));
  while (at < path.size()) {
    std::size_t end = path.find('\\', at);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(at, end - at);
    at = end + 1;
    if (name.empty()) continue;
    // at is already past the separator, so "C:\A\" still has A as its last name.
    const bool last = at >= path.size();
    std::string entry;
    try {
      entry = find(host, name);
    } catch (const DosError& e) {
      // A file where a directory should be, or one gone on the way.
      if (e.code() == dos::kFileNotFound || e.code() == dos::kPathNotFound) {
        throw DosError(dos::kPathNotFound, host, "no such directory");
      }
      throw;
    }
    if (entry.empty()) {
      if (!last) throw DosError(dos::kPathNotFound, host + "\\" + name, "no such directory");
      entry = LowerCaseName(name);
    }
    if (host.back() != '\\') host += '\\';
    host += entry;
  }
  return host;
}

}  // namespace zephanor::core
