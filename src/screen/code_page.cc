// The glyph tables of the code pages FidoNet mail is written in: the DOS
// code pages 437, 850, 852, 865 and 866, and ISO 8859-1 (LATIN-1). Every
// byte shows as the character a PC screen would have drawn for it, never as
// a control code.

#include "screen/code_page.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace zephanor::screen {

namespace {

// clang-format off

// 0x00-0x7F, the same on every table: ASCII, with the glyphs a PC drew for the
// control bytes, which the DOS code pages all share (and LATIN-1 gets too, so
// a kludge line starts with the same ☺ in every message).
constexpr std::array<std::string_view, 128> kLowerGlyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",  // 0x0
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",  // 0x10
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",  // 0x20
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",  // 0x30
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",  // 0x40
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",  // 0x50
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",  // 0x60
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",  // 0x70
};

// The ASCII stand-ins of 0x00-0x7F: the kludge byte 0x01 as @ (as the control
// files write it), the other control glyphs as look-alikes.
constexpr std::string_view kLowerAscii =
    " @@....*oooo...*"  // 0x00
    "><|!PS_|^v><L-^v"  // 0x10
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~.";
static_assert(kLowerAscii.size() == 128);

// 0x80-0xFF of one table, with its ASCII stand-ins: letters without their
// accents, Cyrillic letters as the nearest Latin one, frames and rules drawn
// with + - = |, shades and blocks as #; a character two tables share has the
// same stand-in in both.
struct UpperHalf {
  std::array<std::string_view, 128> glyphs;
  std::string_view ascii;
};

// ISO 8859-1 has no characters at 0x80-0x9F (its C1 control codes).
constexpr std::string_view kNone = "\uFFFD";

constexpr UpperHalf kCp437 = {
    {
        "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",  // 0x80
        "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",  // 0x90
        "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",  // 0xa0
        "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",  // 0xb0
        "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",  // 0xc0
        "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",  // 0xd0
        "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",  // 0xe0
        "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",  // 0xf0
    },
    "CueaaaaceeeiiiAA"  // 0x80
    "EaAooouuyOUcLYPf"  // 0x90
    "aiounNao?--24!<>"  // 0xa0
    "###||||+++|+++++"  // 0xb0
    "++++-+||++++|=++"  // 0xc0
    "+++++++++++#####"  // 0xd0
    "aBGpSsutFOWd8fen"  // 0xe0
    "=+><||/~o..vn2* ",  // 0xf0
};

constexpr UpperHalf kCp850 = {
    {
        "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",  // 0x80
        "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "ø", "£", "Ø", "×", "ƒ",  // 0x90
        "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "®", "¬", "½", "¼", "¡", "«", "»",  // 0xa0
        "░", "▒", "▓", "│", "┤", "Á", "Â", "À", "©", "╣", "║", "╗", "╝", "¢", "¥", "┐",  // 0xb0
        "└", "┴", "┬", "├", "─", "┼", "ã", "Ã", "╚", "╔", "╩", "╦", "╠", "═", "╬", "¤",  // 0xc0
        "ð", "Ð", "Ê", "Ë", "È", "ı", "Í", "Î", "Ï", "┘", "┌", "█", "▄", "¦", "Ì", "▀",  // 0xd0
        "Ó", "ß", "Ô", "Ò", "õ", "Õ", "µ", "þ", "Þ", "Ú", "Û", "Ù", "ý", "Ý", "¯", "´",  // 0xe0
        "\u00AD", "±", "‗", "¾", "¶", "§", "÷", "¸", "°", "¨", "·", "¹", "³", "²", "■", "\u00A0",  // 0xf0
    },
    "CueaaaaceeeiiiAA"  // 0x80
    "EaAooouuyOUoLOxf"  // 0x90
    "aiounNao?R-24!<>"  // 0xa0
    "###||AAAc+|++cY+"  // 0xb0
    "++++-+aA++++|=+*"  // 0xc0
    "dDEEEiIII++##|I#"  // 0xd0
    "OBOOoOutTUUUyY-'"  // 0xe0
    "-+_4PS/,o\".132* ",  // 0xf0
};

