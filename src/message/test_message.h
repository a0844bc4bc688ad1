#pragma once
// Building stored messages for the tests of this folder.

#include <string>
#include <string_view>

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

}  // namespace zephanor::message::testing

#include <algorithm>

#include "console/report_log.h"
#include "test_support.h"

namespace zephanor::message::testing {

// A screen row without its trailing blanks.
inline std::string Row(int row) { return zephanor::testing::TrimmedRow(row); }

// True when a queued log line ends with the text (the time stamp before it).
inline bool Logged(const std::string& text) {
  const auto& log = console::logState;
  for (int i = 1; i <= log.LogQueueCount; ++i) {
    const std::string& line = log.LogQueue[i];
    if (line.size() >= text.size() &&
        line.compare(line.size() - text.size(), text.size(), text) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace zephanor::message::testing
