/*
 * Walks the lines of a message's scan window once, noting by index which ones the session window
 * shows, and empties the tagged ones in the caller's record as it goes. Removal is tested before
 * the kludge and AREA cases, so a tagged kludge adds to taggedCount but not to kludgeCount.
 */
#include "message/kludge_scan.h"

#include <algorithm>

#include "core/text.h"
#include "message/charset_kludge.h"

namespace zephanor::message {

namespace {
constexpr std::size_t kInTransitByte = 186;
constexpr unsigned char kInTransitMask = 0x20;
}  // namespace

KludgeScan ScanLines(const config::Settings& settings, MessageRecord& msg) {
  KludgeScan scan;
  // Room for the lines an ordinary message shows, taken once.
  scan.shown.reserve(8);
  // A ScanCount past the end of the list is cut: with 5 entries and a ScanCount of 20, last is 4.
  // Entry 0 is the header, so the loop starts behind it.
  const int last = std::min(msg.ScanCount, static_cast<int>(msg.MsgLines.size()) - 1);
  for (int i = 1; i <= last; ++i) {
    const std::string_view line = msg.MsgLines[i];
    const char firstByte = line.empty() ? '\0' : line[0];
    const bool kludge = firstByte == '@' || firstByte == '\x01';
    if (kludge && !scan.charset) scan.charset = CharsetOf(line);
    if (!settings.RemoveList.empty() && TaggedForRemoval(settings, line)) {
      ++scan.taggedCount;
      scan.shown.push_back({ShownLine::Kind::Tagged, i, std::string(line)});
      msg.MsgLines.Remove(i);
      continue;
    }
    if (kludge) {
      scan.shown.push_back({ShownLine::Kind::Kludge, i, {}});
      ++scan.kludgeCount;
    } else if (core::BeginsWith(line, "AREA:")) {
      scan.shown.push_back({ShownLine::Kind::Area, i, {}});
      scan.echoSeen = true;
    }
  }
  return scan;
}

bool TaggedForRemoval(const config::Settings& settings, std::string_view line) {
  if (line.empty()) return false;
  for (const std::string& entry : settings.RemoveList) {
    if (core::BeginsWithFolded(line, entry)) return true;
  }
  return false;
}

bool InTransitBit(const MessageRecord& msg) {
  // Needs a header already read: entry 0 must be at least 187 bytes long.
  const auto attr = static_cast<unsigned char>(msg.MsgLines[0][kInTransitByte]);
  return (attr & kInTransitMask) != 0;
}

}  // namespace zephanor::message