constexpr UpperHalf kCp852 = {
    {
        "Ç", "ü", "é", "â", "ä", "ů", "ć", "ç", "ł", "ë", "Ő", "ő", "î", "Ź", "Ä", "Ć",  // 0x80
        "É", "Ĺ", "ĺ", "ô", "ö", "Ľ", "ľ", "Ś", "ś", "Ö", "Ü", "Ť", "ť", "Ł", "×", "č",  // 0x90
        "á", "í", "ó", "ú", "Ą", "ą", "Ž", "ž", "Ę", "ę", "¬", "ź", "Č", "ş", "«", "»",  // 0xa0
        "░", "▒", "▓", "│", "┤", "Á", "Â", "Ě", "Ş", "╣", "║", "╗", "╝", "Ż", "ż", "┐",  // 0xb0
        "└", "┴", "┬", "├", "─", "┼", "Ă", "ă", "╚", "╔", "╩", "╦", "╠", "═", "╬", "¤",  // 0xc0
        "đ", "Đ", "Ď", "Ë", "ď", "Ň", "Í", "Î", "ě", "┘", "┌", "█", "▄", "Ţ", "Ů", "▀",  // 0xd0
        "Ó", "ß", "Ô", "Ń", "ń", "ň", "Š", "š", "Ŕ", "Ú", "ŕ", "Ű", "ý", "Ý", "ţ", "´",  // 0xe0
        "\u00AD", "˝", "˛", "ˇ", "˘", "§", "÷", "¸", "°", "¨", "˙", "ű", "Ř", "ř", "■", "\u00A0",  // 0xf0
    },
    "CueaauccleOoiZAC"  // 0x80
    "ELlooLlSsOUTtLxc"  // 0x90
    "aiouAaZzEe-zCs<>"  // 0xa0
    "###||AAES+|++Zz+"  // 0xb0
    "++++-+Aa++++|=+*"  // 0xc0
    "dDDEdNIIe++##TU#"  // 0xd0
    "OBONnnSsRUrUyYt'"  // 0xe0
    "-\",vuS/,o\".uRr* ",  // 0xf0
};

constexpr UpperHalf kCp865 = {
    {
        "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",  // 0x80
        "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "ø", "£", "Ø", "₧", "ƒ",  // 0x90
        "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "¤",  // 0xa0
        "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",  // 0xb0
        "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",  // 0xc0
        "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",  // 0xd0
        "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",  // 0xe0
        "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",  // 0xf0
    },
    "CueaaaaceeeiiiAA"  // 0x80
    "EaAooouuyOUoLOPf"  // 0x90
    "aiounNao?--24!<*"  // 0xa0
    "###||||+++|+++++"  // 0xb0
    "++++-+||++++|=++"  // 0xc0
    "+++++++++++#####"  // 0xd0
    "aBGpSsutFOWd8fen"  // 0xe0
    "=+><||/~o..vn2* ",  // 0xf0
};

constexpr UpperHalf kCp866 = {
    {
        "А", "Б", "В", "Г", "Д", "Е", "Ж", "З", "И", "Й", "К", "Л", "М", "Н", "О", "П",  // 0x80
        "Р", "С", "Т", "У", "Ф", "Х", "Ц", "Ч", "Ш", "Щ", "Ъ", "Ы", "Ь", "Э", "Ю", "Я",  // 0x90
        "а", "б", "в", "г", "д", "е", "ж", "з", "и", "й", "к", "л", "м", "н", "о", "п",  // 0xa0
        "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",  // 0xb0
        "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",  // 0xc0
        "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",  // 0xd0
        "р", "с", "т", "у", "ф", "х", "ц", "ч", "ш", "щ", "ъ", "ы", "ь", "э", "ю", "я",  // 0xe0
        "Ё", "ё", "Є", "є", "Ї", "ї", "Ў", "ў", "°", "∙", "·", "√", "№", "¤", "■", "\u00A0",  // 0xf0
    },
    "ABVGDEZZIJKLMNOP"  // 0x80
    "RSTUFHCCSS'Y'EUY"  // 0x90
    "abvgdezzijklmnop"  // 0xa0
    "###||||+++|+++++"  // 0xb0
    "++++-+||++++|=++"  // 0xc0
    "+++++++++++#####"  // 0xd0
    "rstufhccss'y'euy"  // 0xe0
    "EeEeIiUuo..vN** ",  // 0xf0
};

