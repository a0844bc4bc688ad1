// The code page 437 glyphs, so every byte of the PC character set shows as
// the character a PC screen would have drawn, never as a control code.

#include <array>
#include <string>
#include <string_view>

#include "screen/screen.h"

namespace zephanor::screen {

namespace {

// clang-format off
constexpr std::array<std::string_view, 256> kGlyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",  // 0x0
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",  // 0x10
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",  // 0x20
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",  // 0x30
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",  // 0x40
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",  // 0x50
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",  // 0x60
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",  // 0x70
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",  // 0x80
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",  // 0x90
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",  // 0xa0
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",  // 0xb0
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",  // 0xc0
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",  // 0xd0
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",  // 0xe0
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",  // 0xf0
};

// The ASCII stand-ins, one character each, for an output that cannot show
// UTF-8: letters without their accents, frames and rules drawn with + - = |,
// shades and blocks as #, the kludge byte 0x01 as @ (as the control files
// write it).
constexpr std::string_view kAscii =
    " @@....*oooo...*"  // 0x00
    "><|!PS_|^v><L-^v"  // 0x10
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~."
    "CueaaaaceeeiiiAA"  // 0x80
    "EaAooouuyOUcLYPf"  // 0x90
    "aiounNao?--24!<>"  // 0xa0
    "###||||+++|+++++"  // 0xb0
    "++++-+||++++|=++"  // 0xc0
    "+++++++++++#####"  // 0xd0
    "aBGpSsutFOWd8fen"  // 0xe0
    "=+><||/~o..vn2* "; // 0xf0
static_assert(kAscii.size() == 256);
// clang-format on

}  // namespace

std::string_view Cp437Glyph(std::uint8_t byte) { return kGlyphs[byte]; }

std::string_view Glyph(std::uint8_t byte, Charset charset) {
  return charset == Charset::Utf8 ? kGlyphs[byte] : kAscii.substr(byte, 1);
}

std::string ToUtf8(std::string_view bytes) { return ShowBytes(bytes, Charset::Utf8); }

std::string ShowBytes(std::string_view bytes, Charset charset) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) text += Glyph(static_cast<std::uint8_t>(c), charset);
  return text;
}

}  // namespace zephanor::screen
