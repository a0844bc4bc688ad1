#include "message/numbering.h"

#include <algorithm>
#include <limits>

#include "console/print.h"
#include "core/number_text.h"
#include "core/dos_error.h"

namespace zephanor::message {

namespace {
constexpr std::int64_t kMaxNumber = std::numeric_limits<std::int64_t>::max();
}  // namespace

std::int64_t MessageNumber(std::string_view name) {
  std::int64_t n = 0;
  for (char c : name) {
    if (c < '0' || c > '9') break;
    const int d = c - '0';
    n = n > (kMaxNumber - d) / 10 ? kMaxNumber : n * 10 + d;
  }
  return n;
}

std::int64_t HighestNumber(const std::vector<std::string>& names) {
  std::int64_t highest = 0;
  for (const auto& name : names) highest = std::max(highest, MessageNumber(name));
  return highest;
}

std::int64_t FindHighestWriteTo(const platform::Directory& writeTo, console::Io& io) {
  io.errors.Install(core::Handler::Generic);
  io.log.QueueReportLine("WriteTo path being examined for HIGHEST NETMAIL...");
  console::Bullet(console::kLightBlue);
  console::Print(console::kLightCyan, " Studying WriteTo Directory for HIGHEST Netmail...");
  std::vector<std::string> names;
  io.errors.Guard([&] {
    names = writeTo.List("*.MSG");
    if (names.size() > kMaxHighNums) throw core::DosError(core::dos::kSubscriptOutOfRange);
  });
  const std::int64_t highest = HighestNumber(names);
  console::Print(names.empty() ? std::string("Using #1!") : "Found #" + core::Bare(highest) + "!");
  console::EndLine();
  io.log.QueueReportLine(
      highest < 1
          ? std::string("WriteTo path contains NO netmail: Using NORMAL naming conventions")
          : "WriteTo path contains HIGH MSG #" + core::Bare(highest) + ": Increment Mode On!");
  return highest;
}

void ChooseOutput(MessageWork& w) {
  const config::Settings& s = w.settings;
  MessageRecord& msg = w.msg;
  if (!s.WriteToActive) {
    msg.OutDir = s.NetmailPath;
    msg.OutName = w.fileName;
    return;
  }
  w.nextMsgNumber = NextFreeNumber(*w.writeTo, w.nextMsgNumber);
  msg.OutDir = s.WriteToPath;
  msg.OutName = core::Bare(w.nextMsgNumber) + ".MSG";
}

std::int64_t NextFreeNumber(const platform::Directory& writeTo, std::int64_t after) {
  for (std::int64_t n = after;;) {
    if (n == kMaxNumber) throw core::DosError(core::dos::kOverflow);
    ++n;
    if (!writeTo.Find(core::Bare(n) + ".MSG")) return n;
  }
}

}  // namespace zephanor::message
