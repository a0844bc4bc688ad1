#include "driver/run_sequence.h"

#include <iostream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/control_files.h"
#include "config/overrides.h"
#include "config/settings.h"
#include "console/print.h"
#include "console/report_log.h"
#include "console/session_window.h"
#include "driver/command_line.h"
#include "driver/error_model.h"
#include "driver/semaphore.h"
#include "driver/session_state.h"
#include "message/kludge_scan.h"
#include "message/message_record.h"
#include "message/numbering.h"
#include "platform/clock.h"
#include "platform/console_io.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"
#include "platform/process.h"
#include "platform/screen.h"

namespace zephanor::driver {

namespace {

using config::settings;
using console::Bullet;
using console::EndLine;
using console::Print;
using console::QueueReportLine;

// Section 1.
void StartUp() {
  SetRoutine(1);
  auto& screen = platform::TheScreen();
  // The colours to give back at the end are those of the cell left of the
  // cursor (under it in the first and last column).
  int x = screen.CursorScreenCol();
  if (x == 1) x = 2;
  if (x == platform::kCols) x = platform::kCols + 1;
  const int attr = screen.GetCell(screen.CursorScreenRow(), x - 1).attr;
  session.SavedFg = attr & 15;
  session.SavedBg = attr >> 4;
  screen.Clear();
  console::SetColour(console::kYellow);
  session.StartTimer = platform::SecondsSinceMidnight();
  InstallHandler(Handler::Generic);
}

// Section 18: the window opens, the control files are read and the netmail
// directory is listed, every name before the first message is opened.
void StartSession() {
  SetRoutine(18);
  EndLine();
  EndLine();
  Print(std::string(1, console::kBullet) + " Executing session activity...");
  session.ActivityRow = platform::TheScreen().CursorScreenRow();
  session.WindowTitle = " " + std::string(kProgName) + " SESSION ACTIVITY WINDOW  {Esc} to Quit ";
  console::OpenSessionWindow();

  config::LoadControlFile("NOFORMAT.CTL", settings.NoFormatList, settings.NoFormatCount);
  config::LoadControlFile("REMOVE.CTL", settings.RemoveList, settings.RemoveCount);

  Bullet(console::kLightBlue);
  const std::string opening = "Opening Netmail Directory: {" + settings.NetmailPath + "}...";
  Print(console::kLightCyan, " " + opening);
  QueueReportLine(opening);
  if (settings.WriteToActive) {
    QueueReportLine("Routing Processed Mail to: {" + settings.WriteToPath + "}");
  }

  InstallHandler(Handler::DirScan);
  std::vector<std::string> names;
  try {
    platform::ListFiles(settings.NetmailPath + "*.MSG", names);
  } catch (const platform::DosError& e) {
    // The count goes on with the names gathered so far.
    Trap(e.code());
  }
  if (names.size() > static_cast<std::size_t>(kMaxMsgFiles)) names.resize(kMaxMsgFiles);
  session.MsgFiles.assign(1, std::string());
  session.MsgFiles.insert(session.MsgFiles.end(), std::make_move_iterator(names.begin()),
                          std::make_move_iterator(names.end()));
  session.MsgIndex = static_cast<int>(names.size());
}

// Section 19.
void CountMessages() {
  SetRoutine(19);
  if (session.MsgIndex < 1) {
    Print(console::kLightRed, "No *.MSG Files!");
    EndLine();
    console::EmptyLine();
    Bullet(console::kLightGreen);
    Print(console::kLightCyan, " No messages found in directory, exiting normally...");
    EndLine();
    QueueReportLine("No netmail messages found: Nothing to do...!");
    if (session.DebugMode) console::DebugPause();
    EndRun();
  }
  Print(console::Bare(session.MsgIndex) + " Message" + (session.MsgIndex > 1 ? "s" : "") +
        " Located!");
  EndLine();
  session.MsgTotal = session.MsgIndex;
  session.MsgIndex = 0;
  QueueReportLine("Total messages to process:" + console::Signed(session.MsgTotal));
}

void ClearWindow() { platform::TheScreen().Clear(); }

// Sections 20 to 22.
void MessageLoop() {
  SetRoutine(20);
  InstallHandler(Handler::Generic);
  if (settings.WriteToActive) message::FindHighestWriteTo();
  InstallHandler(Handler::DirScan);
  if (session.DebugMode) {
    console::DebugPause();
    ClearWindow();
    platform::TheScreen().Locate(1, 1);
    console::SetColour(console::kLightCyan);
  }
  const int total = session.MsgTotal;
  for (session.MsgIndex = 1; session.MsgIndex <= total; ++session.MsgIndex) {
    InstallHandler(Handler::MessageRead);
    message::msg = message::MessageRecord{};
    message::ScanMessage();
    EndLine();
    if (session.DebugMode) {
      console::DebugPause();
      ClearWindow();
    }
  }
}

void Totals() {
  SetRoutine(22);
  const std::string fmtText =
      session.FormattedCount == 0 ? " None" : console::Signed(session.FormattedCount);
  const std::string procText = console::Signed(session.MsgIndex - 1);
  console::SetColour(console::kLightBlue);
  EndLine();
  Bullet(console::kLightBlue);
  Print(console::kLightCyan, " Total Messages Formatted:" + fmtText + " of" + procText);
  EndLine();
  QueueReportLine("Total messages formatted:" + fmtText + " of" + procText);
  if (session.DebugMode) console::DebugPause();
  EndRun();
}

void RunSections(const std::string& tail) {
  StartUp();
  SetRoutine(2);
  FillErrText();
  CheckHelpAndVersion(tail);
  SetRoutine(3);
  StartSessionLog();
  SetRoutine(4);
  CheckCommandLine();
  SetRoutine(5);
  FindMainDirectory();
  config::LoadConfiguration();  // sections 6 to 11
  CheckSemaphore();
  config::ApplyOverrides();       // 12
  config::CheckWorkPaths();       // 13, 14
  config::PrepareLogSize();       // 15
  config::ShowSettingsSummary();  // 16, 17
  StartSession();
  CountMessages();
  MessageLoop();
  Totals();
}

}  // namespace

// Runs a step of the run and returns its exit code once it has ended the run.
template <typename Step>
int UntilRunEnds(Step step, std::string& untrapped) {
  try {
    step();
  } catch (const RunEnded& end) {
    return end.exitCode;
  } catch (const UntrappedError& e) {
    untrapped = "ERROR #" + console::Bare(e.code) + " {" + ErrText(e.code) + "}";
    return 2;
  }
  return 2;
}

int RunProgram(int argc, const char* const* argv) {
  platform::StartConsole();
  std::string untrapped;
  int pendingCode = 0;
  int exitCode = UntilRunEnds(
      [&] {
        try {
          RunSections(platform::CommandTail(argc, argv));
        } catch (const platform::DosError& e) {
          pendingCode = e.code();
        } catch (const std::bad_alloc&) {
          pendingCode = platform::dos::kOutOfMemory;
        }
      },
      untrapped);
  if (pendingCode != 0) {
    // A failure that no step caught on the spot still belongs to the handler
    // in force; those that would continue the run cannot here, so it halts.
    exitCode = UntilRunEnds(
        [&] {
          Trap(pendingCode);
          Halt();
        },
        untrapped);
  }
  platform::EndConsole();
  if (!untrapped.empty()) {
    std::cerr << kProgName << ": " << untrapped << "\n";
    exitCode = 2;
  }
  return exitCode;
}

}  // namespace zephanor::driver
