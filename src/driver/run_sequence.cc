// The run from start-up to the exit code: the numbered sections in their
// fixed order, the session start, the directory scan and the message loop.

#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/control_files.h"
#include "config/overrides.h"
#include "console/print.h"
#include "console/session_window.h"
#include "core/dos_error.h"
#include "core/error_text.h"
#include "core/number_text.h"
#include "core/program.h"
#include "core/routines.h"
#include "core/run_requests.h"
#include "dosfs/dosfs.h"
#include "driver/pass_order.h"
#include "driver/run.h"
#include "message/numbering.h"
#include "message/presenter.h"
#include "platform/console_io.h"
#include "screen/screen.h"

namespace zephanor::driver {

using console::Bullet;
using console::EndLine;
using console::Print;

void Run::StartUp() {
  errors.SetRoutine(core::Routine::StartUp);
  auto& screen = screen::TheScreen();
  // The colours to give back at the end are those of the cell left of the
  // cursor (under it in the first and last column).
  int x = screen.CursorScreenCol();
  if (x == 1) x = 2;
  if (x == screen::kCols) x = screen::kCols + 1;
  const int attr = screen.GetCell(screen.CursorScreenRow(), x - 1).attr;
  session.SavedFg = attr & 15;
  session.SavedBg = attr >> 4;
  screen.Clear();
  console::SetColour(console::kYellow);
  session.StartTimer = clock.ElapsedSeconds();
  errors.Install(core::Handler::Generic);
}

// The window opens, the control files are read and the netmail directory is
// listed, every name before the first message is opened.
void Run::StartSession() {
  errors.SetRoutine(core::Routine::StartSession);
  session.DebugMode = settings.DebugMode;
  session.LinesToCheck = settings.LinesToCheck;
  EndLine();
  EndLine();
  Print(std::string(1, console::kBullet) + " Executing session activity...");
  session.ActivityRow = console::CursorScreenRow();
  session.WindowTitle =
      std::string(" ").append(core::kProgName) + " SESSION ACTIVITY WINDOW  {Esc} to Quit ";
  if (session.DebugMode) session.WindowTitle += " {DEBUGGING MODE ON} ";
  session.SavedScreen = console::OpenSessionWindow(session.WindowTitle);

  config::LoadControlFile("NOFORMAT.CTL", session.MainDir, settings.NoFormatList, ownDirs, log);
  config::LoadControlFile("REMOVE.CTL", session.MainDir, settings.RemoveList, ownDirs, log);

  Bullet(console::kLightBlue);
  const std::string opening = "Opening Netmail Directory: {" + settings.NetmailPath + "}...";
  Print(console::kLightCyan, " " + opening);
  log.QueueReportLine(opening);
  if (settings.WriteToActive) {
    log.QueueReportLine("Routing Processed Mail to: {" + settings.WriteToPath + "}");
  }

  errors.Install(core::Handler::DirScan);
  std::vector<std::string> names;
  // A listing that fails part-way counts the names gathered so far; the
  // sysop hears why some may be missing.
  const bool whole = errors.Guard([&] { dirs.netmail->List("*.MSG", names); });
  if (!whole) Warn(FailureText());
  // Beyond the capacity, the messages the last pass left go first, so that
  // successive passes reach every message.
  PassPlan plan = PlanPass(*dirs.netmail, std::move(names), kMaxMsgFiles, whole && !settings.DryRun,
                           clock.WallTime());
  if (plan.obstacle) QueueInTheWay(*plan.obstacle);
  session.MsgFiles = std::move(plan.order.taken);
  session.MsgIndex = static_cast<int>(session.MsgFiles.size());
}

// Told on every run it stands in the way, in the log and on standard error:
// the passes still reach every message, but no longer in the order of the
// queue.
void Run::QueueInTheWay(const core::DosError& e) {
  const std::string cause = e.Cause().empty() ? std::string(core::ErrText(e.code())) : e.Cause();
  log.QueueReportLine("Pass queue {" + settings.NetmailPath + std::string(kQueueName) +
                      "} NOT usable (" + cause + ")");
  const std::string onDisk = e.Cause().empty() ? e.Detail() : e.Detail() + ": " + e.Cause();
  Warn(onDisk + ": the pass queue cannot be used; each run starts at another message instead");
}

void Run::TakeMailDirectories() {
  if (dirs.held) DirectoryHeld(*dirs.held);
  // What a killed run left: WriteTo deletions to finish, temporaries to go.
  if (settings.DryRun) return;
  errors.Install(core::Handler::Generic);
  store::JournalReport journal;
  errors.Guard([&] {
    journal = store::FinishJournal(*dirs.netmail, dirs.WriteTo());
    dirs.netmail->RemoveTemporaries();
    if (dirs.writeTo) dirs.writeTo->RemoveTemporaries();
  });
  std::vector<std::string> lines;
  JournalLines(journal, lines);
  for (const std::string& line : lines) log.QueueReportLine(line);
}

void Run::DirectoryHeld(const platform::Directory& dir) {
  Bullet(console::kBlinkingLightRed);
  Print(console::kLightCyan,
        " Another copy of " + std::string(core::kProgName) + " is working in this directory!");
  EndLine();
  log.QueueReportLine("Directory {" + dir.Where() +
                      "} held by another copy: Another copy running?");
  Diagnose(dir.Where() + ": another run of zephanor is working in this directory");
  // Like a semaphore found: nothing is touched, exit code 3; but the
  // semaphore is this run's own and goes.
  DeleteOwnSemaphore();
  semaphore.SemaphoreFound = true;
  throw core::EndRequest{};
}

void Run::CountMessages() {
  errors.SetRoutine(core::Routine::CountMessages);
  if (session.MsgIndex < 1) {
    Print(console::kLightRed, "No *.MSG Files!");
    EndLine();
    console::EmptyLine();
    Bullet(console::kLightGreen);
    Print(console::kLightCyan, " No messages found in directory, exiting normally...");
    EndLine();
    log.QueueReportLine("No netmail messages found: Nothing to do...!");
    if (session.DebugMode) DebugPause();
    throw core::EndRequest{};
  }
  Print(core::Bare(session.MsgIndex) + " Message" + (session.MsgIndex > 1 ? "s" : "") +
        " Located!");
  EndLine();
  session.MsgTotal = session.MsgIndex;
  session.MsgIndex = 0;
  log.QueueReportLine("Total messages to process:" + core::Signed(session.MsgTotal));
}

void Run::DebugPause() {
  if (console::DebugPause() == console::PauseAnswer::NonStop) session.DebugMode = false;
  CheckStop();
}

void Run::CheckStop() {
  const std::optional<std::string> stop = platform::StopRequested();
  if (!stop) return;
  session.StopReason = *stop;
  session.RunAborted = true;
  // The halt that follows leaves what the commit cannot do as it was.
  const std::string line = "Run INTERRUPTED by " + *stop + ", stopped between messages...";
  CommitBeforeLog({line}, 0, false);
  log.QueueReportLine(line);
  throw core::HaltRequest{"interrupted by " + *stop};
}

void Run::MessageLoop() {
  errors.SetRoutine(core::Routine::MessageLoop);
  errors.Install(core::Handler::Generic);
  if (settings.WriteToActive) NextMsgNumber = message::FindHighestWriteTo(*dirs.WriteTo(), io);
  errors.Install(core::Handler::DirScan);
  if (session.DebugMode) {
    DebugPause();
    console::ClearWindow();
    console::Locate(1, 1);
    console::SetColour(console::kLightCyan);
  }
  const int total = session.MsgTotal;
  for (session.MsgIndex = 1; session.MsgIndex <= total; ++session.MsgIndex) {
    // A stop request ends the run here, with every message whole.
    CheckStop();
    ScanMessage();
    EndLine();
    platform::FlushOutput();
    if (session.DebugMode) {
      DebugPause();
      console::ClearWindow();
    }
  }
}

void Run::ScanMessage() {
  const std::string& name = session.CurrentMsgFile();
  const int linesToCheck = session.LinesToCheck;
  errors.Install(core::Handler::MessageRead);
  msg = message::JudgeMessage({settings, *dirs.netmail, dirs.WriteTo(), name, linesToCheck,
                               NextMsgNumber, clock.WallTime(), errors.Place()});
  session.LinesToCheck = msg.linesToCheck;
  NextMsgNumber = msg.output.number;
  std::optional<message::Failure> notStaged = StageMessage();
  message::ShowMessage({settings, msg, name, linesToCheck, std::move(notStaged)}, io);
}

void Run::Totals() {
  // The totals count what is on disk.
  CommitMessages();
  errors.SetRoutine(core::Routine::Totals);
  const std::string fmtText =
      session.FormattedCount == 0 ? " None" : core::Signed(session.FormattedCount);
  const std::string procText = core::Signed(session.MsgIndex - 1);
  console::SetColour(console::kLightBlue);
  EndLine();
  Bullet(console::kLightBlue);
  Print(console::kLightCyan, " Total Messages Formatted:" + fmtText + " of" + procText);
  EndLine();
  log.QueueReportLine("Total messages formatted:" + fmtText + " of" + procText);
  if (session.DebugMode) DebugPause();
}

bool Run::RunSections(const std::string& tail) {
  StartUp();
  errors.SetRoutine(core::Routine::HelpAndVersion);
  if (CheckHelpAndVersion(tail)) return false;
  errors.SetRoutine(core::Routine::SessionLog);
  StartSessionLog();
  errors.SetRoutine(core::Routine::CommandLine);
  CheckCommandLine();
  errors.SetRoutine(core::Routine::MainDirectory);
  FindMainDirectory();
  config::LoadConfiguration(settings, session.CmdLine, session.MainDir, ownDirs, io);  // 6 to 11
  CheckSemaphore();
  config::ApplyOverrides(settings, session.CmdLine, errors);  // 12
  config::CheckWorkPaths(settings, errors, dirs);             // 13, 14
  TakeMailDirectories();
  config::PrepareLogSize(settings, io);       // 15
  config::ShowSettingsSummary(settings, io);  // 16, 17
  CheckStop();
  StartSession();
  CountMessages();
  MessageLoop();
  Totals();
  return true;
}

void Run::TakeLongOptions(const LongOptions& options) {
  settings.CfgOption = options.cfgPath;
  settings.NetmailOption = options.netmailPath;
  settings.WriteToOption = options.writeToPath;
  for (const std::string& path : options.asWritten) session.SysopText += path + "\n";
  for (const std::string& word : options.given) {
    session.LongShown += (session.LongShown.empty() ? "" : " ") + word;
  }
  if (options.dryRun) {
    settings.DryRun = true;
    log.SetDryRun(true);
  }
}

int Run::Execute(const std::string& commandTail) {
  // Each pass carries out the step the one before asked for: an end or a
  // halt request, or a failure that no part caught on the spot (it belongs
  // to the handler in force, which cannot let the run go on here).
  enum class Step { Sections, End, Halt, Trap } step = Step::Sections;
  int pendingCode = 0;
  for (;;) {
    try {
      switch (step) {
        case Step::Sections:
          if (!RunSections(commandTail)) return 0;
          return EndRun();
        case Step::End:
          return EndRun();
        case Step::Halt:
          return Halt();
        case Step::Trap:
          errors.Trap(pendingCode);
          return Halt();
      }
    } catch (const core::EndRequest&) {
      step = Step::End;
    } catch (const core::HaltRequest& halt) {
      if (!halt.why.empty()) Diagnose(halt.why);
      step = Step::Halt;
    } catch (const core::UntrappedError& e) {
      untrapped_ = core::ErrorLine(e.code);
      return 2;
    } catch (const core::DosError& e) {
      if (step != Step::Sections) {
        untrapped_ = core::ErrorLine(e.code());
        return 2;
      }
      pendingCode = e.code();
      step = Step::Trap;
    } catch (const std::bad_alloc&) {
      if (step != Step::Sections) throw;
      pendingCode = core::dos::kOutOfMemory;
      step = Step::Trap;
    }
  }
}

}  // namespace zephanor::driver
