#include "platform/dosfs.h"

#include "core/dos_error.h"
#include "core/dos_names.h"
#include "core/dos_path.h"
#include "platform/host.h"

namespace zephanor::platform {

namespace dos = core::dos;

// The host path needs no other form for the user: on Windows it comes
// without the long-path prefix.
std::string DisplayPath(const std::string& dosPath) { return HostPath(dosPath); }

namespace {

// The directory part of a DOS path to a file ("" for none) and the file's
// name, refused when it cannot name one file.
std::pair<std::string, std::string> SplitFilePath(const std::string& dosPath) {
  // A device is never opened as a file.
  if (const std::optional<std::string> device = DeviceIn(dosPath)) {
    throw core::DosError(dos::kPathFileAccess, dosPath, *device);
  }
  core::RefuseWildcard(dosPath);
  const std::size_t cut = dosPath.find_last_of("\\/:");
  const std::string name = cut == std::string::npos ? dosPath : dosPath.substr(cut + 1);
  if (name.empty() || name == "." || name == "..") {
    throw core::DosError(dos::kBadFileName, "no file name in " + dosPath);
  }
  // Longer than any file system takes one name.
  if (name.size() > 255) throw core::DosError(dos::kBadFileName, "name too long: " + dosPath);
  return {cut == std::string::npos ? "" : dosPath.substr(0, cut + 1), name};
}

// With the directory's host path when it was resolved already.
std::unique_ptr<Directory> OpenDirectoryOf(const std::string& dir, const std::string& dosPath,
                                           const std::string& host = "") {
  try {
    return host.empty() ? OpenDirectory(dir) : OpenHostDirectory(host, BatchSync());
  } catch (const core::DosError&) {
    // A missing directory is told as the walk to the file tells it: the
    // directory on the way as the path spells it.
    HostPath(dosPath);
    throw;
  }
}

// As a path resolves: the name as the host spells it, a missing one in
// lower case.
std::string NameIn(const Directory& directory, const std::string& name) {
  if (const std::optional<std::string> found = directory.Find(name)) return *found;
  // A name missing from a listing cut short is that listing's failure.
  std::vector<std::string> none;
  directory.List(name, none);
  return core::LowerCaseName(name);
}

}  // namespace

FileInDirectory OpenFileDirectory(const std::string& dosPath) {
  const auto [dir, name] = SplitFilePath(dosPath);
  FileInDirectory file;
  file.directory = OpenDirectoryOf(dir, dosPath);
  file.name = NameIn(*file.directory, name);
  return file;
}

RunDirectories::File RunDirectories::Place(const std::string& dosPath) {
  const auto [dir, name] = SplitFilePath(dosPath);
  std::string host;
  try {
    host = HostPath(dir.empty() ? "." : dir);
  } catch (const core::DosError&) {
    // Opening it fails as it should.
  }
  for (const Open& o : open_) {
    if (!host.empty() && o.host == host) return {*o.directory, NameIn(*o.directory, name)};
  }
  open_.push_back({host, OpenDirectoryOf(dir, dosPath, host)});
  return {*open_.back().directory, NameIn(*open_.back().directory, name)};
}

}  // namespace zephanor::platform
