// What the Windows build must never do with a path or a message, run under
// wine (tests/run-windows): open a device, or write a read-only message. The
// read-only test also runs on Linux, where a message's mode does not keep it
// from being formatted.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace zephanor::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const std::vector<std::string> kSettings = {"CHECKFOR REPLY-TO:", "ORIGIN 2:250/1", "LOGLEVEL 1"};

// wine's COM5 pointed at a plain file for the test's length, watched for any
// open, read or write.
class WatchedCom5 {
 public:
  explicit WatchedCom5(const std::string& probe) : link_(fs::path(Prefix()) / "dosdevices/com5") {
    std::error_code ec;
    if (fs::is_symlink(link_, ec)) old_ = fs::read_symlink(link_, ec);
    fs::remove(link_, ec);
    fs::create_symlink(probe, link_);
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0 || inotify_add_watch(fd_, probe.c_str(), IN_OPEN | IN_ACCESS | IN_MODIFY) < 0) {
      ADD_FAILURE() << "no watch on " << probe;
    }
  }
  ~WatchedCom5() {
    if (fd_ >= 0) close(fd_);
    std::error_code ec;
    fs::remove(link_, ec);
    if (!old_.empty()) fs::create_symlink(old_, link_, ec);
  }
  WatchedCom5(const WatchedCom5&) = delete;
  WatchedCom5& operator=(const WatchedCom5&) = delete;

  // True when anything opened the device since the last call.
  bool Reached() const {
    char events[4096];
    bool any = false;
    while (read(fd_, events, sizeof events) > 0) any = true;
    return any;
  }

 private:
  static std::string Prefix() {
    const char* prefix = std::getenv("WINEPREFIX");
    return prefix != nullptr ? prefix : std::string(std::getenv("HOME")) + "/.wine";
  }
  fs::path link_;
  fs::path old_;
  int fd_ = -1;
};

