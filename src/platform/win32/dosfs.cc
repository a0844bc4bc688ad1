// Where DOS paths lead on Windows. Drive letters and names without regard
// to case are the host's own, so a DOS path is a host path: made full by
// the system, each name then found (and spelled) as the host has it;
// devices and paths into the system's objects refused, failures as DOS
// error codes.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/dos_error.h"
#include "core/dos_names.h"
#include "core/dos_path.h"
#include "platform/file_system.h"
#include "platform/host.h"
#include "platform/win32/host.h"

namespace zephanor::platform {

using core::DosError;
namespace dos = core::dos;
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
  // What DOS would have said of it; anything else is an I/O error.
  static constexpr std::pair<DWORD, int> kCodes[] = {
      {ERROR_FILE_NOT_FOUND, dos::kFileNotFound},
      {ERROR_PATH_NOT_FOUND, dos::kPathNotFound},
      {ERROR_DIRECTORY, dos::kPathNotFound},
      {ERROR_INVALID_DRIVE, dos::kPathNotFound},
      {ERROR_BAD_NETPATH, dos::kPathNotFound},
      {ERROR_BAD_NET_NAME, dos::kPathNotFound},
      {ERROR_ACCESS_DENIED, dos::kPathFileAccess},
      {ERROR_SHARING_VIOLATION, dos::kPathFileAccess},
      {ERROR_LOCK_VIOLATION, dos::kPathFileAccess},
      {ERROR_DELETE_PENDING, dos::kPathFileAccess},
      {ERROR_CANT_ACCESS_FILE, dos::kPathFileAccess},
      {ERROR_WRITE_PROTECT, dos::kPermissionDenied},
      {ERROR_TOO_MANY_OPEN_FILES, dos::kTooManyFiles},
      {ERROR_DISK_FULL, dos::kDiskFull},
      {ERROR_HANDLE_DISK_FULL, dos::kDiskFull},
      {kDiskQuotaExceeded, dos::kDiskFull},
      {ERROR_FILE_TOO_LARGE, dos::kDiskFull},
      {ERROR_INVALID_NAME, dos::kBadFileName},
      {ERROR_FILENAME_EXCED_RANGE, dos::kBadFileName},
      {ERROR_BAD_PATHNAME, dos::kBadFileName},
      {ERROR_NOT_READY, dos::kDiskNotReady},
      {ERROR_FILE_EXISTS, dos::kFileExists},
      {ERROR_ALREADY_EXISTS, dos::kFileExists},
  };
  for (const auto& [host, code] : kCodes) {
    if (host == static_cast<DWORD>(hostError)) return code;
  }
  return dos::kIoError;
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

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring FullPath(const std::wstring& path) {
  const std::optional<std::wstring> full = win32::FullPath(path);
  if (!full) FailLast(path);
  return *full;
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

std::string WalkDosPath(const std::string& dosPath, const FindEntry& find) {
  if (dosPath.find('\0') != std::string::npos) Fail(dos::kBadFileName, "NUL in path");
  if (dosPath.empty()) Fail(dos::kBadFileName, "empty path");
  // Before anything opens it: on a mail system a COM port is a modem.
  if (const std::optional<std::string> device = DeviceIn(dosPath)) {
    throw DosError(dos::kPathFileAccess, dosPath, *device);
  }
  // No name is found by a pattern: FindFirstFileExW would take "*" and "?",
  // and "<", ">" and '"' too, for wildcards.
  core::RefuseWildcard(dosPath);
  if (dosPath.find_first_of("<>\"") != std::string::npos) {
    throw DosError(dos::kBadFileName, dosPath,
                   "\"<\", \">\" and '\"', wildcards to Windows, are refused in a path");
  }
  std::wstring wide = win32::WideFromName(dosPath);
  for (wchar_t& c : wide) c = IsSeparator(c) ? L'\\' : c;
  // Longer names would be cut or refused differently by each file system.
  constexpr std::size_t kLongestName = 255;
  for (std::size_t start = 0; start < wide.size();) {
    std::size_t end = wide.find(L'\\', start);
    if (end == std::wstring::npos) end = wide.size();
    if (end - start > kLongestName) Fail(dos::kBadFileName, dosPath + ": a name too long");
    start = end + 1;
  }
  const std::wstring full = FullPath(wide);
  // A reserved device name (NUL, CON, COM1...) comes back as a device path.
  if (full.rfind(L"\\\\.\\", 0) == 0) Fail(dos::kPathFileAccess, dosPath + ": a device");
  const std::optional<std::string> made = win32::NameFromWide(full);
  if (!made) Fail(dos::kBadFileName, dosPath + ": not valid UTF-16");

  return core::WalkFullDosPath(*made, find);
}

DosSpelling DosSpellingOf(const std::string& hostPath) {
  // A host path is a DOS path here: only made full, as the DOS view shows it.
  const std::wstring wide = win32::WideFromName(hostPath);
  if (wide.empty()) Fail(dos::kBadFileName, hostPath + ": not a path");
  if (win32::ObjectPath(wide)) throw DosError(dos::kPathFileAccess, hostPath, kObjectPath);
  core::RefuseWildcard(hostPath);
  std::string dos = Shown(FullPath(wide));
  for (char& c : dos) c = AsciiUpper(c);
  // Names are found without regard to case: the DOS path leads back here.
  return {dos, ""};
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

std::optional<std::string> DeviceIn(std::string_view dosPath) {
  if (const std::optional<std::string> device = DeviceNameIn(dosPath))
    return *device + " is a device";
  if (win32::ObjectPath(win32::WideFromName(dosPath))) return std::string(kObjectPath);
  return std::nullopt;
}

char HostSeparator() { return '\\'; }

}  // namespace zephanor::platform
