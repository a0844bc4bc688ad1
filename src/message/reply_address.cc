#include "message/reply_address.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/text.h"
#include "message/stored_message.h"

namespace zephanor::message {

namespace {

using core::BeginsWithFolded;
using core::FindFolded;

constexpr auto npos = std::string_view::npos;
constexpr std::string_view kGatewayPid = "\x01PID: QORM";
constexpr std::string_view kReplyAddr = "\x01REPLYADDR";
constexpr std::string_view kOriginKeywords[] = {"\x01MSGID:", "\x01MSGID",
                                                "\x01ORIGID:", "\x01ORIGID"};
constexpr std::size_t kMinAddress = 2;
constexpr std::size_t kMaxAddress = 80;

// The text of line behind the key found at `at` and the one character that
// follows it; nothing when the key is not there.
std::string_view RestAfter(std::string_view line, std::size_t at, std::string_view key) {
  if (at == npos) return {};
  const std::size_t from = at + key.size() + 1;
  return from >= line.size() ? std::string_view() : line.substr(from);
}

// True when the text, upper-cased, holds the address followed by a blank or
// "@".
bool NamesAddress(std::string_view text, std::string_view address) {
  for (std::size_t at = 0; at + address.size() < text.size(); ++at) {
    const char next = text[at + address.size()];
    if (next != ' ' && next != '@') continue;
    const std::string_view part = text.substr(at, address.size());
    if (std::equal(part.begin(), part.end(), address.begin(),
                   [](char t, char a) { return core::UpperChar(t) == a; })) {
      return true;
    }
  }
  return false;
}

// The places of the kludge byte in a line, where the kludge keys (which
// begin with it) can stand: mostly only at its start.
class KludgeBytes {
 public:
  // From the first, as the window's search for the byte found it.
  KludgeBytes(std::string_view line, std::size_t first)
      : line_(line), first_(first), second_(first == npos ? npos : line.find('\x01', first + 1)) {}
  // True when the line holds the kludge byte: only then can a kludge key
  // stand in it.
  bool Any() const { return first_ != npos; }
  // FindFolded of a key that begins with the kludge byte.
  std::size_t Find(std::string_view key) const {
    if (first_ == npos) return npos;
    if (BeginsWithFolded(line_.substr(first_ + 1), key.substr(1))) return first_;
    if (second_ == npos) return npos;
    const std::size_t at = FindFolded(line_.substr(second_), key);
    return at == npos ? npos : second_ + at;
  }

 private:
  std::string_view line_;
  std::size_t first_;
  std::size_t second_;
};

// The keys the first pass looks for anywhere in a line, each searched across
// the scan window's text at once (the lines are parts of it).
struct WindowSearch {
  WindowSearch(const config::Settings& settings, std::string_view text)
      : text(text), qormAddr(text, kQormAddrKludge), kludge(text, "\x01") {
    markers.reserve(settings.CheckFor.entries.size());
    for (const std::string& marker : settings.CheckFor.entries) markers.emplace_back(text, marker);
  }
  // True when no key can stand in the line: it ends before the nearest place
  // any search found when all were last asked about a line.
  bool Quiet(std::string_view line) const {
    return static_cast<std::size_t>(line.data() - text.data()) + line.size() <= quiet;
  }
  // All were asked about a line.
  void Asked() {
    quiet = std::min(qormAddr.Nearest(), kludge.Nearest());
    for (const core::FoldedSearch& m : markers) quiet = std::min(quiet, m.Nearest());
  }

