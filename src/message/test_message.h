#pragma once
// Building stored messages for the tests of this folder and the driver's,
// and the records the presenter of a message touches.

#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "message/judgement.h"
#include "platform/clock.h"
#include "test_io.h"
#include "test_support.h"

namespace zephanor::message::testing {

// A 190-byte header with the text fields NUL-padded and the attribute word.
inline std::string Header(std::string_view from = "John Doe", std::string_view to = "Sysop",
                          std::string_view subject = "Hello",
                          std::string_view date = "01 Jan 24  12:34:56", int attribute = 0) {
  std::string h(190, '\0');
  h.replace(0, from.size(), from);
  h.replace(36, to.size(), to);
  h.replace(72, subject.size(), subject);
  h.replace(144, date.size(), date);
  h[186] = static_cast<char>(attribute & 0xFF);
  h[187] = static_cast<char>((attribute >> 8) & 0xFF);
  return h;
}

// A standard stored message: the header, the lines each ended by CR, and
// the terminating NUL.
inline std::string Message(std::string_view text, const std::string& header = Header()) {
  return header + std::string(text) + std::string(1, '\0');
}

// A clock that always reads 05:06:07 on 03-04-2024.
class FixedClock : public platform::Clock {
 public:
  double SecondsSinceMidnight() const override { return 5 * 3600 + 6 * 60 + 7; }
  double ElapsedSeconds() const override { return 0; }
  std::string DateText() const override { return "03-04-2024"; }
  std::string TimeText() const override { return "05:06:07"; }
  std::int64_t WallTime() const override { return kWallTime; }
  // 2024-03-04 05:06:07 UTC.
  static constexpr std::int64_t kWallTime = 1709528767LL * 1000000000;
};

// What the presenter of a message needs, fresh: default settings, logging
// on, a clean screen, the message 5.MSG judged as nothing yet.
class MessageFixture {
 public:
  MessageFixture() { io.log.Start(); }
  MessageFixture(const MessageFixture&) = delete;
  MessageFixture& operator=(const MessageFixture&) = delete;

  config::Settings settings;
  zephanor::testing::TestIo io;
  Judgement msg;
  std::string fileName = "5.MSG";

  // True when an entry of the log queue is the text.
  bool Logged(const std::string& text) const {
    for (const console::LogEntry& entry : io.log.Entries()) {
      if (entry.text == text) return true;
    }
    return false;
  }
  // A screen row without its trailing blanks.
  std::string Row(int row) const { return io.Row(row); }
};

}  // namespace zephanor::message::testing
