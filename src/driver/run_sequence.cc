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
#include "dosfs/dosfs.h"
#include "driver/pass_order.h"
#include "driver/run.h"
#include "message/numbering.h"
#include "message/presenter.h"
#include "platform/console_io.h"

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
  session.LinesToCheck = static_cast<int>(settings.LinesToCheck.Value());
  port.EndLine();
  port.EndLine();
  port.Print(std::string(1, screen::kBullet) + " Executing session activity...");
  std::string title =
      std::string(" ").append(core::kProgName) + " SESSION ACTIVITY WINDOW  {Esc} to Quit ";
  if (session.DebugMode) title += " {DEBUGGING MODE ON} ";
  port.OpenSessionWindow(title);

  config::LoadControlFile("NOFORMAT.CTL", session.MainDir, settings.NoFormatList, ownDirs, port,
                          log);
  config::LoadControlFile("REMOVE.CTL", session.MainDir, settings.RemoveList, ownDirs, port, log);
  runLog.LogPoint();

  port.Bullet(screen::kLightBlue);
  const std::string opening = "Opening Netmail Directory: {" + settings.NetmailPath + "}...";
  port.Print(screen::kLightCyan, " " + opening);
  runLog.Log(opening, console::LogKind::Session, settings.NetmailPath);
  if (settings.WriteTo.Active()) {
    runLog.Log("Routing Processed Mail to: {" + settings.WriteTo.Path() + "}",
               console::LogKind::Session, settings.WriteTo.Path());
  }

  errors.Install(core::Handler::DirScan);
  std::vector<std::string> names;
  // A listing that fails part-way counts the names gathered so far; the
  // sysop hears why some may be missing.
  const bool whole = Attempt([&] { dirs.netmail->List("*.MSG", names); });
  if (!whole) diagnostics.Warn(diagnostics.FailureText(errors));
  // Beyond the capacity, the messages the last pass left go first, so that
  // successive passes reach every message.
  PassPlan plan = PlanPass(*dirs.netmail, std::move(names), kMaxMsgFiles, whole && !settings.DryRun,
                           clock.WallTime());
  if (plan.obstacle) QueueInTheWay(*plan.obstacle);
  session.MsgFiles = std::move(plan.order.taken);
}

// Told on every run it stands in the way, in the log and on standard error:
// the passes still reach every message, but no longer in the order of the
// queue.
void Run::QueueInTheWay(const core::DosError& e) {
  const std::string cause = e.Cause().empty() ? std::string(core::ErrText(e.code())) : e.Cause();
  const std::string queue = settings.NetmailPath + std::string(kQueueName);
  runLog.Log("Pass queue {" + queue + "} NOT usable (" + cause + ")",
             console::LogKind::SessionError, queue);
  const std::string onDisk = e.Cause().empty() ? e.Detail() : e.Detail() + ": " + e.Cause();
  diagnostics.Warn(onDisk +
                   ": the pass queue cannot be used; each run starts at another message instead");
}

void Run::CheckSemaphore() {
  const std::string name = std::string(core::kProgName) + ".SEM";
  std::string prefix;
  if (session.MainDir.empty()) {
    semaphore.SemFile = name;
    prefix = platform::CurrentDirectory();
    if (prefix.empty() || prefix.back() != '\\') prefix += '\\';
  } else {
    semaphore.SemFile = session.MainDir + "\\" + name;
  }
  errors.Install(core::Handler::Generic);
  dosfs::ClaimResult claim;
  // A dry run only looks: another run's semaphore stops it all the same.
  Attempt([&] {
    // Through the configuration's directory when it is this one: no listing of its own.
    const dosfs::RunDirectories::File file = ownDirs.Place(semaphore.SemFile);
    claim =
        file.directory.Claim(file.name, SemaphoreText(semaphore.SemFile, clock), !settings.DryRun);
  });
  if (claim.claim == platform::Claim::Taken) {
    semaphore.held = std::move(claim.held);
    semaphore.SemaphoreOwned = semaphore.held != nullptr;
    return;
  }
  const std::string shownPath = prefix + semaphore.SemFile;
  port.Bullet(screen::kBlinkingLightRed);
  port.Print(screen::kLightCyan, " Another copy of " + std::string(core::kProgName) +
                                     " may be running: Semaphore file detected!");
  port.EndLine();
  port.Bullet(screen::kLightRed);
  port.Print(screen::kLightCyan, " Please delete {" + shownPath + "} to allow a session run...");
  port.EndLine();
  runLog.Log("Semaphore {" + shownPath + "} found: Another copy running?",
             console::LogKind::SessionError, shownPath);
  runLog.Log("Delete the semaphore file manually in the event of error...",
             console::LogKind::SessionError);
  semaphore.SemaphoreFound = true;
  diagnostics.Diagnose(FoundText(claim, diagnostics.OnDisk(semaphore.SemFile)));
  throw core::EndRequest{};
}

