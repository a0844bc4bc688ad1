#pragma once
// Names between the program and the Windows API. The program's names and
// paths are bytes; on Windows they are UTF-8, as on a Linux system with a
// UTF-8 locale, so that every host name can be spelled and the screen and
// the log show the same bytes on both systems. A path that is not valid
// UTF-8 came from a DOS configuration file and is read as code page 437.
// Used by the Win32 files of the platform layer only.

#include <optional>
#include <string>
#include <string_view>

namespace zephanor::platform::win32 {

// A name or path of the program in UTF-16.
std::wstring WideFromName(std::string_view bytes);
// A host name or path as the program's bytes (UTF-8); nothing when the text is
// not valid UTF-16.
std::optional<std::string> NameFromWide(std::wstring_view text);
// A text of the Windows ANSI code page (the C library's arguments and
// environment) as the program's bytes.
std::string NameFromAnsi(std::string_view ansi);
// A typed character as its code page 437 byte, the PC keyboard's; nothing
// when it has none.
std::optional<unsigned char> KeyByte(wchar_t ch);
// The system's message for an error code of GetLastError(), in ASCII.
std::string SystemMessage(unsigned long error);

}  // namespace zephanor::platform::win32
