// What the Windows build must never do with a path or a message, run under
// wine (tests/run-windows): open a device, write a read-only message, lose a
// letter of a path outside the ANSI code page, or take a wildcard in a path
// for a pattern. All but the device test also run on Linux, where a
// message's mode does not keep it from being formatted.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace zephanor::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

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
  const std::string kObjectPath =
      "a \"\\\\.\\\", \"\\\\?\\\" or \"\\??\\\" path may lead to a device";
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
      // Paths into the system's objects, where the devices are.
      {"netmail, object path",
       {"OUTBOUND \\\\?\\GLOBALROOT\\Device\\Null"},
       {},
       ".",
       2,
       "\\\\?\\GLOBALROOT\\DEVICE\\NULL: the netmail directory cannot be written: " + kObjectPath},
      {"semaphore, object path",
       {"OUTBOUND NETMAIL"},
       {},
       "//?/GLOBALROOT/Device/Null",
       2,
       "//?/GLOBALROOT/DEVICE/NULL\\ZEPHANOR.SEM: " + kObjectPath},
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

bool Formatted(const std::string& bytes) {
  return bytes.size() > 200 && bytes.compare(190, 10, "@QORMADDR ") == 0;
}

// Paths in Cyrillic, Greek and CJK letters from the command line and the
// environment, each beside a decoy that the ANSI code page would make of it
// (its letters as "?", which FindFirstFileExW takes for wildcards, or Greek
// capital omega as "O"): the run works on the path's own directory and
// never touches the decoy.
TEST(WindowsTest, PathsOutsideTheAnsiCodePageReachTheirOwnDirectories) {
  const std::string incoming = Fixture("messages/reply_to_marker.msg");
  const struct {
    const char* what;
    std::string dir;    // the directory the path names
    std::string decoy;  // beside it
    std::function<RunOptions(const Scratch&)> options;
    std::vector<std::string> messages;   // besides netmail/1.msg
    std::vector<std::string> formatted;  // what the run formats
  } cases[] = {
      {"--netmail=",
       "Почта",
       "ABCDE",
       [](const Scratch& s) {
         RunOptions o;
         o.args = {"--netmail=" + SysopPath(s.File("Почта"))};
         return o;
       },
       {"Почта/1.msg"},
       {"Почта/1.msg"}},
      {"--writeto=",
       "Выход",
       "OUTXY",
       [](const Scratch& s) {
         RunOptions o;
         o.args = {"--writeto=" + SysopPath(s.File("Выход"))};
         return o;
       },
       {},
       {"Выход/1.msg"}},
      {"ZEPHANOR=",
       "Ωmain",
       "OMAIN",
       [](const Scratch& s) {
         RunOptions o;
         o.env["ZEPHANOR"] = SysopPath(s.File("Ωmain"));
         return o;
       },
       {},
       {"netmail/1.msg"}},
      {"/N=",
       "日本",
       "JP",
       [](const Scratch& s) {
         RunOptions o;
         o.args = {"/N=" + DosPath(s.File("日本"))};
         return o;
       },
       {"日本/1.msg", "日本/2.msg"},
       {"日本/1.msg", "日本/2.msg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    std::vector<std::string> cfg = {"OUTBOUND NETMAIL"};
    cfg.insert(cfg.end(), kSettings.begin(), kSettings.end());
    s.Write("netmail/1.msg", incoming);
    s.MakeDir(c.dir);
    // Each decoy holds what the run would find there by mistake: a
    // message, and the configuration of another netmail directory.
    s.Write(c.decoy + "/1.msg", incoming);
    s.Write(c.decoy + "/QORM.CFG",
            CfgText({"OUTBOUND " + c.decoy, "CHECKFOR REPLY-TO:", "ORIGIN 2:250/1", "LOGLEVEL 1"}));
    for (const std::string& name : c.messages) s.Write(name, incoming);
    // The main directory holds the configuration and the log.
    const bool mainDir = c.dir == "Ωmain";
    s.Write(mainDir ? c.dir + "/QORM.CFG" : "QORM.CFG", CfgText(cfg));
    RunOptions o = c.options(s);
    if (!mainDir) o.env["ZEPHANOR"] = ".";
    const RunResult r = s.Run(o);
    EXPECT_EQ(r.exitCode, 1) << r.transcript << r.errors;
    EXPECT_EQ(r.errors, "");
    for (const std::string& name : c.formatted) EXPECT_TRUE(Formatted(s.Read(name))) << name;
    if (c.dir == "Выход") {
      EXPECT_FALSE(s.Exists("netmail/1.msg"));
    }
    EXPECT_THAT(s.Read(mainDir ? c.dir + "/zephanor.log" : "zephanor.log"),
                HasSubstr("Formatted: {1.msg}"));
    EXPECT_EQ(s.List(c.decoy), (std::vector<std::string>{"1.msg", "QORM.CFG"}));
    EXPECT_EQ(s.Read(c.decoy + "/1.msg"), incoming);
  }
}

// A wildcard in a directory's path never stands for the first directory
// that fits it, from the configuration or the command line: the run is
// refused before anything is formatted, the same way on both systems.
TEST(WindowsTest, AWildcardInADirectoryPathIsRefused) {
  const std::string incoming = Fixture("messages/reply_to_marker.msg");
  const std::string wildcard = "a wildcard (\"*\" or \"?\") in a path is refused";
  const struct {
    const char* what;
    std::vector<std::string> cfg;
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {"OUTBOUND", {"OUTBOUND NET*"}, {}, "NET*: the netmail directory cannot be written: "},
      {"WRITETO",
       {"OUTBOUND NETMAIL", "WRITETO OU?"},
       {},
       "OU?: the WriteTo directory cannot be written: "},
      {"--netmail=",
       {"OUTBOUND NETMAIL"},
       {"--netmail=NET?AIL"},
       "NET?AIL: no DOS path names it: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    std::vector<std::string> cfg = c.cfg;
    cfg.insert(cfg.end(), kSettings.begin(), kSettings.end());
    s.Write("QORM.CFG", CfgText(cfg));
    // NETBACKUP fits NET*, OUT fits OU?; NETMAIL fits both NET* and NET?AIL.
    for (const char* name : {"netmail/1.msg", "netbackup/1.msg", "out/1.msg"}) {
      s.Write(name, incoming);
    }
    RunOptions o = {};
    o.args = c.args;
    o.env["ZEPHANOR"] = ".";
    const RunResult r = s.Run(o);
    EXPECT_EQ(r.exitCode, 2) << r.transcript;
    EXPECT_EQ(r.errors, "zephanor: " + c.error + wildcard + "\n");
    for (const char* name : {"netmail", "netbackup", "out"}) {
      EXPECT_EQ(s.List(name), std::vector<std::string>{"1.msg"}) << name;
      EXPECT_EQ(s.Read(std::string(name) + "/1.msg"), incoming) << name;
    }
  }
}

// A directory that is not there is named as the sysop wrote it, without the
// long-path prefix ("\\?\") the Windows build works with.
TEST(WindowsTest, AMissingDirectoryIsNamedAsWritten) {
  const struct {
    const char* what;
    std::vector<std::string> cfg;
    std::vector<std::string> args;
    std::string mainDir;
  } cases[] = {
      {"main directory", {"OUTBOUND NETMAIL"}, {}, "nowhere"},
      {"/N=", {"OUTBOUND NETMAIL"}, {"/N=nowhere\\deeper"}, "."},
      {"log", {"OUTBOUND NETMAIL", "LOGFILEPATH nowhere"}, {}, "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    std::vector<std::string> cfg = c.cfg;
    cfg.insert(cfg.end(), kSettings.begin(), kSettings.end());
    s.Write("QORM.CFG", CfgText(cfg));
    s.Write("netmail/1.msg", Fixture("messages/reply_to_marker.msg"));
    RunOptions o;
    o.args = c.args;
    o.env["ZEPHANOR"] = c.mainDir == "." ? "." : SysopPath(s.File(c.mainDir));
    const RunResult r = s.Run(o);
    EXPECT_EQ(r.exitCode, 2) << r.transcript;
    EXPECT_THAT(r.errors, HasSubstr("nowhere"));
    EXPECT_THAT(r.errors, Not(HasSubstr("\\\\?\\")));
    EXPECT_EQ(s.Read("netmail/1.msg"), Fixture("messages/reply_to_marker.msg"));
  }
}

}  // namespace
}  // namespace zephanor::e2e
