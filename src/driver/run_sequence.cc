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
#include "console/session_window.h"
#include "core/dos_error.h"
#include "core/error_text.h"
#include "core/number_text.h"
#include "core/program.h"
#include "core/routines.h"
#include "core/run_requests.h"
#include "driver/pass_order.h"
#include "driver/run.h"
#include "message/numbering.h"
#include "message/presenter.h"
#include "platform/console_io.h"
#include "platform/dosfs.h"

namespace zephanor::driver {

void Run::StartUp() {
  errors.SetRoutine(core::Routine::StartUp);
  port.StartRun();
  port.SetColour(screen::kYellow);
  session.StartTimer = clock.ElapsedSeconds();
  errors.Install(core::Handler::Generic);
}

// The window opens, the control files are read and the netmail directory is
// listed, every name before the first message is opened.
void Run::StartSession() {
  errors.SetRoutine(core::Routine::StartSession);
  session.DebugMode = settings.DebugMode;
  session.LinesToCheck = settings.LinesToCheck;
  port.EndLine();
  port.EndLine();
  port.Print(std::string(1, screen::kBullet) + " Executing session activity...");
  session.WindowTitle =
      " " + std::string(core::kProgName) + " SESSION ACTIVITY WINDOW  {Esc} to Quit ";
  if (session.DebugMode) session.WindowTitle += " {DEBUGGING MODE ON} ";
  port.OpenSessionWindow(session.WindowTitle);

  config::LoadControlFile("NOFORMAT.CTL", session.MainDir, settings.NoFormatList, ownDirs, port,
                          log);
  config::LoadControlFile("REMOVE.CTL", session.MainDir, settings.RemoveList, ownDirs, port, log);
  LogPoint();

  port.Bullet(screen::kLightBlue);
  const std::string opening = "Opening Netmail Directory: {" + settings.NetmailPath + "}...";
  port.Print(screen::kLightCyan, " " + opening);
  Log(opening, console::LogKind::Session, settings.NetmailPath);
  if (settings.WriteToActive) {
    Log("Routing Processed Mail to: {" + settings.WriteToPath + "}", console::LogKind::Session,
        settings.WriteToPath);
  }

  errors.Install(core::Handler::DirScan);
  std::vector<std::string> names;
  // A listing that fails part-way counts the names gathered so far; the
  // sysop hears why some may be missing.
  const bool whole = errors.Guard([&] { dirs.netmail->List("*.MSG", names); });
  if (!whole) Warn(FailureText());
  // Beyond the capacity, the messages the last pass left go first, so that
  // successive passes reach every message.
  PassOrder order = OrderForPass(std::move(names), ReadQueue(*dirs.netmail), kMaxMsgFiles);
  if (whole && !settings.DryRun) KeepQueue(*dirs.netmail, order.left);
  session.MsgFiles = std::move(order.taken);
  session.MsgIndex = static_cast<int>(session.MsgFiles.size());
}

void Run::TakeMailDirectories() {
  if (dirs.held) DirectoryHeld(*dirs.held);
  // What a killed run left: WriteTo deletions to finish, temporaries to go.
  if (settings.DryRun) return;
  errors.Install(core::Handler::Generic);
  errors.Guard([&] {
    store::FinishJournal(*dirs.netmail, dirs.WriteTo());
    dirs.netmail->RemoveTemporaries();
    if (dirs.writeTo) dirs.writeTo->RemoveTemporaries();
  });
}

void Run::DirectoryHeld(const platform::Directory& dir) {
  port.Bullet(screen::kBlinkingLightRed);
  port.Print(screen::kLightCyan,
             " Another copy of " + std::string(core::kProgName) + " is working in this directory!");
  port.EndLine();
  Log("Directory {" + dir.Where() + "} held by another copy: Another copy running?",
      console::LogKind::SessionError);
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
    port.Print(screen::kLightRed, "No *.MSG Files!");
    port.EndLine();
    port.EmptyLine();
    port.Bullet(screen::kLightGreen);
    port.Print(screen::kLightCyan, " No messages found in directory, exiting normally...");
    port.EndLine();
    Log("No netmail messages found: Nothing to do...!");
    if (session.DebugMode) DebugPause();
    throw core::EndRequest{};
  }
  port.Print(core::Bare(session.MsgIndex) + " Message" + (session.MsgIndex > 1 ? "s" : "") +
             " Located!");
  port.EndLine();
  session.MsgTotal = session.MsgIndex;
  session.MsgIndex = 0;
  Log("Total messages to process:" + core::Signed(session.MsgTotal));
}

