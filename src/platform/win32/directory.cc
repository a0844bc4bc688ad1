// A host directory on Windows: the directory opened once (a handle that
// keeps it from being removed or renamed under the run), and every file
// operation on the exact host name of an entry inside it. Files are shared
// for reading, writing and deletion; links (reparse points) are opened as
// themselves and refused where messages are read and files written; only
// plain files on a disk are read or written.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dos_error.h"
#include "core/dos_names.h"
#include "platform/file_system.h"
#include "platform/host.h"
#include "platform/win32/host.h"

namespace zephanor::platform {

using core::DeviceNameIn;
using core::DosError;
namespace dos = core::dos;

namespace {

using win32::Exists;
using win32::FindHandle;
using win32::Handle;
using win32::kShareAll;
using win32::NotFound;

[[noreturn]] void Fail(int code, const std::string& what) { throw DosError(code, what); }

[[noreturn]] void FailWith(DWORD error, const std::string& what) {
  throw DosError(DosCodeForHostError(static_cast<int>(error)), what, win32::SystemMessage(error));
}

[[noreturn]] void FailLast(const std::string& what) { FailWith(::GetLastError(), what); }

// Closes now, so that a failure of the last write-back is reported.
void CloseOrFail(Handle& h, const std::string& what) {
  if (!h.Close()) FailLast(what);
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileIdentity id;
  id.device = info.dwVolumeSerialNumber;
  id.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                      info.nFileSizeLow);
  // 100 ns ticks since 1601 as nanoseconds since 1970.
  const std::int64_t ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  id.modified = (ticks - 116444736000000000LL) * 100;
  // The attributes stand for the mode: read-only, hidden, system, archive.
  id.mode = info.dwFileAttributes;
  return id;
}

BY_HANDLE_FILE_INFORMATION InfoOf(const Handle& h, const std::string& what) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h.get(), &info)) FailLast(what);
  return info;
}

EntryKind KindOf(DWORD attrs) {
  if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Link;
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Dir;
  if (attrs & FILE_ATTRIBUTE_DEVICE) return EntryKind::Other;
  return EntryKind::Regular;
}

void WriteAll(const Handle& h, std::string_view bytes, const std::string& what) {
  constexpr std::size_t kChunk = 1 << 20;
  while (!bytes.empty()) {
    const DWORD want = static_cast<DWORD>(std::min(bytes.size(), kChunk));
    DWORD written = 0;
    if (!::WriteFile(h.get(), bytes.data(), want, &written, nullptr)) FailLast(what);
    if (written == 0) Fail(dos::kDiskFull, what + ": nothing written");
    bytes.remove_prefix(written);
  }
}

class Win32File final : public HostFile {
 public:
  Win32File(Handle h, std::string what, const FileIdentity& opened)
      : h_(std::move(h)), what_(std::move(what)), opened_(opened) {}

