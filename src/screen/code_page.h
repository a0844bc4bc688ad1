#pragma once
// The glyph tables: which character each byte of a PC code page shows. A
// Russian PC drew the bytes of a message with code page 866 loaded, a Nordic
// one with 865; the program draws them the same way, in UTF-8 or, where the
// locale cannot show UTF-8, as plain ASCII stand-ins.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace zephanor::screen {

// A table of 256 glyphs. Screen is the screen's own code page, whichever it
// is (--codepage); the others are fixed tables. On every table 0x00-0x1F
// and 0x7F show the PC's glyphs for them (0x01 as ☺, 0x1B as ←), never a
// control code.
enum class CodePage : std::uint8_t { Screen, Cp437, Cp850, Cp852, Cp865, Cp866, Latin1 };
inline constexpr std::size_t kCodePages = static_cast<std::size_t>(CodePage::Latin1) + 1;

// How the glyphs reach the output: in UTF-8, or where the locale's character
// set is not UTF-8 as plain ASCII stand-ins, one character each (the bullet as
// "*", rules as "-" and "=", frames as "+" and "|", 0x01 as "@", letters
// without their accents, Cyrillic letters as Latin ones). Either way no byte
// of a message reaches the output raw.
enum class Charset { Utf8, Ascii };

// The glyph of a byte in a table (Screen draws as code page 437: callers
// resolve it first, Screen::DrawnWith).
std::string_view Glyph(std::uint8_t byte, CodePage page, Charset charset = Charset::Utf8);

// A byte every table shows as itself: printable ASCII.
constexpr bool IsPlainByte(char c) { return c >= 0x20 && c < 0x7F; }
// How many bytes from the start of a text are plain: all of most texts.
inline std::size_t PlainLength(std::string_view bytes) {
  return static_cast<std::size_t>(std::find_if_not(bytes.begin(), bytes.end(), IsPlainByte) -
                                  bytes.begin());
}

// Text shown as glyphs, gathered in one buffer that keeps its room when it
// is emptied: a batch of output written many times a run allocates only
// while it grows.
class ShownText {
 public:
  // The bytes as the glyphs of a table (Screen draws as code page 437).
  void AppendShown(std::string_view bytes, CodePage page, Charset charset = Charset::Utf8) {
    const std::size_t plain = PlainLength(bytes);
    if (plain == bytes.size()) {
      Append(bytes);
    } else {
      AppendGlyphs(bytes, plain, page, charset);
    }
  }
  // Bytes of the output's own (line ends, padding), as they are.
  void Append(std::string_view plain) {
    std::memcpy(Room(plain.size()), plain.data(), plain.size());
    size_ += plain.size();
  }
  void Append(std::size_t count, char c);
  void Append(char c) {
    *Room(1) = c;
    ++size_;
  }

  std::string_view View() const { return {room_.data(), size_}; }
  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  void Clear() { size_ = 0; }

 private:
  // The text's bytes from plain on start with one that needs its glyph.
  void AppendGlyphs(std::string_view bytes, std::size_t plain, CodePage page, Charset charset);
  // Where n more bytes can be written, behind what is held.
  char* Room(std::size_t n) {
    if (room_.size() - size_ < n) Grow(n);
    return room_.data() + size_;
  }
  void Grow(std::size_t n);

  std::string room_;  // its size is the room; the first size_ bytes are held
  std::size_t size_ = 0;
  // The last text of one byte repeated, with the table it was shown from
  // and its glyphs.
  struct Repeated {
    std::string bytes;
    std::size_t table = 0;
    std::string glyphs;
  } repeated_;
};

// The screen code page a number names: 437, 850, 852, 865 or 866 (the DOS
// code pages; ISO 8859-1 is only ever a message's). Nothing for any other
// text.
std::optional<CodePage> ScreenCodePageNumbered(std::string_view number);

}  // namespace zephanor::screen