void Run::DebugPause() {
  if (console::DebugPause(port) == console::PauseAnswer::NonStop) session.DebugMode = false;
  CheckStop();
}

void Run::CheckStop() {
  const std::optional<std::string> stop = platform::StopRequested();
  if (!stop) return;
  session.StopReason = *stop;
  session.RunAborted = true;
  // The halt that follows leaves what the commit cannot do as it was.
  log.QueueReportLine("Run INTERRUPTED by " + *stop + ", stopped between messages...",
                      console::LogKind::Halt);
  LogPoint(false);
  throw core::HaltRequest{"interrupted by " + *stop};
}

void Run::MessageLoop() {
  errors.SetRoutine(core::Routine::MessageLoop);
  errors.Install(core::Handler::Generic);
  if (settings.WriteToActive) {
    NextMsgNumber = message::FindHighestWriteTo(*dirs.WriteTo(), io);
    LogPoint();
  }
  errors.Install(core::Handler::DirScan);
  if (session.DebugMode) {
    DebugPause();
    port.ClearWindow();
    port.SetColour(screen::kLightCyan);
  }
  const int total = session.MsgTotal;
  for (session.MsgIndex = 1; session.MsgIndex <= total; ++session.MsgIndex) {
    // A stop request ends the run here, with every message whole.
    CheckStop();
    ScanMessage();
    port.EndLine();
    port.Flush();
    if (session.DebugMode) {
      DebugPause();
      port.ClearWindow();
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
  const std::optional<message::Failure> notStaged = StageMessage();
  const message::MessageShown shown{settings, msg, name, linesToCheck};
  message::ShowBlock(shown, io);
  LogPoint();
  // A failure of the judgement or of the staging is handled behind the
  // block, where the judgement left the error model; the message-read
  // handler lets the run go on: the message is skipped.
  errors.MoveTo(msg.place);
  if (msg.failure) {
    errors.Trap(*msg.failure);
  } else if (notStaged) {
    errors.Install(notStaged->handler);
    errors.Trap(notStaged->error);
  }
  message::ShowOutcome(shown, io);
  LogPoint();
  message::ShowOutputName(shown, port);
}

void Run::Totals() {
  // The totals count what is on disk.
  CommitMessages();
  errors.SetRoutine(core::Routine::Totals);
  const std::string fmtText =
      session.FormattedCount == 0 ? " None" : core::Signed(session.FormattedCount);
  const std::string procText = core::Signed(session.MsgIndex - 1);
  port.SetColour(screen::kLightBlue);
  port.EndLine();
  port.Bullet(screen::kLightBlue);
  port.Print(screen::kLightCyan, " Total Messages Formatted:" + fmtText + " of" + procText);
  port.EndLine();
  Log("Total messages formatted:" + fmtText + " of" + procText, console::LogKind::Totals);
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
  config::LoadConfiguration(settings, session.CmdLine, session.MainDir, ownDirs, io,
                            logFile);  // 6 to 11
  LogPoint();
  CheckSemaphore();
  config::ApplyOverrides(settings, session.CmdLine, port, errors);  // 12
  config::CheckWorkPaths(settings, errors, dirs);                   // 13, 14
  TakeMailDirectories();
  config::PrepareLogSize(settings, io, logFile);       // 15
  config::ShowSettingsSummary(settings, io, logFile);  // 16, 17
  LogPoint();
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
  if (options.dryRun) {
    settings.DryRun = true;
    logFile.SetDryRun(true);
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