  const FileIdentity& Opened() const override { return opened_; }
  FileIdentity Now() override { return IdentityOf(InfoOf(h_, what_)); }
  std::size_t Read(char* into, std::size_t size) override {
    DWORD got = 0;
    if (!::ReadFile(h_.get(), into, static_cast<DWORD>(size), &got, nullptr)) FailLast(what_);
    return got;
  }
  std::size_t ReadAt(std::int64_t offset, char* into, std::size_t size) override {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD got = 0;
    if (!::ReadFile(h_.get(), into, static_cast<DWORD>(size), &got, &at) &&
        ::GetLastError() != ERROR_HANDLE_EOF) {
      FailLast(what_);
    }
    return got;
  }
  void Write(std::string_view bytes) override { WriteAll(h_, bytes, what_); }
  std::optional<std::string> LockedElsewhere() override {
    // Only a conflict counts; a file system without locks reads as unlocked.
    OVERLAPPED whole{};
    if (!::LockFileEx(h_.get(), LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return "in use (locked)";
    }
    return std::nullopt;
  }
  FileIdentity TakeOn(const FileIdentity& like) override {
    // The attributes the message had (archive, hidden, system); a read-only
    // one is never read as a message, so none here is.
    constexpr DWORD kKept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = (like.mode & kKept) ? (like.mode & kKept) : FILE_ATTRIBUTE_NORMAL;
    ::SetFileInformationByHandle(h_.get(), FileBasicInfo, &basic, sizeof basic);
    return Now();
  }
  void Flush() override {
    if (!::FlushFileBuffers(h_.get())) FailLast(what_);
  }
  void Close() override { CloseOrFail(h_, what_); }

 private:
  Handle h_;
  std::string what_;
  FileIdentity opened_;
};

// The run's own handle lets others read the file and delete it, but not
// open it for writing: that is how another run tells it is held. The share
// mode is set in the same call that creates the file, so it is never there
// unheld, and it goes when the process ends, killed or not.
constexpr DWORD kShareHeld = FILE_SHARE_READ | FILE_SHARE_DELETE;

class Win32HeldFile final : public HeldFile {
 public:
  Win32HeldFile(std::wstring path, std::string what, Handle h)
      : path_(std::move(path)), what_(std::move(what)), h_(std::move(h)) {}
  const Handle& handle() const { return h_; }
  void Delete() override {
    // Marked for deletion while still held: it goes when both handles do,
    // and nobody can open it in between.
    const Handle held = std::move(h_);
    Handle h(::CreateFileW(path_.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.valid()) FailLast(what_);
    // FILE_DISPOSITION_INFO, whose one member the DeleteFile macro renames.
    struct {
      BOOLEAN remove;
    } info{TRUE};
    if (!::SetFileInformationByHandle(h.get(), FileDispositionInfo, &info, sizeof info)) {
      FailLast(what_);
    }
  }

 private:
  std::wstring path_;
  std::string what_;
  Handle h_;
};

class Win32Directory final : public HostDirectory {
 public:
  Win32Directory(std::string where, std::wstring path, Handle handle)
      : where_(std::move(where)), path_(std::move(path)), handle_(std::move(handle)) {}

  const std::string& Path() const override { return where_; }
  std::optional<std::pair<std::uint64_t, std::uint64_t>> Itself() const override {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle_.get(), &info)) return std::nullopt;
    const FileIdentity id = IdentityOf(info);
    return std::pair(id.device, id.inode);
  }
  void CheckWritable() const override;
  RunLock LockForRun() override;

  std::optional<DosError> List(const TakeEntry& take) override;
  std::optional<HostEntry> Probe(const std::string& name) const override {
    // Spelled as the host has it: the walk of a path keeps that spelling.
    // No wildcard of FindFirstFileExW ever stands in a host name.
    WIN32_FIND_DATAW found{};
    if (name.find_first_of("*?<>\"") == std::string::npos) {
      const FindHandle find(::FindFirstFileExW(PathOf(name).c_str(), FindExInfoBasic, &found,
                                               FindExSearchNameMatch, nullptr, 0));
      if (find.get() != INVALID_HANDLE_VALUE) {
        return HostEntry{win32::NameFromWide(found.cFileName).value_or(name),
                         KindOf(found.dwFileAttributes)};
      }
      if (NotFound(::GetLastError())) return std::nullopt;
      return HostEntry{name, EntryKind::Other};
    }
    const DWORD attrs = ::GetFileAttributesW(PathOf(name).c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES) return HostEntry{name, KindOf(attrs)};
    if (NotFound(::GetLastError())) return std::nullopt;
    return HostEntry{name, EntryKind::Other};
  }
  std::optional<FileIdentity> Identity(const std::string& name) override {
    // The entry itself, whatever it is: a link or a directory too.
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = EntryInfo(name);
    if (!info) return std::nullopt;
    return IdentityOf(*info);
  }
  std::optional<FileIdentity> OwnFile(const std::string& name) override {
    // No owners to ask: a regular file with one name, not a link.
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = EntryInfo(name);
    if (!info || KindOf(info->dwFileAttributes) != EntryKind::Regular ||
        info->nNumberOfLinks != 1) {
      return std::nullopt;
    }
    return IdentityOf(*info);
  }

