#pragma once
// A directory in memory, for unit tests that are clearer without a disk: the
// DOS view itself (Directory) over a host directory kept in memory, which
// keeps the host's rules of kinds, links, locks and identity, can be made to
// fail, and counts the flushes asked for. Not thread-safe, like the real one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dosfs/directory.h"

namespace zephanor::dosfs {

// What the host directory in memory holds (memory_directory.cc).
class MemoryFiles;

class MemoryDirectory final : public Directory {
 public:
  // Objects that are not regular files, for hostile-input tests.
  enum class Object { Directory, Link, Fifo };

  explicit MemoryDirectory(std::string where = "/memory");

  // --- Setting up and looking inside (exact host names) ---------------------
  // Puts a regular file, replacing what had the name; the handle sees it at
  // once, as if listed again.
  void PutFile(const std::string& hostName, std::string_view bytes);
  void PutObject(const std::string& hostName, Object object);
  // Another process holds a lock on the file (reading it fails with 70).
  void SetLockedElsewhere(const std::string& hostName, bool locked);
  // The file is another user's: OwnFile() does not vouch for it.
  void SetForeign(const std::string& hostName);
  // Another run holds the directory (LockForRun() gives Held).
  void SetHeldElsewhere(bool held);
  // The operations a failure can be injected into: creating a named file
  // (not a temporary), deleting one, giving a temporary a new name or an
  // existing one, flushing the files and flushing the names.
  enum class Operation { CreateNew, Delete, PlaceAs, ReplaceWith, SyncFiles, SyncNames };
  // The nth call of the operation from now on fails with the DOS code,
  // changing nothing.
  void FailNext(Operation op, int code, int nth = 1);
  // The bytes of a regular file; nothing when there is none of that name.
  std::optional<std::string> FileBytes(std::string_view hostName) const;
  // Every entry, hidden ones too, in the order made.
  std::vector<std::string> HostNames() const;
  // How often the files and the names were flushed with something to flush.
  int fileSyncs() const;
  int nameSyncs() const;

 private:
  explicit MemoryDirectory(std::shared_ptr<MemoryFiles> files);

  std::shared_ptr<MemoryFiles> files_;
};

}  // namespace zephanor::dosfs