  std::string_view text;
  core::FoldedSearch qormAddr;
  core::FoldedSearch kludge;
  std::vector<core::FoldedSearch> markers;  // CheckFor's, in its order
  std::size_t quiet = 0;
};

// Takes the address behind the marker on the line: kFormatted when it is
// usable.
void TakeAddress(Verdict& v, std::string_view line, std::string_view marker) {
  v.place = {core::Routine::FormatMessage, core::Handler::KludgeCalc};
  v.replyAddress = TakeReplyAddress(line, marker);
  if (v.replyAddress.size() < kMinAddress || v.replyAddress.size() > kMaxAddress) {
    v.outcome = Outcome::kInvalidAddress;
    return;
  }
  v.outcome = Outcome::kFormatted;
  // The rest of the message is read next.
  v.place = {core::Routine::WriteMessage, core::Handler::MessageRead};
}

// The first test of a line: true when it settled the message.
bool JudgeNoFormat(const config::Settings& settings, std::string_view line, Verdict& v) {
  if (settings.NoFormatList.empty()) return false;
  v.place.handler = core::Handler::Generic;
  if (!IsNoFormat(settings, line)) return false;
  v.outcome = Outcome::kNoFormat;
  return true;
}

bool JudgeEchoMail(std::string_view line, Verdict& v) {
  if (!BeginsWithFolded(line, "AREA:")) return false;
  v.outcome = Outcome::kEchoMail;
  return true;
}

// The first-pass tests of one line, every key matched in either case; true
// when they settled the message.
bool JudgeLine(const config::Settings& settings, std::string_view line, const KludgeBytes& kludges,
               WindowSearch& search, Verdict& v) {
  if (JudgeNoFormat(settings, line, v)) return true;
  if (search.qormAddr.In(line) != npos) {
    v.outcome = Outcome::kAlreadyFormatted;
    return true;
  }
  if (kludges.Any()) {
    if (kludges.Find(kGatewayPid) != npos) {
      v.outcome = Outcome::kGatewayFormatted;
      return true;
    }
    for (std::string_view key : kOriginKeywords) {
      const std::size_t at = kludges.Find(key);
      if (at == npos) continue;
      v.place.routine = core::Routine::OwnAddress;
      const Outcome own = CheckOwnAddress(settings, RestAfter(line, at, key));
      if (own != Outcome::kPending) {
        v.outcome = own;
        return true;
      }
    }
  }
  if (JudgeEchoMail(line, v)) return true;
  for (std::size_t m = 0; m < search.markers.size(); ++m) {
    if (search.markers[m].In(line) != npos) {
      TakeAddress(v, line, settings.CheckFor.entries[m]);
      return true;
    }
  }
  return false;
}

}  // namespace

Verdict JudgeKludges(const config::Settings& settings, const MessageRecord& msg,
                     core::ErrorPlace place) {
  Verdict v;
  v.place = {core::Routine::JudgeKludges, place.handler};
  const int end = std::min(msg.ScanCount, static_cast<int>(msg.MsgLines.size()));
  // The window's lines are parts of the bytes up to the end of its last one.
  const std::string_view bytes = msg.MsgLines.Bytes();
  const std::string_view lastLine = msg.MsgLines[static_cast<std::size_t>(std::max(end - 1, 0))];
  WindowSearch search(
      settings,
      bytes.substr(0, static_cast<std::size_t>(lastLine.data() - bytes.data()) + lastLine.size()));
  // The first REPLYADDR line is noted on the way, for when no test settles
  // the message.
  int replyAddr = 0;
  for (int i = 1; i < end; ++i) {
    const std::string_view line = msg.MsgLines[i];
    if (line.empty()) continue;
    if (search.Quiet(line)) {
      // Most lines: only the tests of how a line starts can settle them.
      if (JudgeNoFormat(settings, line, v) || JudgeEchoMail(line, v)) return v;
      continue;
    }
    const KludgeBytes kludges(line, search.kludge.In(line));
    if (JudgeLine(settings, line, kludges, search, v)) return v;
    search.Asked();
    if (replyAddr == 0 && kludges.Find(kReplyAddr) != npos) replyAddr = i;
  }
  if (replyAddr != 0) TakeAddress(v, msg.MsgLines[replyAddr], "REPLYADDR");
  return v;
}

bool IsNoFormat(const config::Settings& settings, std::string_view line) {
  for (const std::string& entry : settings.NoFormatList) {
    if (BeginsWithFolded(line, entry)) return true;
  }
  return false;
}

Outcome CheckOwnAddress(const config::Settings& settings, std::string_view originId) {
  if (NamesAddress(originId, settings.Origin.Value())) return Outcome::kOwnAddress;
  for (const std::string& aka : settings.AkaNode.entries) {
    if (NamesAddress(originId, aka)) return Outcome::kOwnAka;
  }
  return Outcome::kPending;
}

std::string TakeReplyAddress(std::string_view line, std::string_view marker) {
  std::string_view rest = RestAfter(line, FindFolded(line, marker), marker);
  // The address ends at its first control byte: an LF and "Bcc:" behind it
  // would be a header line of the gateway's mail, a BS or ESC would hide it.
  const auto control = std::find_if(rest.begin(), rest.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
  rest = rest.substr(0, static_cast<std::size_t>(control - rest.begin()));
  const auto first = rest.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(rest.substr(first, rest.find_last_not_of(' ') - first + 1));
}

}  // namespace zephanor::message
