// Conversions between the program's bytes and UTF-16 through the Windows API.

#include <string>

#include "platform/win32/host.h"

namespace zephanor::platform::win32 {

namespace {

constexpr UINT kDosCodePage = 437;

// Nothing when the bytes are not valid in the code page (with flags
// MB_ERR_INVALID_CHARS).
std::optional<std::wstring> Widen(UINT codePage, DWORD flags, std::string_view bytes) {
  // MultiByteToWideChar fails on a length of 0, which would make an empty name look invalid.
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  // With no output buffer the call only measures. The length is explicit, so n counts no
  // terminator.
  const int n = ::MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(codePage, flags, bytes.data(), size, wide.data(), n);
  return wide;
}

}  // namespace

// The choice is made for the whole string: one byte that breaks UTF-8 has all of it read as code
// page 437. A lone 0x81 becomes "ü", while C3 A9 is valid UTF-8 and stays "é".
std::wstring WideFromName(std::string_view bytes) {
  if (auto utf8 = Widen(CP_UTF8, MB_ERR_INVALID_CHARS, bytes)) return *utf8;
  return Widen(kDosCodePage, 0, bytes).value_or(std::wstring());
}

std::optional<std::string> NameFromWide(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  // Without WC_ERR_INVALID_CHARS a lone surrogate would be replaced silently, and the result would
  // name a different file.
  const int n = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0,
                                      nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, bytes.data(), n, nullptr,
                        nullptr);
  return bytes;
}

std::string TextFromWide(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string bytes(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), n, nullptr, nullptr);
  return bytes;
}

// Goes through UTF-16, as Windows has no direct conversion between two code pages.
std::string TextFromAnsi(std::string_view ansi) {
  return TextFromWide(Widen(CP_ACP, 0, ansi).value_or(std::wstring()));
}

std::optional<unsigned char> KeyByte(wchar_t ch) {
  char byte = 0;
  BOOL lossy = FALSE;
  // WC_NO_BEST_FIT_CHARS stops Windows from substituting a lookalike character; one without an
  // exact byte sets lossy instead. "é" gives 0x82.
  const int n =
      ::WideCharToMultiByte(kDosCodePage, WC_NO_BEST_FIT_CHARS, &ch, 1, &byte, 1, nullptr, &lossy);
  if (n != 1 || lossy) return std::nullopt;
  return static_cast<unsigned char>(byte);
}

std::string SystemMessage(unsigned long error) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores its own buffer's address here, hence the
  // cast below; LocalFree must release it.
  char* text = nullptr;
  const DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0,
      nullptr);
  std::string message = n > 0 && text ? std::string(text, n) : std::string();
  if (text) ::LocalFree(text);
  // System messages end in a full stop and a line break, which would spoil the closing
  // parenthesis.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return "Windows error " + std::to_string(error) + (message.empty() ? "" : " (" + message + ")");
}

bool ObjectPath(std::wstring_view path) {
  const auto separator = [&path](std::size_t at) { return path[at] == L'\\' || path[at] == L'/'; };
  // The length test comes first, since the indexes up to 3 are read unchecked. A share such as
  // "\\S\X" passes this line but fails the next, as its third character is neither "." nor "?".
  if (path.size() < 4 || !separator(0) || !separator(3)) return false;
  return (separator(1) && (path[2] == L'.' || path[2] == L'?')) ||
         (path[1] == L'?' && path[2] == L'?');
}

std::wstring Verbatim(const std::wstring& full) {
  // Prefixed paths must be caught before the share test, which they would also match. "\\S\X"
  // becomes "\\?\UNC\S\X", and "C:\X" becomes "\\?\C:\X".
  if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::optional<std::wstring> FullPath(const std::wstring& path) {
  DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  for (;;) {
    if (size == 0) return std::nullopt;
    std::wstring full(size, L'\0');
    const DWORD n = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    // On success n leaves out the terminator; when the buffer is too small it is the size needed,
    // terminator included. The loop retries because the current directory can change between
    // calls.
    if (n < size) {
      full.resize(n);
      return full;
    }
    size = n;
  }
}

}  // namespace zephanor::platform::win32
