#pragma once
// Names between the program and the Windows API. The program's names and
// paths are bytes; on Windows they are UTF-8, as on a Linux system with a
// UTF-8 locale, so that every host name can be spelled and the screen and
// the log show the same bytes on both systems. A path that is not valid
// UTF-8 came from a DOS configuration file and is read as code page 437.
// Also the handles and error tests both file layers use. Used by the files
// of win32/ only.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// Their macros would rename the platform's own functions.
#undef DeleteFile
#undef CreateDirectory

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zephanor::platform::win32 {

// A name or path of the program in UTF-16.
std::wstring WideFromName(std::string_view bytes);
// A host name or path as the program's bytes (UTF-8); nothing when the text is
// not valid UTF-16.
std::optional<std::string> NameFromWide(std::wstring_view text);
// A text the system gives in UTF-16 (an argument, an environment entry) as
// the program's bytes (UTF-8); a lone surrogate, which UTF-8 cannot spell,
// becomes U+FFFD.
std::string TextFromWide(std::wstring_view text);
// A text of the Windows ANSI code page as the program's bytes.
std::string TextFromAnsi(std::string_view ansi);
// A typed character as its code page 437 byte, the PC keyboard's; nothing
// when it has none.
std::optional<unsigned char> KeyByte(wchar_t ch);
// The system's message for an error code of GetLastError(), in ASCII.
std::string SystemMessage(unsigned long error);

// A handle of a file or directory, closed with it.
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
  // Closes now, so that a failure of the last write-back can be reported:
  // false with GetLastError() set.
  bool Close() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(h) != 0;
  }

 private:
  HANDLE h_;
};

// A directory search, closed with it.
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

// Others may read, write and delete or replace what the run has open.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

inline bool NotFound(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
inline bool Exists(DWORD error) {
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// True for a path into the system's object namespace, where devices,
// volumes and pipes are: "\\.\X", "\\?\X" and "\??\X", with either
// separator. The program never opens one.
bool ObjectPath(std::wstring_view path);
// The form of a full path that passes it to the file system as it is: no
// limit of 260 characters, and no device behind names such as NUL or CON.
std::wstring Verbatim(const std::wstring& full);
// The full path of a path (GetFullPathNameW); nothing, with GetLastError()
// set, when there is none.
std::optional<std::wstring> FullPath(const std::wstring& path);

}  // namespace zephanor::platform::win32
