#include "console/system_log.h"

#include <gtest/gtest.h>

#include <string>

namespace zephanor::console {
namespace {

// The system log gets an entry as one line of any length, with the host's
// paths where the entry has them, and no byte that could end or forge a line.
TEST(SystemLogTest, AnEntryIsSentWholeWithHostPathsAndNoControlByte) {
  const std::string longName(120, 'n');
  struct Case {
    const char* name;
    LogEntry entry;
    std::string line;
  } cases[] = {
      {"longer than the log file's 79 columns",
       {LogKind::Message, "{1.msg}: {To:" + longName + "} (Skipped)", "14:02:31"},
       "{1.msg}: {To:" + longName + "} (Skipped)"},
      {"control bytes",
       {LogKind::Message, "{2.msg}: {To:A\r\nB\x1B\x7F}", "14:02:31"},
       "{2.msg}: {To:A^M^JB^[^?}"},
      {"a host path",
       {LogKind::Session, "Loaded configuration file: C:\\FIDO\\QORM.CFG", "14:02:31", 3,
        "Loaded configuration file: /srv/fido/qorm.cfg"},
       "Loaded configuration file: /srv/fido/qorm.cfg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemLogLine(c.entry), c.line) << c.name;
  }
}

TEST(SystemLogTest, OnlyTheUsualFacilitiesAreNamed) {
  EXPECT_EQ(FacilityNamed("mail"), platform::LogFacility::Mail);
  EXPECT_EQ(FacilityNamed("daemon"), platform::LogFacility::Daemon);
  EXPECT_EQ(FacilityNamed("local0"), platform::LogFacility::Local0);
  EXPECT_EQ(FacilityNamed("local7"), platform::LogFacility::Local7);
  for (const char* name : {"", "MAIL", "kern", "auth", "local8", "mail "}) {
    EXPECT_FALSE(FacilityNamed(name)) << name;
  }
}

}  // namespace
}  // namespace zephanor::console
