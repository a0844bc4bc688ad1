// A directory handle on Windows: the directory opened once (a handle that
// keeps it from being removed or renamed under the run), and every file
// operation on the exact host name of an entry inside it; the names, the
// index and the flows are the portable DirectoryBase's. Files are shared for
// reading, writing and deletion; links (reparse points) are opened as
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
#include "platform/directory_base.h"
#include "platform/dosfs.h"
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

// Held open without sharing for the run: a second run cannot open it.
constexpr const char* kLockFileName = ".zephanor-lock";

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

DirectoryIndex::Kind KindOf(DWORD attrs) {
  using Kind = DirectoryIndex::Kind;
  if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) return Kind::Link;
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) return Kind::Dir;
  if (attrs & FILE_ATTRIBUTE_DEVICE) return Kind::Other;
  return Kind::Regular;
}

enum class Access {
  Read,     // a link where a file is read reads as a missing file (53)
  Message,  // the same, and a file open elsewhere without sharing is in use (70)
  Write,    // a link where a file is written is access denied (75)
};

class Win32Directory final : public DirectoryBase {
 public:
  Win32Directory(std::string where, std::wstring path, Handle handle, SyncMethod method)
      : DirectoryBase(std::move(where), '\\', method),
        path_(std::move(path)),
        handle_(std::move(handle)) {
    Rescan();
  }

  std::optional<std::pair<std::uint64_t, std::uint64_t>> Itself() const override {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle_.get(), &info)) return std::nullopt;
    const FileIdentity id = platform::IdentityOf(info);
    return std::pair(id.device, id.inode);
  }

  void CheckWritable() const override;
  RunLock LockForRun() override;
  // Renames are written through (MOVEFILE_WRITE_THROUGH), and NTFS logs
  // every change of a name in the order made: there is no directory to
  // flush as on POSIX.
  void SyncNames() override {}

 protected:
  std::optional<DosError> ListInto(DirectoryIndex& index) override;

  std::optional<Kind> Probe(const std::string& host) const override {
    const DWORD attrs = ::GetFileAttributesW(PathOf(host).c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES) return KindOf(attrs);
    if (NotFound(::GetLastError())) return std::nullopt;
    return Kind::Other;
  }

  void OpenToRead(const std::string& host,
                  const std::function<void(const ReadSome&, std::int64_t)>& use) override {
    // A configuration or control file may be a link the sysop made.
    const Handle h = OpenRegular(host, GENERIC_READ, OPEN_EXISTING, Access::Read, true);
    use(ReaderOf(h, host), SizeOf(h, host));
  }

  MessageFile ReadMessageFile(const std::string& host, std::size_t limit) override;
  bool WriteNewFile(const std::string& host, std::string_view bytes, const FileIdentity* like,
                    FileIdentity* identity, bool own) override;

  std::int64_t AppendTo(const std::string& host, std::string_view bytes, bool wantLength) override {
    // Append access only: every write lands at the end, also beside others.
    Handle h = OpenRegular(host, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS, Access::Write, false);
    Add(host, Kind::Regular);
    WriteAll(h, bytes, host);
    LARGE_INTEGER size{};
    if (wantLength && !::GetFileSizeEx(h.get(), &size)) FailLast(What(host));
    CloseOrFail(h, What(host));
    return size.QuadPart;
  }

  std::optional<char> LastByteOf(const std::string& host) override {
    const Handle h = OpenRegular(host, GENERIC_READ, OPEN_EXISTING, Access::Read, false);
    LARGE_INTEGER back{};
    back.QuadPart = -1;
    char last = 0;
    DWORD got = 0;
    if (::SetFilePointerEx(h.get(), back, nullptr, FILE_END) &&
        ::ReadFile(h.get(), &last, 1, &got, nullptr) && got == 1) {
      return last;
    }
    return std::nullopt;
  }

  std::optional<FileIdentity> IdentityOf(const std::string& host) override {
    // The entry itself, whatever it is: a link or a directory too.
    Handle h(::CreateFileW(PathOf(host).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                           nullptr));
    if (!h.valid()) {
      const DWORD error = ::GetLastError();
      if (NotFound(error)) return std::nullopt;
      FailWith(error, What(host));
    }
    return platform::IdentityOf(InfoOf(h, What(host)));
  }

  std::optional<FileIdentity> OwnFileOf(const std::string& host) override {
    // No owners to ask: a regular file with one name, not a link.
    Handle h(::CreateFileW(PathOf(host).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                           nullptr));
    if (!h.valid()) {
      const DWORD error = ::GetLastError();
      if (NotFound(error)) return std::nullopt;
      FailWith(error, What(host));
    }
    const BY_HANDLE_FILE_INFORMATION info = InfoOf(h, What(host));
    if (KindOf(info.dwFileAttributes) != Kind::Regular || info.nNumberOfLinks != 1) {
      return std::nullopt;
    }
    return platform::IdentityOf(info);
  }

  void RemoveFile(const std::string& host) override {
    if (!::DeleteFileW(PathOf(host).c_str())) FailLast(What(host));
  }

  bool RemoveLeftover(const std::string& host) override {
    if (::DeleteFileW(PathOf(host).c_str())) return true;
    const DWORD error = ::GetLastError();
    if (!NotFound(error) && error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
      FailWith(error, What(host));
    }
    return false;
  }

  bool MakeSubdirectory(const std::string& host) override {
    if (::CreateDirectoryW(PathOf(host).c_str(), nullptr)) return true;
    const DWORD error = ::GetLastError();
    if (Exists(error)) return false;
    FailWith(error, What(host));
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

  void FlushFiles(const std::vector<std::string>& hosts) override;

  // Each temporary is flushed as it is written (WriteNewFile).
  bool TemporaryDurableWhenWritten() const override { return true; }

  std::unique_ptr<HeldFile> CreateHeld(const std::string& host, const std::string& bytes) override;

  bool NameTaken(const std::string& host) override {
    if (::GetFileAttributesW(PathOf(host).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = ::GetLastError();
    if (!NotFound(error)) FailWith(error, What(host));
    return false;
  }

  std::optional<Holder> HolderOf(const std::string& host) override;

 private:
  std::wstring PathOf(const std::string& host) const {
    return path_ + L"\\" + win32::WideFromName(host);
  }

  // Opens a file that must be a plain file on a disk: a device, a pipe, a
  // directory or a link (opened as itself) is refused before anything is
  // read or written. A read-only file is not written to, whoever runs the
  // program (wine lets root write it).
  Handle OpenRegular(const std::string& host, DWORD access, DWORD disposition, Access kind,
                     bool followLinks) const;
  void WriteAll(const Handle& h, std::string_view bytes, const std::string& host) const;
  ReadSome ReaderOf(const Handle& h, const std::string& host) const {
    return [this, &h, host](char* into, std::size_t size) {
      DWORD got = 0;
      if (!::ReadFile(h.get(), into, static_cast<DWORD>(size), &got, nullptr)) FailLast(What(host));
      return static_cast<std::size_t>(got);
    };
  }
  std::int64_t SizeOf(const Handle& h, const std::string& host) const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(h.get(), &size)) FailLast(What(host));
    return size.QuadPart;
  }

  std::wstring path_;  // verbatim, without a closing "\"
  Handle handle_;
  Handle lockFile_;
};

