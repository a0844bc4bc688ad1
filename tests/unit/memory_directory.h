#pragma once
// A directory in memory, for unit tests that are clearer without a disk: the
// same rules of names, listing, errors and identity as a real directory, and
// a count of the flushes asked for. Not thread-safe, like the real one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory.h"

namespace zephanor::platform {

class MemoryDirectory final : public Directory {
 public:
  // Objects that are not regular files, for hostile-input tests.
  enum class Object { Directory, Link, Fifo };

  explicit MemoryDirectory(std::string where = "/memory");

  // --- Setting up and looking inside (exact host names) ---------------------
  // Puts a regular file, replacing what had the name.
  void PutFile(const std::string& hostName, std::string_view bytes);
  void PutObject(const std::string& hostName, Object object);
  // Another process holds a lock on the file (reading it fails with 70).
  void SetLockedElsewhere(const std::string& hostName, bool locked);
  // The file is another user's: OwnFile() does not vouch for it.
  void SetForeign(const std::string& hostName);
  // Another run holds the directory (LockForRun() gives Held).
  void SetHeldElsewhere(bool held) { heldElsewhere_ = held; }
  // The operations a failure can be injected into.
  enum class Operation { CreateNew, Delete, PlaceAs, ReplaceWith, SyncFiles, SyncNames };
  // The nth call of the operation from now on fails with the DOS code,
  // changing nothing.
  void FailNext(Operation op, int code, int nth = 1);
  // The bytes of a regular file; nothing when there is none of that name.
  std::optional<std::string> FileBytes(std::string_view hostName) const;
  // Every entry, hidden ones too, in the order made.
  std::vector<std::string> HostNames() const;
  // How often SyncFiles() and SyncNames() flushed something.
  int fileSyncs() const { return fileSyncs_; }
  int nameSyncs() const { return nameSyncs_; }

  // --- Directory ------------------------------------------------------------
  const std::string& Where() const override { return where_; }
  bool SameAs(const Directory& other) const override { return &other == this; }
  std::optional<std::pair<std::uint64_t, std::uint64_t>> Itself() const override {
    return std::pair<std::uint64_t, std::uint64_t>(Device(), 0);
  }
  std::optional<std::string> Find(std::string_view name) const override;
  using Directory::List;
  void List(std::string_view pattern, std::vector<std::string>& names) const override;
  void Rescan() override {}
  std::string Read(std::string_view name, std::size_t limit = kReadLimit) override;
  MessageFile ReadMessage(std::string_view name, std::size_t limit = kReadLimit) override;
  bool CreateNew(std::string_view name, std::string_view bytes) override;
  // As CreateNew(), its failures too: memory has no owners.
  bool CreateOwn(std::string_view name, std::string_view bytes) override {
    return CreateNew(name, bytes);
  }
  // A regular file; one put by another user (SetForeign) is not.
  std::optional<FileIdentity> OwnFile(std::string_view name) override;
  void Append(std::string_view name, std::string_view bytes) override;
  std::int64_t AppendLength(std::string_view name) override;
  void ReadPieces(std::string_view name,
                  const std::function<bool(std::string_view)>& take) override;
  std::optional<char> LastByte(std::string_view name) override;
  std::optional<FileIdentity> Identity(std::string_view name) override;
  void Delete(std::string_view name) override;
  void MakeDirectory(std::string_view name) override;
  void CheckWritable() const override {}
  RunLock LockForRun() override { return heldElsewhere_ ? RunLock::Held : RunLock::Taken; }
  std::size_t RemoveTemporaries() override;
  // No file is held by a process in memory: the semaphore is tested on the
  // real directories. Fails with 75.
  ClaimResult Claim(std::string_view name, const std::string& bytes, bool create) override;
  Temporary WriteTemporary(std::string_view bytes, const FileIdentity* like) override;
  void DropTemporary(const std::string& temp) noexcept override;
  void ReplaceWith(const std::string& temp, std::string_view name) override;
  bool PlaceAs(const std::string& temp, std::string_view name, std::string& hostName) override;
  void SyncFiles() override;
  void SyncNames() override;

 private:
  enum class Kind { Regular, Dir, Link, Fifo };
  struct Entry {
    std::string name;
    Kind kind = Kind::Regular;
    std::string bytes;
    FileIdentity identity;
    bool lockedElsewhere = false;
    bool foreign = false;
  };

  // Each directory is a device of its own, so no two files share an identity.
  std::uint64_t Device() const { return reinterpret_cast<std::uintptr_t>(this); }
  Entry* Lookup(std::string_view name);
  const Entry* Lookup(std::string_view name) const;
  Entry& Existing(std::string_view name);  // a regular file, else the DOS error
  Entry& NewFile(const std::string& hostName);
  void Changed(Entry& e);
  void Erase(const std::string& hostName);
  void MaybeFail(Operation op);

  std::string where_;
  std::vector<Entry> entries_;
  std::uint64_t nextInode_ = 1;
  std::int64_t clock_ = 0;  // modification times
  int nextTemp_ = 0;
  bool heldElsewhere_ = false;
  bool filesDirty_ = false;
  bool namesDirty_ = false;
  int fileSyncs_ = 0;
  int nameSyncs_ = 0;
  struct Failure {
    Operation op;
    int code;
    int callsLeft;
  };
  std::vector<Failure> failures_;
};

}  // namespace zephanor::platform
