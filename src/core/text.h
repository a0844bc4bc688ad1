#pragma once
// Text rules of the program: upper-casing, the plain substring and prefix
// tests, number reading, the value of a command-line switch and the caret
// notation of control bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace zephanor::core {

// a-z to A-Z; every other byte stays, as DOS's UCASE$ left it. A byte above
// 0x7F may be part of a UTF-8 name or of another code page's letter, so
// folding it would turn a folder's or a sender's name into other bytes.
constexpr char UpperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string UpperCase(std::string_view s);

inline bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}
inline bool BeginsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// The same tests with a-z and A-Z taken as one (UpperChar on both sides),
// without an upper-cased copy of either: the kludge tests run them on every
// line of every message.
bool EqualFolded(std::string_view a, std::string_view b);
// Where part first stands in text, or npos.
std::size_t FindFolded(std::string_view text, std::string_view part);
inline bool ContainsFolded(std::string_view text, std::string_view part) {
  return FindFolded(text, part) != std::string_view::npos;
}
inline bool BeginsWithFolded(std::string_view text, std::string_view start) {
  // The first byte tells most lines apart before the rest is compared.
  if (start.empty()) return true;
  return text.size() >= start.size() && UpperChar(text[0]) == UpperChar(start[0]) &&
         EqualFolded(text.substr(1, start.size() - 1), start.substr(1));
}

// FindFolded of one key in the lines of one text, taken in order: each line
// a part of the text behind the line asked about before, or behind the
// place the key was found in it (the rest of that line). The key is found by
// one of its bytes, the first that has a single case (a control byte, "@",
// "-", ":", a digit) where it has one, since such bytes are rarer in text
// than letters; and that byte is looked for across the text once per place
// it stands, not once per line.
class FoldedSearch {
 public:
  FoldedSearch(std::string_view text, std::string_view key);
  // No line that ends at or before this place, behind the lines asked
  // about, holds the key (when it is not empty).
  std::size_t Nearest() const { return nearest_; }
  // Where the key first stands in the line, or npos.
  std::size_t In(std::string_view line) {
    // Most lines hold the byte nowhere: the nearest place found before lies
    // behind them.
    const auto end = static_cast<std::size_t>(line.data() - text_.data()) + line.size();
    return nearest_ >= end && !key_.empty() ? std::string_view::npos : Search(line);
  }

 private:
  // The next place of one case of the byte the key is found by.
  struct Cursor {
    char byte;
    std::size_t next = 0;  // at or behind the place asked from before; npos: none
    bool known = false;
    std::size_t From(std::string_view text, std::size_t from);
  };
  std::size_t Search(std::string_view line);
  std::string_view text_;
  std::string_view key_;
  std::size_t anchor_;  // where that byte stands in the key
  Cursor upper_, lower_;
  // The nearer of the places the cursors found; 0 until they looked.
  std::size_t nearest_ = 0;
};

// The text with each control byte (below 0x20, and 0x7F) written as cat -v
// shows it: CR as "^M", LF as "^J", ESC as "^[", NUL as "^@", 0x7F as "^?".
// Bytes above 0x7F stay. What goes into the log or onto standard error
// passes through it, so a message cannot forge a line or send a sequence.
std::string CaretNotation(std::string_view text);
// One byte of it: true for a control byte, which takes two characters.
constexpr bool IsCaretByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}
// Appends the caret notation of one byte.
inline void AppendCaret(std::string& out, char c) {
  if (IsCaretByte(c)) {
    out += '^';
    out += static_cast<char>(static_cast<unsigned char>(c) ^ 0x40);
  } else {
    out += c;
  }
}

// Skips leading blanks, TABs and line feeds, takes the number written at the
// start (0 when there is none), rounds it down and makes it non-negative.
long long ReadNumber(std::string_view s);

// The value of a switch such as "/N=" in the upper-cased command tail: from
// behind the "=" up to the first blank, "*" or "/". found is false when the
// switch is not on the line.
struct SwitchValue {
  bool found = false;
  std::string value;
};
SwitchValue FindSwitch(std::string_view cmdLine, std::string_view sw);

}  // namespace zephanor::core