std::optional<DosError> Win32Directory::ListInto(DirectoryIndex& index) {
  // The host's own matching would also match short 8.3 names, so every
  // name is listed.
  WIN32_FIND_DATAW entry{};
  const std::wstring all = path_ + L"\\*";
  FindHandle find(::FindFirstFileExW(all.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (find.get() == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return std::nullopt;  // not even "." and ".."
    FailWith(error, Where());
  }
  for (;;) {
    const std::wstring_view wide = entry.cFileName;
    if (wide != L"." && wide != L"..") {
      // A name that is not valid UTF-16 has no spelling the program can use.
      if (const std::optional<std::string> name = win32::NameFromWide(wide)) {
        index.Add(*name, KindOf(entry.dwFileAttributes));
      }
    }
    if (!::FindNextFileW(find.get(), &entry)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_NO_MORE_FILES) return std::nullopt;
      return DosError(DosCodeForHostError(static_cast<int>(error)),
                      Where() + ": " + win32::SystemMessage(error));
    }
  }
}

Handle Win32Directory::OpenRegular(const std::string& host, DWORD access, DWORD disposition,
                                   Access kind, bool followLinks) const {
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  Handle h(
      ::CreateFileW(PathOf(host).c_str(), access, kShareAll, nullptr, disposition, flags, nullptr));
  if (!h.valid()) {
    const DWORD error = ::GetLastError();
    // Open elsewhere without sharing: still being written.
    if (kind == Access::Message && error == ERROR_SHARING_VIOLATION) {
      Fail(dos::kPermissionDenied, What(host) + ": in use (not shared)");
    }
    FailWith(error, What(host));
  }
  if (::GetFileType(h.get()) != FILE_TYPE_DISK) {
    Fail(dos::kPathFileAccess, What(host) + ": not a file on a disk");
  }
  const BY_HANDLE_FILE_INFORMATION info = InfoOf(h, What(host));
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    Fail(kind != Access::Write ? dos::kFileNotFound : dos::kPathFileAccess,
         What(host) + ": a link");
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    Fail(dos::kPathFileAccess, What(host) + ": a directory");
  }
  if ((access & (GENERIC_WRITE | FILE_APPEND_DATA)) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
    Fail(dos::kPathFileAccess, What(host) + ": a read-only file");
  }
  return h;
}

void Win32Directory::WriteAll(const Handle& h, std::string_view bytes,
                              const std::string& host) const {
  constexpr std::size_t kChunk = 1 << 20;
  while (!bytes.empty()) {
    const DWORD want = static_cast<DWORD>(std::min(bytes.size(), kChunk));
    DWORD written = 0;
    if (!::WriteFile(h.get(), bytes.data(), want, &written, nullptr)) FailLast(What(host));
    if (written == 0) Fail(dos::kDiskFull, What(host) + ": nothing written");
    bytes.remove_prefix(written);
  }
}

