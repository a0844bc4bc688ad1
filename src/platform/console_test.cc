#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/console_io.h"
#include "platform/host.h"
#include "test_host.h"

namespace zephanor::platform {
namespace {

// The only test of this binary that reads keys: the end of the input, once
// seen, is kept for the rest of the process.
TEST(ConsoleTest, PipedInputGivesItsBytesThenNoKeyForEver) {
  testing::PipedInput input(std::string("y\x1b[A", 4));
  EXPECT_EQ(PollKey(), 'y');
  EXPECT_EQ(WaitKey(), 27);  // not a terminal: bytes as they come
  EXPECT_EQ(WaitKey(), '[');
  EXPECT_EQ(PollKey(), 'A');
  EXPECT_EQ(WaitKey(), std::nullopt);
  EXPECT_EQ(PollKey(), std::nullopt);
  EXPECT_EQ(WaitKey(), std::nullopt);
}

// A terminal's bytes: an escape sequence is one extended key and is read to
// its end, no further; a lone Esc is Esc.
TEST(ConsoleTest, ATerminalsEscapeSequenceIsOneExtendedKey) {
  struct Case {
    std::string_view bytes;  // the first byte, then what follows at once
    int key;
    std::size_t left;  // bytes not taken
  } cases[] = {
      {"y", 'y', 0},
      {"\x1b", 27, 0},
      {"\x1b[A", kExtendedKey, 0},
      {"\x1bOPq", kExtendedKey, 1},
      {"\x1b[15~x", kExtendedKey, 1},
      {"\x1bx", kExtendedKey, 0},
  };
  for (const Case& c : cases) {
    std::string_view rest = c.bytes.substr(1);
    const int key =
        TerminalKey(static_cast<unsigned char>(c.bytes[0]), [&]() -> std::optional<unsigned char> {
          if (rest.empty()) return std::nullopt;
          const unsigned char b = static_cast<unsigned char>(rest[0]);
          rest.remove_prefix(1);
          return b;
        });
    EXPECT_EQ(key, c.key) << c.bytes.substr(1);
    EXPECT_EQ(rest.size(), c.left) << c.bytes.substr(1);
  }
}

}  // namespace
}  // namespace zephanor::platform
