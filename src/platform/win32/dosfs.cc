// The DOS view of a Windows file system. Drive letters and names without
// regard to case are the host's own, so a DOS path is a host path; what is
// left to do here is to keep the promises of the other systems: new names in
// lower case, existing names spelled as they are, links (reparse points) and
// devices never followed or opened, files shared for deletion, a replace that
// is durable before it takes effect, and failures as DOS error codes.

#include "platform/dosfs.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dos_error.h"
#include "core/dos_names.h"
#include "core/dos_path.h"
#include "platform/host.h"
#include "platform/win32/host.h"

namespace zephanor::platform {

using core::DosError;
namespace dos = core::dos;
using core::AsciiLower;
using core::AsciiUpper;
using core::DeviceNameIn;
using core::WildcardMatch;

namespace {
// Not in every SDK's headers.
constexpr DWORD kDiskQuotaExceeded = 1295;
}  // namespace

int DosCodeForHostError(int hostError) {
  switch (static_cast<DWORD>(hostError)) {
    case ERROR_FILE_NOT_FOUND:
      return dos::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return dos::kPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_DELETE_PENDING:
    case ERROR_CANT_ACCESS_FILE:
      return dos::kPathFileAccess;
    case ERROR_WRITE_PROTECT:
      return dos::kPermissionDenied;
    case ERROR_TOO_MANY_OPEN_FILES:
      return dos::kTooManyFiles;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE:
      return dos::kDiskFull;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_PATHNAME:
      return dos::kBadFileName;
    case ERROR_NOT_READY:
      return dos::kDiskNotReady;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return dos::kFileExists;
    default:
      return dos::kIoError;
  }
}

namespace {

// ---------------------------------------------------------------------------
// Failures

std::string Shown(const std::wstring& path) {
  return win32::NameFromWide(path).value_or("(a name that is not valid UTF-16)");
}

[[noreturn]] void Fail(int code, const std::string& what) { throw DosError(code, what); }

[[noreturn]] void FailWith(DWORD error, const std::wstring& path) {
  throw DosError(DosCodeForHostError(static_cast<int>(error)),
                 Shown(path) + ": " + win32::SystemMessage(error));
}

[[noreturn]] void FailLast(const std::wstring& path) { FailWith(::GetLastError(), path); }

// ---------------------------------------------------------------------------
// Handles

using win32::FindHandle;
using win32::Handle;
using win32::Verbatim;

using win32::kShareAll;

void WriteAll(const Handle& h, std::string_view bytes, const std::wstring& path) {
  constexpr std::size_t kChunk = 1 << 20;
  while (!bytes.empty()) {
    const DWORD want = static_cast<DWORD>(std::min(bytes.size(), kChunk));
    DWORD written = 0;
    if (!::WriteFile(h.get(), bytes.data(), want, &written, nullptr)) FailLast(path);
    if (written == 0) Fail(dos::kDiskFull, Shown(path) + ": nothing written");
    bytes.remove_prefix(written);
  }
}

// ---------------------------------------------------------------------------
// Paths

wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c; }
bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring FullPath(const std::wstring& path) {
  const std::optional<std::wstring> full = win32::FullPath(path);
  if (!full) FailLast(path);
  return *full;
}

// A path as the user types it: "\\?\C:\X" as "C:\X", "\\?\UNC\S\X" as "\\S\X".
std::string WithoutVerbatimPrefix(const std::string& path) {
  if (path.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + path.substr(8);
  if (path.rfind("\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

struct Resolved {
  std::wstring path;    // the verbatim full path
  std::wstring parent;  // its directory, verbatim
  bool exists = false;  // the last name is there
};

// Resolves a DOS path (drive, "\" or "/", ".", "..") against the current
// drive and directory. The directories on the way must exist; the last name
// is the spelling on the host when it exists, else the name in lower case.
Resolved Resolve(const std::string& dosPath) {
  if (dosPath.find('\0') != std::string::npos) Fail(dos::kBadFileName, "NUL in path");
  if (dosPath.empty()) Fail(dos::kBadFileName, "empty path");
  // Before anything opens it: on a mail system a COM port is a modem.
  if (const std::optional<std::string> device = DeviceNameIn(dosPath)) {
    throw DosError(dos::kPathFileAccess, dosPath, *device + " is a device");
  }
  std::wstring wide = win32::WideFromName(dosPath);
  for (wchar_t& c : wide) c = IsSeparator(c) ? L'\\' : c;
  if (wide.rfind(L"\\\\.\\", 0) == 0 || wide.rfind(L"\\\\?\\", 0) == 0) {
    Fail(dos::kPathFileAccess, dosPath + ": a device or object path");
  }
  // Longer names would be cut or refused differently by each file system.
  constexpr std::size_t kLongestName = 255;
  for (std::size_t start = 0; start < wide.size();) {
    std::size_t end = wide.find(L'\\', start);
    if (end == std::wstring::npos) end = wide.size();
    if (end - start > kLongestName) Fail(dos::kBadFileName, dosPath + ": a name too long");
    start = end + 1;
  }
  std::wstring full = FullPath(wide);
  // A reserved device name (NUL, CON, COM1...) comes back as a device path.
  if (full.rfind(L"\\\\.\\", 0) == 0) Fail(dos::kPathFileAccess, dosPath + ": a device");
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();

  Resolved r;
  r.path = Verbatim(full);
  const std::size_t cut = r.path.rfind(L'\\');
  r.parent = r.path.substr(0, cut);
  const DWORD attrs = ::GetFileAttributesW((r.parent + L"\\").c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      Fail(dos::kPathNotFound, Shown(r.parent) + ": no such directory");
    }
    FailWith(error, r.parent);
  }
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    Fail(dos::kPathNotFound, Shown(r.parent) + ": not a directory");
  }
  if (cut + 1 >= r.path.size()) {  // a drive's root
    r.exists = true;
    return r;
  }

  WIN32_FIND_DATAW found{};
  FindHandle find(::FindFirstFileExW(r.path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, 0));
  if (find.get() != INVALID_HANDLE_VALUE) {
    r.path = r.parent + L"\\" + found.cFileName;
    r.exists = true;
    return r;
  }
  const DWORD error = ::GetLastError();
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) FailWith(error, r.path);
  for (std::size_t i = cut + 1; i < r.path.size(); ++i) r.path[i] = AsciiLower(r.path[i]);
  return r;
}

// A file is named by one name: no wildcard, not a directory.
Resolved ResolveFile(const std::string& dosPath) {
  core::RefuseWildcard(dosPath);
  const std::size_t cut = dosPath.find_last_of("\\/:");
  if (cut != std::string::npos && cut + 1 == dosPath.size()) {
    Fail(dos::kBadFileName, "no file name in " + dosPath);
  }
  return Resolve(dosPath);
}

}  // namespace

std::string CurrentDirectory() {
  DWORD size = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring wide;
  for (;;) {
    if (size == 0) FailLast(L"current directory");
    wide.assign(size, L'\0');
    const DWORD n = ::GetCurrentDirectoryW(size, wide.data());
    if (n < size) {
      wide.resize(n);
      break;
    }
    size = n;
  }
  std::string dos = WithoutVerbatimPrefix(win32::NameFromWide(wide).value_or(std::string()));
  if (dos.empty()) Fail(dos::kBadFileName, "the current directory has no name");
  for (char& c : dos) c = AsciiUpper(c);
  return dos;
}

std::string DosPathOf(const std::string& hostPath) {
  // A host path is a DOS path here: only made full, as the DOS view shows it.
  const std::wstring wide = win32::WideFromName(hostPath);
  if (wide.empty()) Fail(dos::kBadFileName, hostPath + ": not a path");
  std::string dos = Shown(FullPath(wide));
  for (char& c : dos) c = AsciiUpper(c);
  return dos;
}

std::string RemoveCommand(const std::string& displayPath) { return "del \"" + displayPath + "\""; }

std::string HostPath(const std::string& dosPath) {
  const Resolved r = Resolve(dosPath);
  // Every existing name on the way spelled as on the host, too: each prefix
  // of the path looked up in turn, from the last name back to the drive.
  std::wstring path = r.path;
  const std::size_t root = path.find(L'\\', 4);  // after "\\?\C:"
  std::size_t end = r.exists ? path.size() : path.rfind(L'\\');
  while (root != std::wstring::npos && end > root + 1) {
    const std::size_t cut = path.rfind(L'\\', end - 1);
    WIN32_FIND_DATAW found{};
    FindHandle find(::FindFirstFileExW(path.substr(0, end).c_str(), FindExInfoBasic, &found,
                                       FindExSearchNameMatch, nullptr, 0));
    if (find.get() == INVALID_HANDLE_VALUE) break;
    path.replace(cut + 1, end - cut - 1, found.cFileName);
    end = cut;
  }
  const std::optional<std::string> host = win32::NameFromWide(path);
  if (!host) Fail(dos::kBadFileName, dosPath + ": not valid UTF-16");
  return WithoutVerbatimPrefix(*host);
}

namespace {

// The run's own handle lets others read the file and delete it, but not
// open it for writing: that is how another run tells it is held. The share
// mode is set in the same call that creates the file, so it is never there
// unheld, and it goes when the process ends, killed or not.
constexpr DWORD kShareHeld = FILE_SHARE_READ | FILE_SHARE_DELETE;

class Win32HeldFile final : public HeldFile {
 public:
  Win32HeldFile(std::wstring path, Handle h) : path_(std::move(path)), h_(std::move(h)) {}
  const Handle& handle() const { return h_; }
  void Delete() override {
    // Marked for deletion while still held: it goes when both handles do,
    // and nobody can open it in between.
    const Handle held = std::move(h_);
    Handle h(::CreateFileW(path_.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.valid()) FailLast(path_);
    // FILE_DISPOSITION_INFO, whose one member the DeleteFile macro renames.
    struct {
      BOOLEAN remove;
    } info{TRUE};
    if (!::SetFileInformationByHandle(h.get(), FileDispositionInfo, &info, sizeof info)) {
      FailLast(path_);
    }
  }

 private:
  std::wstring path_;
  Handle h_;
};

// Who holds the file at the path; nothing when it is going or went while
// looked at.
std::optional<Claim> Holder(const std::wstring& path) {
  Handle h(::CreateFileW(path.c_str(), FILE_WRITE_DATA, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.valid()) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return Claim::Live;
    // A file being deleted cannot be opened either: look again.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED) return std::nullopt;
    return Claim::Live;
  }
  FILE_STANDARD_INFO info{};
  if (::GetFileInformationByHandleEx(h.get(), FileStandardInfo, &info, sizeof info) &&
      info.DeletePending) {
    return std::nullopt;
  }
  return Claim::Left;
}

}  // namespace

ClaimResult ClaimFile(const std::string& dosPath, const std::string& bytes, bool create) {
  const Resolved r = ResolveFile(dosPath);
  // A holder that ends while it is looked at is looked at again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (create) {
      Handle h(::CreateFileW(r.path.c_str(), GENERIC_WRITE, kShareHeld, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
      if (h.valid()) {
        auto held = std::make_unique<Win32HeldFile>(r.path, std::move(h));
        try {
          WriteAll(held->handle(), bytes, r.path);
        } catch (const DosError&) {
          // A half-written file of ours would block every later run.
          held->Delete();
          throw;
        }
        return {Claim::Taken, std::move(held)};
      }
      const DWORD error = ::GetLastError();
      // Access denied is also what a file being deleted answers.
      const bool there = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                         (error == ERROR_ACCESS_DENIED &&
                          ::GetFileAttributesW(r.path.c_str()) != INVALID_FILE_ATTRIBUTES);
      if (!there) FailWith(error, r.path);
    } else if (::GetFileAttributesW(r.path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        return {Claim::Taken, nullptr};
      }
      FailWith(error, r.path);
    }
    if (const std::optional<Claim> claim = Holder(r.path)) return {*claim, nullptr};
  }
  return {Claim::Live, nullptr};
}

bool NamesDevice(std::string_view dosPath) {
  return dosPath.rfind("\\\\.\\", 0) == 0 || dosPath.rfind("//./", 0) == 0 ||
         DeviceNameIn(dosPath).has_value();
}

}  // namespace zephanor::platform