MessageFile Win32Directory::ReadMessageFile(const std::string& host, std::size_t limit) {
  const std::string what = What(host);
  Handle h = OpenRegular(host, GENERIC_READ, OPEN_EXISTING, Access::Message, false);
  const FileIdentity before = platform::IdentityOf(InfoOf(h, what));
  // Read-only is the sysop's word that the message stays as it is: it is
  // neither replaced nor, in WriteTo mode, deleted (wine would do both).
  if (before.mode & FILE_ATTRIBUTE_READONLY) Fail(dos::kPathFileAccess, what + ": read-only");
  // A writer holding a lock is still at work: leave the message for later.
  // Only a conflict counts; a file system without locks reads as unlocked.
  OVERLAPPED whole{};
  if (!::LockFileEx(h.get(), LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
      Fail(dos::kPermissionDenied, what + ": in use (locked)");
    }
  }
  MessageFile message;
  message.bytes = ReadBounded(ReaderOf(h, host), limit, SizeOf(h, host), what);
  message.identity = platform::IdentityOf(InfoOf(h, what));
  if (message.identity != before ||
      message.bytes.size() != static_cast<std::size_t>(message.identity.size)) {
    Fail(dos::kPermissionDenied, what + ": changed while read");
  }
  return message;
}

bool Win32Directory::WriteNewFile(const std::string& host, std::string_view bytes,
                                  const FileIdentity* like, FileIdentity* identity, bool) {
  Handle h(::CreateFileW(PathOf(host).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) {
    const DWORD error = ::GetLastError();
    if (Exists(error)) return false;
    FailWith(error, What(host));
  }
  try {
    WriteAll(h, bytes, host);
    // The attributes the message had (archive, hidden, system); a read-only
    // one is never read as a message, so none here is.
    if (like != nullptr) {
      constexpr DWORD kKept =
          FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
      FILE_BASIC_INFO basic{};
      basic.FileAttributes = (like->mode & kKept) ? (like->mode & kKept) : FILE_ATTRIBUTE_NORMAL;
      ::SetFileInformationByHandle(h.get(), FileBasicInfo, &basic, sizeof basic);
    }
    if (identity != nullptr) {
      // Each temporary is complete on the disk before any name is given to it.
      if (!::FlushFileBuffers(h.get())) FailLast(What(host));
      *identity = platform::IdentityOf(InfoOf(h, What(host)));
    }
    CloseOrFail(h, What(host));
  } catch (const DosError&) {
    // A half-written file of ours would block every later run.
    h = Handle();
    ::DeleteFileW(PathOf(host).c_str());
    throw;
  }
  return true;
}

void Win32Directory::CheckWritable() const {
  DWORD flags = 0;
  if (::GetVolumeInformationByHandleW(handle_.get(), nullptr, 0, nullptr, nullptr, &flags, nullptr,
                                      0) &&
      (flags & FILE_READ_ONLY_VOLUME)) {
    Fail(dos::kPermissionDenied, Where() + ": a read-only volume");
  }
  // The right to add a file, asked for without adding one.
  Handle probe(::CreateFileW(path_.c_str(), FILE_ADD_FILE, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!probe.valid()) FailLast(Where());
}

RunLock Win32Directory::LockForRun() {
  if (lockFile_.valid()) return RunLock::Taken;
  // Shared with no one, and gone when the handle closes, however the run ends.
  Handle h(::CreateFileW(
      PathOf(kLockFileName).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return RunLock::Held;
    FailWith(error, What(kLockFileName));
  }
  if (::GetFileType(h.get()) != FILE_TYPE_DISK ||
      (InfoOf(h, What(kLockFileName)).dwFileAttributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    Fail(dos::kPathFileAccess, What(kLockFileName) + ": not a regular file");
  }
  Add(kLockFileName, Kind::Regular);
  lockFile_ = std::move(h);
  return RunLock::Taken;
}

void Win32Directory::FlushFiles(const std::vector<std::string>& hosts) {
  // Temporaries were flushed as they were written; what is left are files
  // created or appended to (the log, the journal, the probe).
  for (const std::string& host : hosts) {
    Handle h(::CreateFileW(PathOf(host).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.valid()) {
      const DWORD error = ::GetLastError();
      if (NotFound(error)) continue;  // deleted since
      FailWith(error, What(host));
    }
    if (!::FlushFileBuffers(h.get())) FailLast(What(host));
  }
}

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
    WriteAll(held->handle(), bytes, host);
  } catch (const DosError&) {
    // A half-written file of ours would block every later run.
    held->Delete();
    throw;
  }
  return held;
}

std::optional<DirectoryBase::Holder> Win32Directory::HolderOf(const std::string& host) {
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

std::unique_ptr<Directory> OpenHostDirectory(const std::string& host, SyncMethod method) {
  Opened d = OpenDirectoryHandle(host);
  return std::make_unique<Win32Directory>(host, std::move(d.path), std::move(d.handle), method);
}

}  // namespace zephanor::platform
