// The DOS view of a Windows file system. Drive letters and names without
// regard to case are the host's own, so a DOS path is a host path; what is
// left to do here is to keep the promises of the other systems: new names in
// lower case, existing names spelled as they are, links (reparse points) and
// devices never followed or opened, files shared for deletion, a replace that
// is durable before it takes effect, and failures as DOS error codes.

#include "platform/dosfs.h"

#include <optional>
#include <string>
#include <string_view>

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

namespace {
// Not in every SDK's headers.
constexpr DWORD kDiskQuotaExceeded = 1295;
// Why a path into the system's objects is refused.
constexpr const char* kObjectPath =
    "a \"\\\\.\\\", \"\\\\?\\\" or \"\\??\\\" path may lead to a device";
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

// A path as the user types it: "\\?\C:\X" as "C:\X", "\\?\UNC\S\X" as "\\S\X".
std::string WithoutVerbatimPrefix(const std::string& path) {
  if (path.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + path.substr(8);
  if (path.rfind("\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

// A path as the user reads it: without the long-path prefix the program
// works with.
std::string Shown(const std::wstring& path) {
  return WithoutVerbatimPrefix(
      win32::NameFromWide(path).value_or("(a name that is not valid UTF-16)"));
}

[[noreturn]] void Fail(int code, const std::string& what) { throw DosError(code, what); }

[[noreturn]] void FailWith(DWORD error, const std::wstring& path) {
  throw DosError(DosCodeForHostError(static_cast<int>(error)),
                 Shown(path) + ": " + win32::SystemMessage(error));
}

[[noreturn]] void FailLast(const std::wstring& path) { FailWith(::GetLastError(), path); }

// ---------------------------------------------------------------------------
// Paths

using win32::FindHandle;
using win32::Verbatim;

wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c; }
bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring FullPath(const std::wstring& path) {
  const std::optional<std::wstring> full = win32::FullPath(path);
  if (!full) FailLast(path);
  return *full;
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
  if (const std::optional<std::string> device = DeviceIn(dosPath)) {
    throw DosError(dos::kPathFileAccess, dosPath, *device);
  }
  std::wstring wide = win32::WideFromName(dosPath);
  // No name is found by a pattern: FindFirstFileExW would take "*" and "?",
  // and "<", ">" and '"' too, for wildcards.
  core::RefuseWildcard(dosPath);
  if (dosPath.find_first_of("<>\"") != std::string::npos) {
    throw DosError(dos::kBadFileName, dosPath,
                   "\"<\", \">\" and '\"', wildcards to Windows, are refused in a path");
  }
  for (wchar_t& c : wide) c = IsSeparator(c) ? L'\\' : c;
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
      throw DosError(dos::kPathNotFound, Shown(r.parent), "no such directory");
    }
    FailWith(error, r.parent);
  }
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    throw DosError(dos::kPathNotFound, Shown(r.parent), "not a directory");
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
  if (win32::ObjectPath(wide)) throw DosError(dos::kPathFileAccess, hostPath, kObjectPath);
  core::RefuseWildcard(hostPath);
  std::string dos = Shown(FullPath(wide));
  for (char& c : dos) c = AsciiUpper(c);
  return dos;
}

std::string RemoveCommand(const std::string& displayPath, FileKind kind) {
  const std::string quoted = "\"" + displayPath + "\"";
  switch (kind) {
    case FileKind::ReadOnly:
      return "del /f " + quoted;
    case FileKind::Directory:
      return "rmdir " + quoted;
    default:
      return "del " + quoted;
  }
}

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

std::optional<std::string> DeviceIn(std::string_view dosPath) {
  if (const std::optional<std::string> device = DeviceNameIn(dosPath))
    return *device + " is a device";
  if (win32::ObjectPath(win32::WideFromName(dosPath))) return std::string(kObjectPath);
  return std::nullopt;
}

}  // namespace zephanor::platform
