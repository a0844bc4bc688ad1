// The message body on arbitrary bytes: the first byte picks the settings
// (WriteTo or in place, CHECKINTRANSIT, REPLACEWITHSPACE, LINESTOCHECK and
// the control-file lists), the rest is the stored message 1.MSG. The whole
// body runs: open, header, scan window, kludge scan, judgement, formatting
// and the outcome.

#include <filesystem>
#include <string>

#include "config/settings.h"
#include "driver/session_state.h"
#include "fuzz_support.h"
#include "message/kludge_scan.h"

namespace {

using zephanor::config::settings;

constexpr int kLinesToCheck[] = {20, 2, 0, 1, 100, 5, 3, 50};

void Configure(unsigned char options) {
  settings.NetmailPath = "NETMAIL\\";
  settings.CheckFor[1] = "REPLY-TO:";
  settings.CheckFor[2] = "FROM:";
  settings.CheckForCount = 2;
  settings.Origin = "2:250/1";
  settings.AkaNode[1] = "2:250/10";
  settings.AkaCount = 1;
  if (options & 0x01) {
    settings.WriteToActive = true;
    settings.WriteToPath = "OUT\\";
  }
  settings.CheckInTransit = (options & 0x02) != 0;
  settings.ReplaceWithSpaceSeen = (options & 0x04) != 0;
  settings.LinesToCheck = kLinesToCheck[(options >> 3) & 0x07];
  if (options & 0x40) {
    settings.RemoveList[1] = "\x01VIA";
    settings.RemoveList[2] = "\x01TID:";
    settings.RemoveCount = 2;
  }
  if (options & 0x80) {
    settings.NoFormatList[1] = "\x01FLAGS NOREPLY";
    settings.NoFormatCount = 1;
  }
  auto& session = zephanor::driver::session;
  session.MsgFiles = {"", "1.MSG"};
  session.MsgTotal = 1;
  session.MsgIndex = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  namespace fuzz = zephanor::fuzz;
  fuzz::FreshState();
  const auto& dir = fuzz::Scratch();
  std::filesystem::create_directory(dir.File("NETMAIL"));
  std::filesystem::create_directory(dir.File("OUT"));
  dir.Write("NETMAIL/1.MSG", fuzz::Bytes(data + 1, size - 1));
  Configure(data[0]);
  fuzz::Outcome([] { zephanor::message::ScanMessage(); });
  return 0;
}