void Run::TakeMailDirectories() {
  if (dirs.held) DirectoryHeld(*dirs.held);
  // What a killed run left: WriteTo deletions to finish, temporaries to go.
  if (settings.DryRun) return;
  errors.Install(core::Handler::Generic);
  store::JournalReport journal;
  Attempt([&] {
    journal = store::FinishJournal(*dirs.netmail, dirs.WriteTo());
    dirs.netmail->RemoveTemporaries();
    if (dirs.writeTo) dirs.writeTo->RemoveTemporaries();
  });
  for (const LogLine& line : JournalLines(journal, settings.NetmailPath, diagnostics)) {
    runLog.Log(line.text, line.kind);
  }
}

void Run::DirectoryHeld(const dosfs::Directory& dir) {
  port.Bullet(screen::kBlinkingLightRed);
  port.Print(screen::kLightCyan,
             " Another copy of " + std::string(core::kProgName) + " is working in this directory!");
  port.EndLine();
  runLog.Log("Directory {" + dir.Where() + "} held by another copy: Another copy running?",
             console::LogKind::SessionError);
  diagnostics.Diagnose(dir.Where() + ": another run of zephanor is working in this directory");
  // Like a semaphore found: nothing is touched, exit code 3; but the
  // semaphore is this run's own and goes.
  DeleteOwnSemaphore(semaphore, runLog, diagnostics);
  semaphore.SemaphoreFound = true;
  throw core::EndRequest{};
}

void Run::CountMessages() {
  errors.SetRoutine(core::Routine::CountMessages);
  const int total = static_cast<int>(session.MsgFiles.size());
  if (total < 1) {
    port.Print(screen::kLightRed, "No *.MSG Files!");
    port.EndLine();
    port.EmptyLine();
    port.Bullet(screen::kLightGreen);
    port.Print(screen::kLightCyan, " No messages found in directory, exiting normally...");
    port.EndLine();
    runLog.Log("No netmail messages found: Nothing to do...!");
    if (session.DebugMode) DebugPause();
    throw core::EndRequest{};
  }
  port.Print(core::Bare(total) + " Message" + (total > 1 ? "s" : "") + " Located!");
  port.EndLine();
  session.MsgIndex = 0;
  runLog.Log("Total messages to process:" + core::Signed(total));
}

void Run::DebugPause() {
  if (console::DebugPause(port) == console::PauseAnswer::NonStop) session.DebugMode = false;
  CheckStop(session, runLog);
}

void Run::MessageLoop() {
  errors.SetRoutine(core::Routine::MessageLoop);
  errors.Install(core::Handler::Generic);
  if (settings.WriteTo.Active()) {
    NextMsgNumber = message::FindHighestWriteTo(*dirs.WriteTo(), io);
    runLog.LogPoint();
  }
  errors.Install(core::Handler::DirScan);
  if (session.DebugMode) {
    DebugPause();
    port.ClearWindow();
    port.SetColour(screen::kLightCyan);
  }
  const int total = static_cast<int>(session.MsgFiles.size());
  for (session.MsgIndex = 1; session.MsgIndex <= total; ++session.MsgIndex) {
    // A stop request ends the run here, with every message whole.
    CheckStop(session, runLog);
    messages.ScanMessage();
    port.EndLine();
    port.FlushWhenDue();
    if (session.DebugMode) {
      DebugPause();
      port.ClearWindow();
    }
  }
}

void Run::Totals() {
  // The totals count what is on disk.
  runLog.CommitMessages();
  errors.SetRoutine(core::Routine::Totals);
  const std::string fmtText =
      session.FormattedCount == 0 ? " None" : core::Signed(session.FormattedCount);
  const std::string procText = core::Signed(session.MsgIndex - 1);
  port.SetColour(screen::kLightBlue);
  port.EndLine();
  port.Bullet(screen::kLightBlue);
  port.Print(screen::kLightCyan, " Total Messages Formatted:" + fmtText + " of" + procText);
  port.EndLine();
  runLog.Log("Total messages formatted:" + fmtText + " of" + procText, console::LogKind::Totals);
  if (session.DebugMode) DebugPause();
}

