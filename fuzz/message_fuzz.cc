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
  settings.CheckFor = {"REPLY-TO:", "FROM:"};
  settings.Origin = "2:250/1";
  settings.AkaNode = {"2:250/10"};
  if (options & 0x01) {
    settings.WriteToActive = true;
    settings.WriteToPath = "OUT\\";
  }
  settings.CheckInTransit = (options & 0x02) != 0;
  settings.ReplaceWithSpaceSeen = (options & 0x04) != 0;
  settings.LinesToCheck = kLinesToCheck[(options >> 3) & 0x07];
  if (options & 0x40) settings.RemoveList = {"\x01VIA", "\x01TID:"};
  if (options & 0x80) settings.NoFormatList = {"\x01FLAGS NOREPLY"};
}

void Expect(bool ok, const char* what) {
  if (ok) return;
  std::cerr << "message lost or damaged: " << what << "\n";
  std::abort();
}

// The incoming file is untouched, or (formatted) its copy is in place or in
// the WriteTo directory, starting with the incoming header and the address.
void CheckNothingLost(const zephanor::message::Judgement& j, const std::string& incoming,
                      bool writeTo) {
  const auto& dir = zephanor::fuzz::Scratch();
  const std::string in = "NETMAIL/1.MSG";
  const std::string copy = writeTo ? "OUT/1.msg" : in;
  if (j.Formatted()) {
    Expect(dir.Exists(copy), "formatted copy missing");
    const std::string out = dir.Read(copy);
    Expect(out.compare(0, 190, incoming, 0, 190) == 0 || j.msg.MsgLines[0] == out.substr(0, 190),
           "header changed");
    Expect(out.compare(190, 10, zephanor::message::kQormAddrKludge) == 0, "no address line");
    Expect(!writeTo || !dir.Exists(in), "incoming file left behind");
  } else {
    Expect(dir.Exists(in) && dir.Read(in) == incoming, "skipped message changed");
    Expect(!writeTo || !dir.Exists(copy), "stray copy written");
  }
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
    run.ScanMessage();
    rec.batch.Commit();
  });
  CheckNothingLost(rec.msg, incoming, (data[0] & 0x01) != 0);
  return 0;
}
