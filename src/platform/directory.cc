/*
 * Holds the parts of Directory that need no system calls of their own: the text for an oversized
 * file, the List that returns its names, and the opening by DOS path, which resolves the path and
 * hands over to OpenHostDirectory.
 */
#include "platform/directory.h"

#include "core/dos_error.h"
#include "platform/dosfs.h"
#include "platform/host.h"

namespace zephanor::platform {

std::string TooLargeCause(std::size_t limit) {
  std::string text = "larger than ";
  // Whole mebibytes are shown both ways: 67108864 gives "64 MiB (67108864 bytes)", but 1000 just
  // "1000 bytes".
  if (limit % (std::size_t{1} << 20) == 0) {
    text += std::to_string(limit >> 20) + " MiB (" + std::to_string(limit) + " bytes)";
  } else {
    text += std::to_string(limit) + " bytes";
  }
  return text + ", the most zephanor reads of one file";
}

std::vector<std::string> Directory::List(std::string_view pattern) const {
  std::vector<std::string> names;
  // If this throws part-way, the names gathered so far are lost with the local vector; callers
  // wanting them use the other overload.
  List(pattern, names);
  return names;
}

std::unique_ptr<Directory> OpenDirectory(const std::string& dosPath) {
  return OpenDirectory(dosPath, BatchSync());
}

std::unique_ptr<Directory> OpenDirectory(const std::string& dosPath, SyncMethod method) {
  std::string host;
  try {
    host = HostPath(dosPath.empty() ? std::string(".") : dosPath);
  } catch (const core::DosError& e) {
    // A missing directory must be reported as a missing path, so this one code is replaced and its
    // text kept; other errors pass unchanged.
    if (e.code() == core::dos::kFileNotFound)
      throw core::DosError(core::dos::kPathNotFound, e.what());
    throw;
  }
  return OpenHostDirectory(host, method);
}

}  // namespace zephanor::platform
