#include "driver/error_model.h"

#include <gtest/gtest.h>

#include "console/report_log.h"

namespace zephanor::driver {
namespace {

using core::Handler;
using core::Routine;

// A line offered to the log queue, logging on or off, is a call of the
// report routine: the run stands there until it enters another.
TEST(ErrorModelTest, TheRoutineNumberFollowsTheReportRoutine) {
  console::LogQueue log;
  ErrorModel errors(log);
  errors.SetRoutine(Routine::NetmailPath);
  EXPECT_EQ(errors.RoutineNumber(), 13);
  log.QueueReportLine("logging is off");
  EXPECT_EQ(errors.RoutineNumber(), 30);
  EXPECT_EQ(errors.Place().routine, Routine::QueueReportLine);
  errors.SetRoutine(Routine::WriteLogQueue);
  EXPECT_EQ(errors.RoutineNumber(), 31);
}

TEST(ErrorModelTest, AFailureRecordsItsPlaceAndCodeAsItsHandlerKeepsThem) {
  struct Case {
    const char* name;
    core::Failure failure;
    int errNum;      // after an earlier error 53
    int errRoutine;  // after it in routine 7
  } cases[] = {
      {"a failure",
       {core::DosError(76, "/x", "gone"), {Routine::NetmailPath, Handler::NetmailDir}},
       76,
       13},
      {"a listing keeps the code before",
       {core::DosError(57), {Routine::QueueReportLine, Handler::DirScan}},
       53,
       30},
      {"the log file keeps the code before",
       {core::DosError(61), {Routine::WriteLogQueue, Handler::LogFile}},
       53,
       31},
      {"a refusal records nothing",
       {core::DosError(0), {Routine::ConfigCheck, Handler::ConfigReading}, false},
       53,
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console::LogQueue log;
    ErrorModel errors(log);
    errors.Record({core::DosError(53), {Routine::ConfigSwitch, Handler::ConfigFirst}});
    errors.Record(c.failure);
    EXPECT_EQ(errors.State().ErrNum, c.errNum);
    EXPECT_EQ(errors.State().ErrRoutine, c.errRoutine);
    // Its place is in force.
    EXPECT_EQ(errors.Place().routine, c.failure.place.routine);
    EXPECT_EQ(errors.State().Installed, c.failure.place.handler);
    EXPECT_EQ(errors.FailedCode(), c.failure.coded ? c.failure.error.code() : 53);
  }
}

}  // namespace
}  // namespace zephanor::driver
