// The message body on arbitrary bytes: the first byte picks the settings
// (WriteTo or in place, CHECKINTRANSIT, REPLACEWITHSPACE, LINESTOCHECK and
// the control-file lists), the rest is the stored message 1.MSG. The whole
// body runs: open, header, scan window, kludge scan, judgement, formatting
// and the outcome. Whatever the input, no message may be lost: it is either
// left exactly as it was or replaced by its formatted copy.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "config/settings.h"
#include "driver/run.h"
#include "fuzz_support.h"
#include "message/message_record.h"

namespace {

constexpr int kLinesToCheck[] = {20, 2, 0, 1, 100, 5, 3, 50};

void Configure(zephanor::config::Settings& settings, unsigned char options) {
  settings.NetmailPath = "NETMAIL\\";
  settings.CheckFor.entries = {"REPLY-TO:", "FROM:"};
  settings.Origin.Give("2:250/1");
  settings.AkaNode.entries = {"2:250/10"};
  if (options & 0x01) settings.WriteTo.Give("OUT\\");
  settings.CheckInTransit = (options & 0x02) != 0;
  if (options & 0x04) settings.ReplaceWithSpace.Give("._");
  settings.LinesToCheck.Set(kLinesToCheck[(options >> 3) & 0x07]);
  if (options & 0x40) settings.RemoveList = {"\x01VIA", "\x01TID:"};
  if (options & 0x80) settings.NoFormatList = {"\x01FLAGS NOREPLY"};
}

void Expect(bool ok, const char* what) {
  if (ok) return;
  std::cerr << "message lost or damaged: " << what << "\n";
  std::abort();
}

// The incoming header, but for the blanks REPLACEWITHSPACE may have put in
// the To name for its "." and "_".
bool SameHeader(const std::string& out, const std::string& incoming) {
  constexpr std::size_t kHeader = 190, kToFrom = 36, kToEnd = 72;
  if (out.size() < kHeader || incoming.size() < kHeader) return false;
  for (std::size_t i = 0; i < kHeader; ++i) {
    if (out[i] == incoming[i]) continue;
    const bool replaced =
        i >= kToFrom && i < kToEnd && out[i] == ' ' && (incoming[i] == '.' || incoming[i] == '_');
    if (!replaced) return false;
  }
  return true;
}

// The incoming file is untouched and no copy is written, or (formatted) its
// copy is in place or in the WriteTo directory, starting with the incoming
// header and the address, the incoming file gone.
void CheckNothingLost(const std::string& incoming, bool writeTo) {
  const auto& dir = zephanor::fuzz::Scratch();
  const std::string in = "NETMAIL/1.MSG";
  const std::string copy = writeTo ? "OUT/1.msg" : in;
  if (dir.Exists(in) && dir.Read(in) == incoming) {
    Expect(!writeTo || !dir.Exists(copy), "stray copy written");
    return;
  }
  Expect(dir.Exists(copy), "message gone without its formatted copy");
  Expect(!writeTo || !dir.Exists(in), "skipped message changed");
  const std::string out = dir.Read(copy);
  Expect(SameHeader(out, incoming), "header changed");
  Expect(out.compare(190, 10, zephanor::message::kQormAddrKludge) == 0, "no address line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  namespace fuzz = zephanor::fuzz;
  fuzz::FreshState();
  const auto& dir = fuzz::Scratch();
  std::filesystem::create_directory(dir.File("NETMAIL"));
  std::filesystem::create_directory(dir.File("OUT"));
  const std::string incoming = fuzz::Bytes(data + 1, size - 1);
  dir.Write("NETMAIL/1.MSG", incoming);
  zephanor::screen::DrawnScreen port;
  zephanor::driver::Run run(port, fuzz::LongAgo());
  zephanor::driver::RunRecords rec(run);
  Configure(rec.settings, data[0]);
  fuzz::WorkOn(run, "1.MSG");
  fuzz::Outcome(run, [&] {
    rec.messages.ScanMessage();
    rec.batch.Commit();
  });
  CheckNothingLost(incoming, (data[0] & 0x01) != 0);
  return 0;
}