  std::unique_ptr<HostFile> Open(const std::string& name, Use use, EntryKind& found) override;
  std::unique_ptr<HostFile> Create(const std::string& name, bool, const FileIdentity*) override {
    Handle h(::CreateFileW(PathOf(name).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.valid()) {
      const DWORD error = ::GetLastError();
      if (Exists(error)) return nullptr;
      FailWith(error, What(name));
    }
    return std::make_unique<Win32File>(std::move(h), What(name), FileIdentity{});
  }
  void Remove(const std::string& name) override {
    if (!::DeleteFileW(PathOf(name).c_str())) FailLast(What(name));
  }
  bool RemoveLeftover(const std::string& name) override {
    if (::DeleteFileW(PathOf(name).c_str())) return true;
    const DWORD error = ::GetLastError();
    if (!NotFound(error) && error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
      FailWith(error, What(name));
    }
    return false;
  }
  bool MakeDirectory(const std::string& name) override {
    if (::CreateDirectoryW(PathOf(name).c_str(), nullptr)) return true;
    const DWORD error = ::GetLastError();
    if (Exists(error)) return false;
    FailWith(error, What(name));
  }
  void RenameOver(const std::string& from, const std::string& to) override {
    // The rename is on the disk before the call returns.
    if (!::MoveFileExW(PathOf(from).c_str(), PathOf(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      FailLast(What(to));
    }
  }
  bool RenameNew(const std::string& from, const std::string& to) override {
    if (::MoveFileExW(PathOf(from).c_str(), PathOf(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    const DWORD error = ::GetLastError();
    if (Exists(error)) return false;
    FailWith(error, What(to));
  }

  bool SyncFileSystem() override { return false; }
  void SyncFile(const std::string& name) override {
    Handle h(::CreateFileW(PathOf(name).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.valid()) {
      const DWORD error = ::GetLastError();
      if (NotFound(error)) return;  // deleted since
      FailWith(error, What(name));
    }
    if (!::FlushFileBuffers(h.get())) FailLast(What(name));
  }
  // Renames are written through (MOVEFILE_WRITE_THROUGH), and NTFS logs
  // every change of a name in the order made: there is no directory to
  // flush as on POSIX.
  void SyncNames() override {}
  // A file reopened to be flushed costs another open: a copy is flushed
  // before it is closed.
  bool FlushWhileWriting() const override { return true; }

  bool HeldFromCreation() const override { return true; }
  std::unique_ptr<HeldFile> CreateHeld(const std::string& name, const std::string& bytes) override;
  bool NameTaken(const std::string& name) override {
    if (::GetFileAttributesW(PathOf(name).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = ::GetLastError();
    if (!NotFound(error)) FailWith(error, What(name));
    return false;
  }
  std::optional<Holder> HolderOf(const std::string& name) override;

 private:
  std::wstring PathOf(const std::string& name) const {
    return path_ + L"\\" + win32::WideFromName(name);
  }
  std::string What(const std::string& name) const {
    return !where_.empty() && where_.back() == '\\' ? where_ + name : where_ + "\\" + name;
  }
  std::optional<BY_HANDLE_FILE_INFORMATION> EntryInfo(const std::string& name) const {
    Handle h(::CreateFileW(PathOf(name).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                           nullptr));
    if (!h.valid()) {
      const DWORD error = ::GetLastError();
      if (NotFound(error)) return std::nullopt;
      FailWith(error, What(name));
    }
    return InfoOf(h, What(name));
  }

  std::string where_;
  std::wstring path_;  // verbatim, without a closing "\"
  Handle handle_;
  Handle lockFile_;
};

std::optional<DosError> Win32Directory::List(const TakeEntry& take) {
  // The host's own matching would also match short 8.3 names, so every
  // name is listed.
  WIN32_FIND_DATAW entry{};
  const std::wstring all = path_ + L"\\*";
  FindHandle find(::FindFirstFileExW(all.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (find.get() == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return std::nullopt;  // not even "." and ".."
    FailWith(error, where_);
  }
  for (;;) {
    const std::wstring_view wide = entry.cFileName;
    if (wide != L"." && wide != L"..") {
      // A name that is not valid UTF-16 has no spelling the program can use.
      if (const std::optional<std::string> name = win32::NameFromWide(wide)) {
        take(*name, KindOf(entry.dwFileAttributes));
      }
    }
    if (!::FindNextFileW(find.get(), &entry)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_NO_MORE_FILES) return std::nullopt;
      return DosError(DosCodeForHostError(static_cast<int>(error)),
                      where_ + ": " + win32::SystemMessage(error));
    }
  }
}

std::unique_ptr<HostFile> Win32Directory::Open(const std::string& name, Use use, EntryKind& found) {
  static constexpr DWORD kAccess[] = {GENERIC_READ, GENERIC_READ, GENERIC_READ,
                                      FILE_APPEND_DATA | SYNCHRONIZE};
  // A configuration or control file may be a link the sysop made. Append
  // access only: every write lands at the end, also beside others.
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (use == Use::Read ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const std::string what = What(name);
  Handle h(::CreateFileW(PathOf(name).c_str(), kAccess[static_cast<int>(use)], kShareAll, nullptr,
                         use == Use::Append ? OPEN_ALWAYS : OPEN_EXISTING, flags, nullptr));
  if (!h.valid()) {
    const DWORD error = ::GetLastError();
    // Open elsewhere without sharing: still being written.
    if (use == Use::Message && error == ERROR_SHARING_VIOLATION) {
      Fail(dos::kPermissionDenied, what + ": in use (not shared)");
    }
    FailWith(error, what);
  }
  const BY_HANDLE_FILE_INFORMATION info = InfoOf(h, what);
  found =
      ::GetFileType(h.get()) != FILE_TYPE_DISK ? EntryKind::Other : KindOf(info.dwFileAttributes);
  if (found != EntryKind::Regular) return nullptr;
  // A read-only file is not written to, whoever runs the program (wine lets
  // root write it). Read-only is also the sysop's word that a message stays
  // as it is: it is neither replaced nor, in WriteTo mode, deleted.
  if ((use == Use::Append || use == Use::Message) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
    Fail(dos::kPathFileAccess, what + (use == Use::Message ? ": read-only" : ": a read-only file"));
  }
  return std::make_unique<Win32File>(std::move(h), what, IdentityOf(info));
}

void Win32Directory::CheckWritable() const {
  DWORD flags = 0;
  if (::GetVolumeInformationByHandleW(handle_.get(), nullptr, 0, nullptr, nullptr, &flags, nullptr,
                                      0) &&
      (flags & FILE_READ_ONLY_VOLUME)) {
    Fail(dos::kPermissionDenied, where_ + ": a read-only volume");
  }
  // The right to add a file, asked for without adding one.
  Handle probe(::CreateFileW(path_.c_str(), FILE_ADD_FILE, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!probe.valid()) FailLast(where_);
}

RunLock Win32Directory::LockForRun() {
  if (lockFile_.valid()) return RunLock::Taken;
  // Shared with no one, and gone when the handle closes, however the run ends.
  const std::string lockName(kLockFileName);
  Handle h(::CreateFileW(
      PathOf(lockName).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return RunLock::Held;
    FailWith(error, What(lockName));
  }
  if (::GetFileType(h.get()) != FILE_TYPE_DISK ||
      (InfoOf(h, What(lockName)).dwFileAttributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    Fail(dos::kPathFileAccess, What(lockName) + ": not a regular file");
  }
  lockFile_ = std::move(h);
  return RunLock::Taken;
}

std::unique_ptr<HeldFile> Win32Directory::CreateHeld(const std::string& host,
                                                     const std::string& bytes) {
  const std::wstring path = PathOf(host);
  Handle h(::CreateFileW(path.c_str(), GENERIC_WRITE, kShareHeld, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) {
    const DWORD error = ::GetLastError();
    // Access denied is also what a file being deleted answers.
    if (Exists(error) || (error == ERROR_ACCESS_DENIED &&
                          ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)) {
      return nullptr;
    }
    FailWith(error, What(host));
  }
  auto held = std::make_unique<Win32HeldFile>(path, What(host), std::move(h));
  try {
    WriteAll(held->handle(), bytes, What(host));
  } catch (const DosError&) {
    // A half-written file of ours would block every later run.
    held->Delete();
    throw;
  }
  return held;
}

std::optional<HostDirectory::Holder> Win32Directory::HolderOf(const std::string& host) {
  const std::wstring path = PathOf(host);
  const DWORD attrs = ::GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    // A file being deleted answers access denied: look again.
    if (NotFound(error) || error == ERROR_ACCESS_DENIED) return std::nullopt;
    return Holder{platform::Claim::Unknown, FileKind::Plain};
  }
  // Nothing but a plain file is a run's semaphore.
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) return Holder{platform::Claim::Left, FileKind::Directory};
  if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) return Holder{platform::Claim::Left, FileKind::Link};
  if (attrs & FILE_ATTRIBUTE_DEVICE) return Holder{platform::Claim::Left, FileKind::Special};
  const FileKind kind = (attrs & FILE_ATTRIBUTE_READONLY) ? FileKind::ReadOnly : FileKind::Plain;
  // A run keeps its semaphore open for writing. An open for reading that
  // will not share writing fails exactly while such a handle is open, and
  // needs no right to write: a read-only file left behind is told apart.
  Handle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return Holder{platform::Claim::Live, kind};
    // A file being deleted cannot be opened either: look again.
    if (NotFound(error) || error == ERROR_ACCESS_DENIED) return std::nullopt;
    return Holder{platform::Claim::Unknown, kind};
  }
  FILE_STANDARD_INFO info{};
  if (::GetFileInformationByHandleEx(h.get(), FileStandardInfo, &info, sizeof info) &&
      info.DeletePending) {
    return std::nullopt;
  }
  return Holder{platform::Claim::Left, kind};
}

struct Opened {
  std::wstring path;
  Handle handle;
};

// Opens a directory by its host path. A missing one, or a file, is 76.
Opened OpenDirectoryHandle(const std::string& host) {
  // Never a device, whatever the path came from.
  if (const std::optional<std::string> device = DeviceNameIn(host)) {
    throw DosError(dos::kPathFileAccess, host, *device + " is a device");
  }
  Opened d;
  const std::optional<std::wstring> full = win32::FullPath(win32::WideFromName(host));
  if (!full) FailLast(host);
  // A device path (what GetFullPathNameW makes of "C:\\X\\COM1"), or any other
  // path into the system's objects ("\\?\GLOBALROOT\..."), is refused.
  if (win32::ObjectPath(*full)) Fail(dos::kPathFileAccess, host + ": a device or object path");
  d.path = win32::Verbatim(*full);
  while (d.path.size() > 4 && d.path.back() == L'\\') d.path.pop_back();
  // The root of a drive is opened as "\\?\C:\".
  const std::wstring open = d.path.back() == L':' ? d.path + L"\\" : d.path;
  d.handle =
      Handle(::CreateFileW(open.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareAll,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!d.handle.valid()) {
    const DWORD error = ::GetLastError();
    if (NotFound(error) || error == ERROR_DIRECTORY || error == ERROR_INVALID_NAME) {
      Fail(dos::kPathNotFound, host + ": no directory");
    }
    FailWith(error, host);
  }
  if (!(InfoOf(d.handle, host).dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    Fail(dos::kPathNotFound, host + ": no directory");
  }
  return d;
}

}  // namespace

SyncMethod BatchSync() { return SyncMethod::EachFile; }

std::unique_ptr<HostDirectory> OpenHostDirectory(const std::string& host) {
  Opened d = OpenDirectoryHandle(host);
  return std::make_unique<Win32Directory>(host, std::move(d.path), std::move(d.handle));
}

}  // namespace zephanor::platform
