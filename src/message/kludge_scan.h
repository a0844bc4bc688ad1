#pragma once
// The kludge scan of a message's scan window: the lines REMOVE.CTL tags for
// removal, the kludge lines and the AREA line, counted and noted for the
// screen; and the InTransit bit of its header.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "message/message_record.h"
#include "screen/code_page.h"

namespace zephanor::message {

// A line of the scan window the session window shows.
struct ShownLine {
  enum class Kind { Tagged, Kludge, Area };
  Kind kind;
  int index;            // its entry in MsgLines
  std::string removed;  // a tagged line's text (its entry is emptied)
};

struct KludgeScan {
  std::vector<ShownLine> shown;  // in the order of the lines
  // The table the first CHRS kludge naming a known set gives, tagged or not.
  std::optional<screen::CodePage> charset;
  int kludgeCount = 0;
  int taggedCount = 0;
  bool echoSeen = false;
};

// Scans entries 1 to ScanCount: tagged lines are emptied in msg (the
// formatted message leaves them out) and are neither kludge nor AREA lines;
// the character set is looked up before a line is removed.
KludgeScan ScanLines(const config::Settings& settings, MessageRecord& msg);
// True when the upper-cased line begins with a REMOVE.CTL entry.
bool TaggedForRemoval(const config::Settings& settings, std::string_view line);
// True when the header's InTransit attribute bit is set.
bool InTransitBit(const MessageRecord& msg);

}  // namespace zephanor::message
