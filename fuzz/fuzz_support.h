#pragma once
// Shared by the fuzz targets: one scratch directory per process, made the
// current directory; a fresh run (its records and the screen it draws) for
// every input; and the run's own way out when a step asks for the end or the
// halt.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/failure.h"
#include "core/run_requests.h"
#include "dosfs/directory.h"
#include "driver/run.h"
#include "platform/clock.h"
#include "screen/drawn_screen.h"
#include "test_support.h"

namespace zephanor::fuzz {

// The process's scratch directory; created on first use, removed at exit.
inline const testing::ScratchDir& Scratch() {
  static const testing::ScratchDir dir;
  return dir;
}

// Empties the scratch directory, so that no input sees what an earlier one
// left. The records and the screen are those of the run each input makes
// afresh.
inline void FreshState() {
  const auto& dir = Scratch();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path(), ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
}

// The system's clock, but with a wall time long before any file an input
// writes: no message looks still in writing, so the whole body runs on
// every input, terminated or not.
class LongAgoClock final : public platform::Clock {
 public:
  double ElapsedSeconds() const override { return platform::SystemClock().ElapsedSeconds(); }
  std::string DateText() const override { return platform::SystemClock().DateText(); }
  std::string TimeText() const override { return platform::SystemClock().TimeText(); }
  std::int64_t WallTime() const override { return 0; }
};

// The clock a fuzzed run is made with.
inline const platform::Clock& LongAgo() {
  static const LongAgoClock clock;
  return clock;
}

// Makes the named file the one message listed and the one being worked on,
// with the scan window taken from the settings and the mail directories of
// the settings opened, as the session start does. The run's clock is
// LongAgo().
inline void WorkOn(driver::Run& run, const std::string& name) {
  driver::RunRecords rec(run);
  driver::Session& s = rec.session;
  s.MsgFiles = {name};
  s.MsgIndex = 1;
  s.LinesToCheck = static_cast<int>(rec.settings.LinesToCheck.Value());
  rec.dirs.netmail = dosfs::OpenDirectory(rec.settings.NetmailPath);
  if (rec.settings.WriteTo.Active())
    rec.dirs.writeTo = dosfs::OpenDirectory(rec.settings.WriteTo.Path());
}

// Runs one step of the program; a failure handed up, a request for the halt
// or the normal end is
// an ordinary outcome of hostile input and is carried out as the run does
// (the way out may ask for the halt in turn, when the log cannot be
// written). Anything else escapes and is a finding.
template <typename Step>
void Outcome(driver::Run& run, Step&& step) {
  enum class Next { Work, Failed, End, Halt } next = Next::Work;
  std::optional<core::Failure> failed;
  for (;;) {
    try {
      switch (next) {
        case Next::Work:
          step();
          return;
        case Next::Failed:
          // A failure that came up to the run goes to its place's handler.
          driver::RunRecords(run).handlers.Handle(*failed);
          driver::RunRecords(run).end.Halt();
          return;
        case Next::End:
          driver::RunRecords(run).end.EndRun();
          return;
        case Next::Halt:
          driver::RunRecords(run).end.Halt();
          return;
      }
    } catch (const core::Failure& f) {
      failed = f;
      next = Next::Failed;
    } catch (const core::EndRequest&) {
      next = Next::End;
    } catch (const core::HaltRequest&) {
      next = Next::Halt;
    }
  }
}

inline std::string Bytes(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace zephanor::fuzz
