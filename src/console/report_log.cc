#include "console/report_log.h"

#include "console/print.h"
#include "driver/error_model.h"
#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"

namespace zephanor::console {

LogState logState;

namespace {

constexpr std::size_t kEntryLength = 79;
constexpr std::size_t kPrefixLength = 10;
// The kept text carries on from this position in the continuation entry.
constexpr std::size_t kContinueFrom = 69;
constexpr int kQueueFull = 500;

void Store(int position, std::string entry) {
  auto& queue = logState.LogQueue;
  if (static_cast<std::size_t>(position) >= queue.size()) queue.resize(position + 1);
  queue[position] = std::move(entry);
}

}  // namespace

bool LogFileKept() { return logState.LogFileName != "(Deactivated)"; }

void QueueReportLine() {
  driver::SetRoutine(30);
  if (!logState.LoggingOn) return;
  const int n = ++logState.LogQueueCount;
  const std::string text = logState.ReportLine;
  // The run's first line is the separator, which stands without a time.
  const std::string prefix =
      (!logState.LogQueueDumped && n == 1) ? std::string() : platform::TimeText() + "  ";
  const std::string line = prefix + text;
  Store(n, line.substr(0, kEntryLength));
  if (line.size() > kEntryLength && n > 2) {
    const int next = ++logState.LogQueueCount;
    Store(next, line.substr(0, kPrefixLength) + text.substr(kContinueFrom));
  }
  logState.ReportLine.clear();

  if (logState.LogQueueCount >= kQueueFull) {
    logState.LogQueueDumped = true;
    SetColour(kLightBlue);
    EndLine();
    Bullet(kLightBlue);
    Print(kLightCyan, " Dumping LOG QUE, hang on sec...");
    EndLine();
    WriteLogQueue();
  }
}

void QueueReportLine(const std::string& text) {
  logState.ReportLine = text;
  QueueReportLine();
}

void WriteLogQueue() {
  driver::SetRoutine(31);
  if (!logState.LoggingOn || logState.LogQueueCount == 0) return;
  if (!LogFileKept()) {
    logState.LogQueueCount = 0;
    return;
  }
  EndLine();
  Bullet(kLightBlue);
  Print(kLightCyan, " Writing LOG QUE for this session...");

  std::string batch;
  for (int i = 1; i <= logState.LogQueueCount; ++i) {
    const std::string& entry = logState.LogQueue[i];
    if (entry.empty()) continue;
    batch += entry;
    batch += "\r\n";
  }
  // The log-file handler covers only this write; restoring the one in force
  // keeps a later failure (a message that cannot be read, say) from being
  // taken for a log-file failure.
  const driver::Handler previous = driver::errorState.Installed;
  driver::InstallHandler(driver::Handler::LogFile);
  try {
    platform::AppendFile(logState.LogFileName, batch);
  } catch (const platform::DosError& e) {
    driver::Trap(e.code());
  }
  driver::InstallHandler(previous);

  Print(kLightCyan, "Done!");
  EndLine();
  logState.LogQueueCount = 0;
}

void PurgeLogFile() {
  if (!logState.LoggingOn || !LogFileKept()) return;
  driver::InstallHandler(driver::Handler::Generic);
  std::int64_t length = 0;
  try {
    length = platform::AppendLength(logState.LogFileName);
    if (length <= logState.LogSizeBytes || length == 0) return;
    platform::DeleteFile(logState.LogFileName);
  } catch (const platform::DosError& e) {
    driver::Trap(e.code());
  }
  Bullet(kLightBlue);
  Print(kLightCyan, " Purging");
  PrintNumber(length);
  Print("byte log file (Exceeded limit)...");
  EndLine();
  EmptyLine();
  QueueReportLine("LOG BYTE COUNT EXCEEDED, LOG RESTARTED!");
}

}  // namespace zephanor::console
