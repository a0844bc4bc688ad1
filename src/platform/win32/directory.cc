// A directory handle on Windows: the directory opened once (a handle that
// keeps it from being removed or renamed under the run), listed once into an
// index of its entries, and every file operation on the exact host name of an
// entry inside it. Files are shared for reading, writing and deletion; links
// (reparse points) are opened as themselves and refused where messages are
// read and files written; only plain files on a disk are read or written.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// Its macros would rename the platform's own functions.
#undef DeleteFile
#undef CreateDirectory

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dos_error.h"
#include "core/dos_names.h"
#include "platform/directory.h"
#include "platform/directory_index.h"
#include "platform/dosfs.h"
#include "platform/host_error.h"
#include "platform/win32/host.h"

namespace zephanor::platform {

using core::DosError;
namespace dos = core::dos;
using core::DeviceNameIn;
using core::LowerCaseName;
using core::SingleFileName;

namespace {

// Held open without sharing for the run: a second run cannot open it.
constexpr const char* kLockFileName = ".zephanor-lock";

// Others may read, write and delete or replace what the run has open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

[[noreturn]] void Fail(int code, const std::string& what) { throw DosError(code, what); }

[[noreturn]] void FailWith(DWORD error, const std::string& what) {
  throw DosError(DosCodeForHostError(static_cast<int>(error)), what, win32::SystemMessage(error));
}

[[noreturn]] void FailLast(const std::string& what) { FailWith(::GetLastError(), what); }

bool NotFound(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool Exists(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() {
    if (valid()) ::CloseHandle(h_);
  }
  Handle(Handle&& other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }
  Handle& operator=(Handle&& other) noexcept {
    std::swap(h_, other.h_);
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  // Closes now, so that a failure of the last write-back is reported.
  void Close(const std::string& what) {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(h)) FailLast(what);
  }

 private:
  HANDLE h_;
};

class FindHandle {
 public:
  explicit FindHandle(HANDLE h) : h_(h) {}
  ~FindHandle() {
    if (h_ != INVALID_HANDLE_VALUE) ::FindClose(h_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// The form of a full path that passes it to the file system as it is: no
// limit of 260 characters, and no device behind names such as NUL or CON. A
// device path (what GetFullPathNameW makes of "C:\\X\\COM1") is refused.
std::wstring Verbatim(const std::wstring& full, const std::string& what) {
  if (full.rfind(L"\\\\.\\", 0) == 0) Fail(dos::kPathFileAccess, what + ": a device");
  if (full.rfind(L"\\\\?\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring FullPath(const std::wstring& path, const std::string& what) {
  DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  for (;;) {
    if (size == 0) FailLast(what);
    std::wstring full(size, L'\0');
    const DWORD n = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (n < size) {
      full.resize(n);
      return full;
    }
    size = n;
  }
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

enum class Access {
  Read,     // a link where a file is read reads as a missing file (53)
  Message,  // the same, and a file open elsewhere without sharing is in use (70)
  Write,    // a link where a file is written is access denied (75)
};

class Win32Directory final : public Directory {
 public:
  Win32Directory(std::string where, std::wstring path, Handle handle, SyncMethod method)
      : where_(std::move(where)),
        path_(std::move(path)),
        handle_(std::move(handle)),
        method_(method),
        random_(std::random_device{}()) {
    Rescan();
  }

  const std::string& Where() const override { return where_; }

  bool SameAs(const Directory& other) const override {
    const auto* o = dynamic_cast<const Win32Directory*>(&other);
    if (o == nullptr) return false;
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    return ::GetFileInformationByHandle(handle_.get(), &a) &&
           ::GetFileInformationByHandle(o->handle_.get(), &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  }

  std::optional<std::string> Find(std::string_view name) const override {
    CheckName(name);
    if (const Entry* e = Lookup(name)) return e->name;
    return std::nullopt;
  }

  void List(std::string_view pattern, std::vector<std::string>& names) const override {
    index_.ListRegular(pattern, names);
    if (listingCode_ != 0) Fail(listingCode_, listingDetail_);
  }

  void Rescan() override;

  std::string Read(std::string_view name, std::size_t limit) override {
    const std::string host = HostName(name);
    // A configuration or control file may be a link the sysop made.
    Handle h = OpenRegular(host, GENERIC_READ, OPEN_EXISTING, Access::Read, true);
    return ReadBounded(h, limit, host);
  }

  MessageFile ReadMessage(std::string_view name, std::size_t limit) override;

  bool CreateNew(std::string_view name, std::string_view bytes) override {
    CheckName(name);
    if (StillThere(name)) return false;
    const std::string host = LowerCaseName(name);
    Handle h(::CreateFileW(PathOf(host).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.valid()) {
      const DWORD error = ::GetLastError();
      // Anything of that name counts, a link too (never followed).
      if (Exists(error)) {
        Learn(host);
        return false;
      }
      FailWith(error, What(host));
    }
    try {
      WriteAll(h, bytes, host);
      h.Close(What(host));
    } catch (const DosError&) {
      // A half-written file of ours would block every later run.
      h = Handle();
      ::DeleteFileW(PathOf(host).c_str());
      throw;
    }
    Add(host, Kind::Regular);
    Written(host);
    return true;
  }

  void Append(std::string_view name, std::string_view bytes) override {
    const std::string host = NameToCreate(name);
    Handle h = OpenForAppend(host);
    WriteAll(h, bytes, host);
    h.Close(What(host));
    Written(host);
  }

  std::int64_t AppendLength(std::string_view name) override {
    const std::string host = NameToCreate(name);
    Handle h = OpenForAppend(host);
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(h.get(), &size)) FailLast(What(host));
    h.Close(What(host));
    return size.QuadPart;
  }

  std::optional<FileIdentity> Identity(std::string_view name) override {
    const std::string host = HostName(name);
    // The entry itself, whatever it is: a link or a directory too.
    Handle h(::CreateFileW(PathOf(host).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                           nullptr));
    if (!h.valid()) {
      const DWORD error = ::GetLastError();
      if (NotFound(error)) return std::nullopt;
      FailWith(error, What(host));
    }
    return IdentityOf(InfoOf(h, What(host)));
  }

  void Delete(std::string_view name) override {
    const std::string host = HostName(name);
    if (!::DeleteFileW(PathOf(host).c_str())) {
      const DWORD error = ::GetLastError();
      if (NotFound(error)) Remove(host);
      FailWith(error, What(host));
    }
    Remove(host);
  }

  void MakeDirectory(std::string_view name) override {
    CheckName(name);
    if (StillThere(name)) Fail(dos::kPathFileAccess, What(std::string(name)) + " exists");
    const std::string host = LowerCaseName(name);
    if (!::CreateDirectoryW(PathOf(host).c_str(), nullptr)) {
      const DWORD error = ::GetLastError();
      if (Exists(error)) {
        Learn(host);
        Fail(dos::kPathFileAccess, What(host) + " exists");
      }
      FailWith(error, What(host));
    }
    Add(host, Kind::Dir);
  }

  void CheckWritable() const override;

  RunLock LockForRun() override;
  std::size_t RemoveTemporaries() override;

  Temporary WriteTemporary(std::string_view bytes, const FileIdentity* like) override;

  void DropTemporary(const std::string& temp) noexcept override {
    ::DeleteFileW(PathOf(temp).c_str());
    try {
      Remove(temp);
    } catch (const std::bad_alloc&) {
      // Only the index keeps the name: a lookup of it finds nothing on disk.
    }
    unsynced_.Forget(temp);
  }

  void ReplaceWith(const std::string& temp, std::string_view name) override {
    const std::string host = HostName(name);
    // The rename is on the disk before the call returns.
    if (!::MoveFileExW(PathOf(temp).c_str(), PathOf(host).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      FailLast(What(host));
    }
    Remove(temp);
    Add(host, Kind::Regular);
    Renamed(temp, host);
  }

  bool PlaceAs(const std::string& temp, std::string_view name, std::string& hostName) override {
    CheckName(name);
    if (StillThere(name)) return false;
    const std::string host = LowerCaseName(name);
    if (!::MoveFileExW(PathOf(temp).c_str(), PathOf(host).c_str(), MOVEFILE_WRITE_THROUGH)) {
      const DWORD error = ::GetLastError();
      if (Exists(error)) {
        Learn(host);
        return false;
      }
      FailWith(error, What(host));
    }
    Remove(temp);
    Add(host, Kind::Regular);
    Renamed(temp, host);
    hostName = host;
    return true;
  }

  void SyncFiles() override;

  // Renames are written through (MOVEFILE_WRITE_THROUGH), and NTFS logs
  // every change of a name in the order made: there is no directory to
  // flush as on POSIX.
  void SyncNames() override {}

  std::unique_ptr<Directory> OpenWhere(const std::string& where) const override;

 private:
  using Kind = DirectoryIndex::Kind;
  using Entry = DirectoryIndex::Entry;

  std::string What(const std::string& host) const {
    return !where_.empty() && where_.back() == '\\' ? where_ + host : where_ + "\\" + host;
  }

  std::wstring PathOf(const std::string& host) const {
    return path_ + L"\\" + win32::WideFromName(host);
  }

  static void CheckName(std::string_view name) {
    if (!SingleFileName(name)) Fail(dos::kBadFileName, "not a file name: " + std::string(name));
  }

  static Kind KindOf(DWORD attrs) {
    if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) return Kind::Link;
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) return Kind::Dir;
    if (attrs & FILE_ATTRIBUTE_DEVICE) return Kind::Other;
    return Kind::Regular;
  }

  const Entry* Lookup(std::string_view name) const { return index_.Lookup(name); }

  // True when the index holds an entry of that name that is still on the
  // disk; one another program removed since the listing leaves the index.
  bool StillThere(std::string_view name) {
    const Entry* e = Lookup(name);
    if (e == nullptr) return false;
    if (::GetFileAttributesW(PathOf(e->name).c_str()) != INVALID_FILE_ATTRIBUTES ||
        !NotFound(::GetLastError())) {
      return true;
    }
    Remove(std::string(e->name));
    return StillThere(name);
  }

  std::string HostName(std::string_view name) const {
    CheckName(name);
    if (const Entry* e = Lookup(name)) return e->name;
    return std::string(name);
  }

  std::string NameToCreate(std::string_view name) const {
    CheckName(name);
    if (const Entry* e = Lookup(name)) return e->name;
    return LowerCaseName(name);
  }

  // Opens a file that must be a plain file on a disk: a device, a pipe, a
  // directory or a link (opened as itself) is refused before anything is
  // read or written. A read-only file is not written to, whoever runs the
  // program (wine lets root write it).
  Handle OpenRegular(const std::string& host, DWORD access, DWORD disposition, Access kind,
                     bool followLinks) const {
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    Handle h(::CreateFileW(PathOf(host).c_str(), access, kShareAll, nullptr, disposition, flags,
                           nullptr));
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

  Handle OpenForAppend(const std::string& host) {
    // Append access only: every write lands at the end, also beside others.
    Handle h = OpenRegular(host, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS, Access::Write, false);
    Add(host, Kind::Regular);
    return h;
  }

  void WriteAll(const Handle& h, std::string_view bytes, const std::string& host) const {
    constexpr std::size_t kChunk = 1 << 20;
    while (!bytes.empty()) {
      const DWORD want = static_cast<DWORD>(std::min(bytes.size(), kChunk));
      DWORD written = 0;
      if (!::WriteFile(h.get(), bytes.data(), want, &written, nullptr)) FailLast(What(host));
      if (written == 0) Fail(dos::kDiskFull, What(host) + ": nothing written");
      bytes.remove_prefix(written);
    }
  }

  // Reads to the end, at most `limit` bytes: a longer file fails with 7.
  std::string ReadBounded(const Handle& h, std::size_t limit, const std::string& host) const {
    const auto tooLarge = [&] {
      throw DosError(dos::kOutOfMemory, What(host), TooLargeCause(limit));
    };
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(h.get(), &size)) FailLast(What(host));
    if (size.QuadPart > 0 && static_cast<std::uint64_t>(size.QuadPart) > limit) tooLarge();
    std::string bytes;
    // One read more than the size tells that the end was reached.
    std::size_t want = size.QuadPart > 0 ? static_cast<std::size_t>(size.QuadPart) + 1 : 65536;
    for (;;) {
      const std::size_t have = bytes.size();
      want = std::min<std::size_t>(want, 1 << 30);
      bytes.resize(have + want);
      DWORD got = 0;
      if (!::ReadFile(h.get(), bytes.data() + have, static_cast<DWORD>(want), &got, nullptr)) {
        FailLast(What(host));
      }
      bytes.resize(have + got);
      if (got == 0) return bytes;
      if (bytes.size() > limit) tooLarge();
      want = 16384;
    }
  }

  void Add(const std::string& host, Kind kind) { index_.Add(host, kind); }

  // Takes an entry found on the disk (not made by this handle) into the index.
  void Learn(const std::string& host) {
    const DWORD attrs = ::GetFileAttributesW(PathOf(host).c_str());
    Add(host, attrs == INVALID_FILE_ATTRIBUTES ? Kind::Other : KindOf(attrs));
  }

  void Remove(const std::string& host) { index_.Remove(host); }

  // A file whose contents the next SyncFiles() makes durable.
  void Written(const std::string& host) { unsynced_.Written(host); }
  void Renamed(const std::string& from, const std::string& to) { unsynced_.Renamed(from, to); }

  std::string where_;
  std::wstring path_;  // verbatim, without a closing "\"
  Handle handle_;
  SyncMethod method_;
  std::mt19937_64 random_;

  DirectoryIndex index_;
  int listingCode_ = 0;  // a listing that failed part-way
  std::string listingDetail_;

  UnsyncedFiles unsynced_;
  Handle lockFile_;
};

void Win32Directory::Rescan() {
  index_.Clear();
  listingCode_ = 0;
  // The host's own matching would also match short 8.3 names, so every
  // name is listed.
  WIN32_FIND_DATAW entry{};
  const std::wstring all = path_ + L"\\*";
  FindHandle find(::FindFirstFileExW(all.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (find.get() == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return;  // not even "." and ".."
    FailWith(error, where_);
  }
  for (;;) {
    const std::wstring_view wide = entry.cFileName;
    if (wide != L"." && wide != L"..") {
      // A name that is not valid UTF-16 has no spelling the program can use.
      if (const std::optional<std::string> name = win32::NameFromWide(wide)) {
        Add(*name, KindOf(entry.dwFileAttributes));
      }
    }
    if (!::FindNextFileW(find.get(), &entry)) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_NO_MORE_FILES) {
        listingCode_ = DosCodeForHostError(static_cast<int>(error));
        listingDetail_ = where_ + ": " + win32::SystemMessage(error);
      }
      return;
    }
  }
}

MessageFile Win32Directory::ReadMessage(std::string_view name, std::size_t limit) {
  const std::string host = HostName(name);
  const std::string what = What(host);
  Handle h = OpenRegular(host, GENERIC_READ, OPEN_EXISTING, Access::Message, false);
  const FileIdentity before = IdentityOf(InfoOf(h, what));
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
  message.bytes = ReadBounded(h, limit, host);
  message.identity = IdentityOf(InfoOf(h, what));
  if (message.identity != before ||
      message.bytes.size() != static_cast<std::size_t>(message.identity.size)) {
    Fail(dos::kPermissionDenied, what + ": changed while read");
  }
  return message;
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

std::size_t Win32Directory::RemoveTemporaries() {
  const std::vector<std::string> stale = index_.Temporaries();
  std::size_t removed = 0;
  for (const std::string& name : stale) {
    if (::DeleteFileW(PathOf(name).c_str())) {
      ++removed;
    } else {
      const DWORD error = ::GetLastError();
      if (!NotFound(error) && error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
        FailWith(error, What(name));
      }
    }
    Remove(name);
  }
  return removed;
}

Temporary Win32Directory::WriteTemporary(std::string_view bytes, const FileIdentity* like) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  Temporary temp;
  Handle h;
  for (int attempt = 0; attempt < 100 && !h.valid(); ++attempt) {
    temp.name = kTempPrefix;
    for (int i = 0; i < 6; ++i) temp.name += kLetters[random_() % (sizeof kLetters - 1)];
    temp.name += kTempSuffix;
    h = Handle(::CreateFileW(PathOf(temp.name).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                             nullptr));
    // Names differing only in case are one name here: another try.
    if (!h.valid() && !Exists(::GetLastError())) FailLast(What(temp.name));
  }
  if (!h.valid()) Fail(dos::kTooManyFiles, What(temp.name) + ": no free temporary name");
  try {
    WriteAll(h, bytes, temp.name);
    // The attributes the message had (archive, hidden, system); a read-only
    // one is never read as a message, so none here is.
    if (like != nullptr) {
      constexpr DWORD kKept =
          FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
      FILE_BASIC_INFO basic{};
      basic.FileAttributes = (like->mode & kKept) ? (like->mode & kKept) : FILE_ATTRIBUTE_NORMAL;
      ::SetFileInformationByHandle(h.get(), FileBasicInfo, &basic, sizeof basic);
    }
    // Each temporary is complete on the disk before any name is given to it.
    if (!::FlushFileBuffers(h.get())) FailLast(What(temp.name));
    temp.identity = IdentityOf(InfoOf(h, What(temp.name)));
    h.Close(What(temp.name));
  } catch (const DosError&) {
    h = Handle();
    ::DeleteFileW(PathOf(temp.name).c_str());
    throw;
  }
  Add(temp.name, Kind::Regular);
  return temp;
}

void Win32Directory::SyncFiles() {
  // Temporaries were flushed as they were written; what is left are files
  // created or appended to (the log, the journal, the probe).
  for (const std::string& host : unsynced_.Names()) {
    Handle h(::CreateFileW(PathOf(host).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.valid()) {
      const DWORD error = ::GetLastError();
      if (NotFound(error)) continue;  // deleted since
      FailWith(error, What(host));
    }
    if (!::FlushFileBuffers(h.get())) FailLast(What(host));
  }
  unsynced_.clear();
}

struct Opened {
  std::wstring path;
  Handle handle;
};

// Opens a directory by its host path. A missing one, or a file, is 76.
Opened OpenDirectoryHandle(const std::string& host) {
  // Never a device, whatever the path came from (a journal names one too).
  if (const std::optional<std::string> device = DeviceNameIn(host)) {
    throw DosError(dos::kPathFileAccess, host, *device + " is a device");
  }
  Opened d;
  d.path = Verbatim(FullPath(win32::WideFromName(host), host), host);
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

std::unique_ptr<Directory> Win32Directory::OpenWhere(const std::string& where) const {
  Opened d = OpenDirectoryHandle(where);
  return std::make_unique<Win32Directory>(where, std::move(d.path), std::move(d.handle), method_);
}

}  // namespace

std::unique_ptr<Directory> OpenDirectory(const std::string& dosPath) {
  return OpenDirectory(dosPath, SyncMethod::EachFile);
}

std::unique_ptr<Directory> OpenDirectory(const std::string& dosPath, SyncMethod method) {
  std::string host;
  try {
    host = HostPath(dosPath.empty() ? std::string(".") : dosPath);
  } catch (const DosError& e) {
    if (e.code() == dos::kFileNotFound) Fail(dos::kPathNotFound, e.what());
    throw;
  }
  Opened d = OpenDirectoryHandle(host);
  return std::make_unique<Win32Directory>(host, std::move(d.path), std::move(d.handle), method);
}

}  // namespace zephanor::platform
