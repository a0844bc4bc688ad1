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

FileInDirectory OpenFileDirectory(const std::string& dosPath) {
  core::RefuseWildcard(dosPath);
  const std::size_t cut = dosPath.find_last_of("\\/:");
  const std::string name = cut == std::string::npos ? dosPath : dosPath.substr(cut + 1);
  if (name.empty() || name == "." || name == "..") {
    throw core::DosError(dos::kBadFileName, "no file name in " + dosPath);
  }
  // Longer than any file system takes one name.
  if (name.size() > 255) throw core::DosError(dos::kBadFileName, "name too long: " + dosPath);
  // A device is never opened as a file.
  if (NamesDevice(dosPath)) throw core::DosError(dos::kPathFileAccess, dosPath + ": a device");
  FileInDirectory file;
  file.directory = OpenDirectory(cut == std::string::npos ? "" : dosPath.substr(0, cut + 1));
  // As a path resolves: the name as the host spells it, a missing one in
  // lower case.
  file.name = file.directory->Find(name).value_or(core::LowerCaseName(name));
  return file;
}

}  // namespace zephanor::platform
