// The control-file reader on arbitrary bytes: the same file is read as
// NOFORMAT.CTL and REMOVE.CTL, and the entries are then put to work on a
// message that has kludge lines, a marker and a reply address.

#include <filesystem>
#include <string>

#include "config/control_files.h"
#include "config/settings.h"
#include "driver/run.h"
#include "fuzz_support.h"

namespace {

std::string SampleMessage() {
  std::string header(190, '\0');
  header.replace(0, 8, "John Doe");
  header.replace(36, 5, "Sysop");
  header.replace(72, 5, "Hello");
  return header +
         "\x01MSGID: 1:234/56 1a2b3c4d\r\x01VIA 1:234/56\r\x01"
         "FLAGS NOREPLY\rREPLY-TO: john@example.org\rHello there.\r" +
         std::string(1, '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fuzz = zephanor::fuzz;
  fuzz::FreshState();
  const auto& dir = fuzz::Scratch();
  const std::string bytes = fuzz::Bytes(data, size);
  dir.Write("NOFORMAT.CTL", bytes);
  dir.Write("REMOVE.CTL", bytes);
  std::filesystem::create_directory(dir.File("NETMAIL"));
  dir.Write("NETMAIL/1.MSG", SampleMessage());
  zephanor::screen::DrawnScreen port;
  zephanor::driver::Run run(port, fuzz::LongAgo());
  zephanor::driver::RunRecords rec(run);
  zephanor::config::Settings& settings = rec.settings;
  settings.NetmailPath = "NETMAIL\\";
  settings.CheckFor = {"REPLY-TO:"};
  fuzz::WorkOn(run, "1.MSG");
  fuzz::Outcome(run, [&] {
    const std::string& mainDir = rec.session.MainDir;
    zephanor::config::LoadControlFile("NOFORMAT.CTL", mainDir, settings.NoFormatList, rec.ownDirs,
                                      port, rec.log);
    zephanor::config::LoadControlFile("REMOVE.CTL", mainDir, settings.RemoveList, rec.ownDirs, port,
                                      rec.log);
    run.ScanMessage();
  });
  return 0;
}
