#pragma once
// Names the DOS way: one component of a path, matched without regard to the
// case of ASCII letters, and the wildcard patterns of a listing.

#include <optional>
#include <string>
#include <string_view>

namespace zephanor::core {

char AsciiUpper(char c);
char AsciiLower(char c);
// The name with its ASCII letters in upper case: the key names are found by.
std::string FoldedName(std::string_view name);
std::string LowerCaseName(std::string_view name);
bool SameIgnoringCase(std::string_view a, std::string_view b);

// True when the name matches a pattern of "*" and "?" without regard to case.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// True when a DOS name can spell this host name: it holds no "\", "/", ":"
// and no control byte. A host name that fails is never listed, since turned
// into a DOS path it would name something else.
bool DosCanSpell(std::string_view hostName);

// True for a name a listing shows: spellable and not hidden (".x").
bool Listable(std::string_view hostName);

// True when the name is one file name in a directory: spellable, not empty,
// not "." or "..", no wildcard.
bool SingleFileName(std::string_view name);

// The first component of a path that Windows would take for a device: CON,
// PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9 or LPT0-9, in any case, also with an
// extension or trailing blanks. The device upper-cased ("COM1"); nothing when
// no component is one. "\\", "/" and ":" end a component.
std::optional<std::string> DeviceNameIn(std::string_view path);

}  // namespace zephanor::core