bool Run::RunSections(const std::string& tail) {
  StartUp();
  errors.SetRoutine(core::Routine::HelpAndVersion);
  if (commandLine.CheckHelpAndVersion(tail)) return false;
  errors.SetRoutine(core::Routine::SessionLog);
  commandLine.StartSessionLog();
  errors.SetRoutine(core::Routine::CommandLine);
  commandLine.CheckCommandLine();
  errors.SetRoutine(core::Routine::MainDirectory);
  commandLine.FindMainDirectory();
  LoadConfiguration();
  CheckSemaphore();
  errors.SetRoutine(core::Routine::Overrides);
  config::ApplyOverrides(settings, session.CmdLine, port);
  errors.SetRoutine(core::Routine::NetmailPath);
  config::CheckWorkPaths(settings, dirs, ownDirs);
  if (!dirs.held) errors.SetRoutine(core::Routine::WriteToPath);
  TakeMailDirectories();
  errors.SetRoutine(core::Routine::LogSize);
  config::PrepareLogSize(settings, io, logFile);
  runLog.LogPoint();
  errors.MoveTo({core::Routine::SettingsSummary, core::Handler::Generic});
  config::ShowSettingsSummary(settings, io, logFile);
  runLog.LogPoint();
  CheckStop(session, runLog);
  StartSession();
  CountMessages();
  MessageLoop();
  Totals();
  return true;
}

// Where the first place fails, its handler shows it and the second place is
// tried; a file that cannot be read there, or is refused, halts the run.
void Run::LoadConfiguration() {
  errors.SetRoutine(core::Routine::ConfigPath);
  config::ChooseConfiguration(settings, session.CmdLine, port);
  errors.SetRoutine(core::Routine::ConfigSwitch);
  config::ConfigFile file =
      config::ReadConfigurationFile(settings, ownDirs, config::ConfigPlace::First);
  if (file.failure) {
    handlers.Handle(*file.failure);
    errors.SetRoutine(core::Routine::ConfigSecondPlace);
    config::ChooseSecondPlace(settings, session.MainDir, port);
    file = config::ReadConfigurationFile(settings, ownDirs, config::ConfigPlace::Second);
    if (file.failure) handlers.Handle(*file.failure);
  }
  errors.MoveTo({core::Routine::ConfigRead, core::Handler::ConfigReading});
  config::ReadConfiguration(settings, file, io, logFile);
  errors.SetRoutine(core::Routine::ConfigCheck);
  config::TakeLogLevel(settings, log);
  runLog.LogPoint();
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
    logFile.SetDryRun(true);
  }
}

core::ExitCode Run::Execute(const std::string& commandTail) {
  // Each pass carries out the step the one before asked for: an end or a
  // halt request, or a failure that came up here (it belongs to the handler
  // of its place, which cannot let the run go on here). A failure comes up
  // from any step: the log that cannot be written at the end or the halt
  // halts the run once more, with logging off.
  enum class Step { Sections, End, Halt, Failed } step = Step::Sections;
  std::optional<core::Failure> failed;
  for (;;) {
    try {
      switch (step) {
        case Step::Sections:
          if (!RunSections(commandTail)) return core::ExitCode::Clean;
          return end.EndRun();
        case Step::End:
          return end.EndRun();
        case Step::Halt:
          return end.Halt();
        case Step::Failed:
          handlers.Handle(*failed);
          return end.Halt();
      }
    } catch (const core::EndRequest&) {
      step = Step::End;
    } catch (const core::HaltRequest& halt) {
      if (!halt.why.empty()) diagnostics.Diagnose(halt.why);
      step = Step::Halt;
    } catch (const core::UntrappedError& e) {
      untrapped_ = core::ErrorLine(e.code);
      return core::ExitCode::Halted;
    } catch (const core::Failure& f) {
      failed = f;
      step = Step::Failed;
    } catch (const core::DosError& e) {
      if (step != Step::Sections) {
        untrapped_ = core::ErrorLine(e.code());
        return core::ExitCode::Halted;
      }
      // Where the run stood, by its code alone.
      failed = core::Failure{core::DosError(e.code()), errors.Place()};
      step = Step::Failed;
    } catch (const std::bad_alloc&) {
      if (step != Step::Sections) throw;
      failed = core::Failure{core::DosError(core::dos::kOutOfMemory), errors.Place()};
      step = Step::Failed;
    }
  }
}

}  // namespace zephanor::driver