constexpr UpperHalf kLatin1 = {
    {
        kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,  // 0x80
        kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,  // 0x90
        "\u00A0", "¡", "¢", "£", "¤", "¥", "¦", "§", "¨", "©", "ª", "«", "¬", "\u00AD", "®", "¯",  // 0xa0
        "°", "±", "²", "³", "´", "µ", "¶", "·", "¸", "¹", "º", "»", "¼", "½", "¾", "¿",  // 0xb0
        "À", "Á", "Â", "Ã", "Ä", "Å", "Æ", "Ç", "È", "É", "Ê", "Ë", "Ì", "Í", "Î", "Ï",  // 0xc0
        "Ð", "Ñ", "Ò", "Ó", "Ô", "Õ", "Ö", "×", "Ø", "Ù", "Ú", "Û", "Ü", "Ý", "Þ", "ß",  // 0xd0
        "à", "á", "â", "ã", "ä", "å", "æ", "ç", "è", "é", "ê", "ë", "ì", "í", "î", "ï",  // 0xe0
        "ð", "ñ", "ò", "ó", "ô", "õ", "ö", "÷", "ø", "ù", "ú", "û", "ü", "ý", "þ", "ÿ",  // 0xf0
    },
    "????????????????"  // 0x80
    "????????????????"  // 0x90
    " !cL*Y|S\"ca<--R-"  // 0xa0
    "o+23'uP.,1o>424?"  // 0xb0
    "AAAAAAACEEEEIIII"  // 0xc0
    "DNOOOOOxOUUUUYTB"  // 0xd0
    "aaaaaaaceeeeiiii"  // 0xe0
    "dnooooo/ouuuuyty",  // 0xf0
};

// clang-format on

// In the order of CodePage; Screen, when it was not resolved, draws as 437.
constexpr std::array<const UpperHalf*, kCodePages> kUpper = {&kCp437, &kCp437, &kCp850, &kCp852,
                                                             &kCp865, &kCp866, &kLatin1};

// The most bytes a glyph takes in UTF-8.
constexpr std::size_t kLongestGlyph = 3;
static_assert([] {
  std::size_t longest = 0;
  for (std::string_view g : kLowerGlyphs) longest = std::max(longest, g.size());
  for (const UpperHalf* half : kUpper) {
    for (std::string_view g : half->glyphs) longest = std::max(longest, g.size());
  }
  return longest == kLongestGlyph;
}());

const UpperHalf& UpperOf(CodePage page) {
  const auto at = static_cast<std::size_t>(page);
  return *kUpper[at < kUpper.size() ? at : 0];
}

// Every glyph of a table in UTF-8 in a slot of fixed size, so that writing
// one is a copy of the whole slot: the text of every message line passes
// through here.
struct Slot {
  char bytes[kLongestGlyph];
  std::uint8_t size;
};
using Slots = std::array<Slot, 256>;

constexpr Slots SlotsOf(const UpperHalf& upper) {
  Slots slots{};
  for (std::size_t b = 0; b < 256; ++b) {
    const std::string_view glyph = b < 0x80 ? kLowerGlyphs[b] : upper.glyphs[b - 0x80];
    for (std::size_t i = 0; i < glyph.size(); ++i) slots[b].bytes[i] = glyph[i];
    slots[b].size = static_cast<std::uint8_t>(glyph.size());
  }
  return slots;
}

// The ASCII stand-in of every byte of a table.
using StandIns = std::array<char, 256>;

constexpr StandIns StandInsOf(const UpperHalf& upper) {
  StandIns standIns{};
  for (std::size_t b = 0; b < 256; ++b)
    standIns[b] = b < 0x80 ? kLowerAscii[b] : upper.ascii[b - 0x80];
  return standIns;
}

// Printable ASCII stands for itself in every table.
constexpr bool AsciiShowsItself() {
  for (int b = 0x20; b < 0x7F; ++b) {
    if (kLowerGlyphs[b].size() != 1 || kLowerGlyphs[b][0] != static_cast<char>(b)) return false;
    if (kLowerAscii[b] != static_cast<char>(b)) return false;
  }
  return true;
}
static_assert(AsciiShowsItself());

constexpr std::array<Slots, kCodePages> kSlots = {SlotsOf(kCp437), SlotsOf(kCp437), SlotsOf(kCp850),
                                                  SlotsOf(kCp852), SlotsOf(kCp865), SlotsOf(kCp866),
                                                  SlotsOf(kLatin1)};
constexpr std::array<StandIns, kCodePages> kStandIns = {
    StandInsOf(kCp437), StandInsOf(kCp437), StandInsOf(kCp850), StandInsOf(kCp852),
    StandInsOf(kCp865), StandInsOf(kCp866), StandInsOf(kLatin1)};

std::size_t TableIndex(CodePage page) {
  const auto at = static_cast<std::size_t>(page);
  return at < kCodePages ? at : 0;
}