// A device name in each kind of path the program opens: the netmail and
// WriteTo directories (from the configuration and from the switches), the log
// directory, the main directory (semaphore) and the configuration file. Each
// is refused before an open reaches the device, and standard error names it.
TEST(WindowsTest, ADeviceNameInAnyPathIsRefusedBeforeAnyOpen) {
  if (!UnderWine()) GTEST_SKIP() << "device names are ordinary names on Linux";
  Scratch s;
  s.Write("probe", "modem");
  WatchedCom5 com5(s.File("probe"));
  const struct {
    const char* what;
    std::vector<std::string> cfg;
    std::vector<std::string> args;
    std::string mainDir;
    int exitCode;
    std::string error;
  } cases[] = {
      {"netmail",
       {"OUTBOUND NETMAIL\\COM5"},
       {},
       ".",
       2,
       "NETMAIL\\COM5: the netmail directory cannot be written: COM5 is a device"},
      {"netmail, trailing backslash",
       {"OUTBOUND NETMAIL\\com5\\"},
       {},
       ".",
       2,
       "NETMAIL\\COM5: the netmail directory cannot be written: COM5 is a device"},
      {"/N=",
       {"OUTBOUND NETMAIL"},
       {"/N=COM5"},
       ".",
       2,
       "COM5: the netmail directory cannot be written: COM5 is a device"},
      {"/W=",
       {"OUTBOUND NETMAIL"},
       {"/W=OUT\\COM5"},
       ".",
       2,
       "OUT\\COM5: the WriteTo directory cannot be written: COM5 is a device"},
      {"WRITETO, extension",
       {"OUTBOUND NETMAIL", "WRITETO OUT\\Com5.Dir\\"},
       {},
       ".",
       2,
       "OUT\\COM5.DIR: the WriteTo directory cannot be written: COM5 is a device"},
      {"log",
       {"OUTBOUND NETMAIL", "LOGFILEPATH LOGS\\COM5"},
       {},
       ".",
       2,
       "LOGS\\COM5\\ZEPHANOR.LOG: COM5 is a device"},
      {"semaphore", {"OUTBOUND NETMAIL"}, {}, "COM5", 2, "COM5\\ZEPHANOR.SEM: COM5 is a device"},
      {"configuration",
       {"OUTBOUND NETMAIL"},
       {"/C=COM5.CFG"},
       "COM5",
       2,
       "COM5.CFG: COM5 is a device"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> cfg = c.cfg;
    cfg.insert(cfg.end(), kSettings.begin(), kSettings.end());
    s.Write("QORM.CFG", CfgText(cfg));
    s.MakeDir("netmail");
    s.MakeDir("logs");
    s.Write("netmail/1.msg", Fixture("messages/reply_to_marker.msg"));
    RunOptions o;
    o.args = c.args;
    o.env["ZEPHANOR"] = c.mainDir;
    const RunResult r = s.Run(o);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.transcript << r.errors;
    EXPECT_THAT(r.errors, HasSubstr(c.error)) << c.what;
    EXPECT_FALSE(com5.Reached()) << c.what;
    EXPECT_EQ(s.Read("netmail/1.msg"), Fixture("messages/reply_to_marker.msg")) << c.what;
    s.Remove("zephanor.log");
  }

  // A message that only has a device's name is a file like any other.
  std::vector<std::string> cfg = {"OUTBOUND NETMAIL"};
  cfg.insert(cfg.end(), kSettings.begin(), kSettings.end());
  s.Write("QORM.CFG", CfgText(cfg));
  s.Remove("netmail/1.msg");
  s.Write("netmail/com5.msg", Fixture("messages/reply_to_marker.msg"));
  RunOptions o;
  o.env["ZEPHANOR"] = ".";
  EXPECT_EQ(s.Run(o).exitCode, 1);
  EXPECT_FALSE(com5.Reached());
  EXPECT_EQ(s.Read("netmail/com5.msg").compare(190, 10, "@QORMADDR "), 0);
  EXPECT_EQ(s.Read("probe"), "modem");
}

// Under wine `attrib +r` leaves the message as it is, in place and in WriteTo
// mode: it is not read as a message (an error line says why). On Linux a
// mode without write bits does not protect a message any more than it does
// from mv: the message is formatted and keeps the mode, or its copy has it.
TEST(WindowsTest, AReadOnlyMessageIsLeftAsItIsOnWindowsAndFormattedOnLinux) {
  for (bool writeTo : {false, true}) {
    SCOPED_TRACE(writeTo ? "WriteTo" : "in place");
    Scratch s;
    std::vector<std::string> cfg = {"OUTBOUND NETMAIL"};
    if (writeTo) cfg.push_back("WRITETO OUT");
    cfg.insert(cfg.end(), kSettings.begin(), kSettings.end());
    s.Write("QORM.CFG", CfgText(cfg));
    s.MakeDir("out");
    const std::string incoming = Fixture("messages/reply_to_marker.msg");
    s.Write("netmail/1.msg", incoming);
    if (UnderWine()) {
      // The test's environment is wine's (WINEPREFIX).
      const std::string attrib =
          "wine cmd /c attrib +r '" + DosPath(s.File("netmail/1.msg")) + "' >/dev/null 2>&1";
      ASSERT_EQ(std::system(attrib.c_str()), 0);
    } else {
      fs::permissions(s.File("netmail/1.msg"), fs::perms(0444));
    }
    ASSERT_EQ(fs::status(s.File("netmail/1.msg")).permissions() & fs::perms::all, fs::perms(0444));
    RunOptions o;
    o.env["ZEPHANOR"] = ".";
    const RunResult r = s.Run(o);
    const std::string out = writeTo ? "out/1.msg" : "netmail/1.msg";
    if (UnderWine()) {
      EXPECT_EQ(r.exitCode, 0) << r.transcript;
      EXPECT_THAT(r.transcript, HasSubstr("(ERROR!)"));
      EXPECT_THAT(s.Read("zephanor.log"), HasSubstr("Error reading netmail message {1.msg}!"));
      EXPECT_THAT(s.Read("zephanor.log"), HasSubstr("ERROR #75 {Path File Access}"));
      // Standard error names the message with the system's cause.
      const std::string named = "zephanor: " + SysopPath(s.File("netmail/1.msg")) + ": ";
      EXPECT_EQ(r.errors.substr(0, named.size()), named) << r.errors;
      EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << r.errors;
      EXPECT_EQ(s.Read("netmail/1.msg"), incoming);
      EXPECT_EQ(s.List("out"), std::vector<std::string>{});
    } else {
      EXPECT_EQ(r.exitCode, 1) << r.transcript;
      EXPECT_EQ(s.Read(out).compare(190, 10, "@QORMADDR "), 0);
      EXPECT_EQ(fs::status(s.File(out)).permissions() & fs::perms::all, fs::perms(0444));
      if (writeTo) {
        EXPECT_FALSE(s.Exists("netmail/1.msg"));
      }
    }
  }
}

}  // namespace
}  // namespace zephanor::e2e
