#pragma once
// The keyboard's codes and the speaker's tones the run uses by name.

namespace zephanor::core {

// Key codes as the keyboard gives them (the PC's, letters as typed).
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEscape = 27;
// An arrow, function or other key that has no character.
inline constexpr int kKeyExtended = 0x100;

// A tone of the speaker: its frequency and its length in clock ticks of
// 1/18.2 second.
struct Tone {
  int hertz;
  double ticks;
};

}  // namespace zephanor::core