// Writes the glyph count times from out and returns its end; out has room
// for kLongestGlyph bytes each. A run of one byte (the rule across the
// window) is copied in doubling pieces rather than a glyph at a time.
char* PutRepeated(char* out, const Slot& slot, std::size_t count) {
  std::memcpy(out, slot.bytes, kLongestGlyph);
  const std::size_t total = slot.size * count;
  for (std::size_t done = slot.size; done < total;) {
    const std::size_t piece = std::min(done, total - done);
    std::memcpy(out + done, out, piece);
    done += piece;
  }
  return out + total;
}

// Writes the glyphs of bytes, which start with one that needs its glyph,
// from out, which has room for kLongestGlyph bytes each, and returns their
// end.
char* PutGlyphs(char* out, std::string_view bytes, const Slots& slots) {
  while (!bytes.empty()) {
    const char byte = bytes.front();
    const auto same = static_cast<std::size_t>(
        std::find_if(bytes.begin(), bytes.end(), [byte](char c) { return c != byte; }) -
        bytes.begin());
    out = PutRepeated(out, slots[static_cast<std::uint8_t>(byte)], same);
    bytes.remove_prefix(same);
    const std::size_t plain = PlainLength(bytes);
    if (plain != 0) {
      std::memcpy(out, bytes.data(), plain);
      out += plain;
      bytes.remove_prefix(plain);
    }
  }
  return out;
}

}  // namespace

std::string_view Glyph(std::uint8_t byte, CodePage page, Charset charset) {
  if (byte < 0x80)
    return charset == Charset::Utf8 ? kLowerGlyphs[byte] : kLowerAscii.substr(byte, 1);
  const UpperHalf& upper = UpperOf(page);
  const std::size_t at = byte - 0x80u;
  return charset == Charset::Utf8 ? upper.glyphs[at] : upper.ascii.substr(at, 1);
}

void ShownText::AppendGlyphs(std::string_view bytes, std::size_t plain, CodePage page,
                             Charset charset) {
  const std::size_t table = TableIndex(page);
  if (charset == Charset::Ascii) {
    char* out = Room(bytes.size());
    for (const char c : bytes) *out++ = kStandIns[table][static_cast<std::uint8_t>(c)];
    size_ += bytes.size();
    return;
  }
  char* out = Room(bytes.size() * kLongestGlyph);
  if (bytes.size() == 1) {
    // One glyph alone: the bullet.
    out = PutRepeated(out, kSlots[table][static_cast<std::uint8_t>(bytes[0])], 1);
    size_ = static_cast<std::size_t>(out - room_.data());
    return;
  }
  if (plain != 0) {
    std::memcpy(out, bytes.data(), plain);
    out += plain;
    bytes.remove_prefix(plain);
  } else if (bytes[1] == bytes[0] &&
             std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0) {
    // A text of one byte repeated: the rule across the window, three times
    // a message. The glyphs of the last such text are kept, to be copied
    // whole when it comes again.
    if (repeated_.bytes != bytes || repeated_.table != table) {
      repeated_.bytes.assign(bytes);
      repeated_.table = table;
      const Slot& slot = kSlots[table][static_cast<std::uint8_t>(bytes[0])];
      repeated_.glyphs.resize(bytes.size() * kLongestGlyph);
      repeated_.glyphs.resize(static_cast<std::size_t>(
          PutRepeated(repeated_.glyphs.data(), slot, bytes.size()) - repeated_.glyphs.data()));
    }
    std::memcpy(out, repeated_.glyphs.data(), repeated_.glyphs.size());
    size_ += repeated_.glyphs.size();
    return;
  }
  size_ = static_cast<std::size_t>(PutGlyphs(out, bytes, kSlots[table]) - room_.data());
}

void ShownText::Append(std::size_t count, char c) {
  if (count == 0) return;
  std::memset(Room(count), c, count);
  size_ += count;
}

void ShownText::Grow(std::size_t n) { room_.resize(std::max(2 * room_.size(), size_ + n)); }

std::optional<CodePage> ScreenCodePageNumbered(std::string_view number) {
  struct Named {
    std::string_view number;
    CodePage page;
  };
  static constexpr Named kScreenPages[] = {{"437", CodePage::Cp437},
                                           {"850", CodePage::Cp850},
                                           {"852", CodePage::Cp852},
                                           {"865", CodePage::Cp865},
                                           {"866", CodePage::Cp866}};
  for (const Named& n : kScreenPages) {
    if (n.number == number) return n.page;
  }
  return std::nullopt;
}

}  // namespace zephanor::screen
