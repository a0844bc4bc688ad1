// What a sysop meets when something went wrong and he looks for why: a
// message the run may not read, a tosser's highwater mark, a configuration
// saved by Notepad as "Unicode", and the log's record of how the run was
// called.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace zephanor::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kBullet = "\xE2\x96\xA0";  // the bullet as the transcript writes it

const std::string kConfig =
    CfgText({"OUTBOUND NETMAIL", "CHECKFOR REPLY-TO:", "ORIGIN 2:250/1", "LOGLEVEL 1"});

// A 190-byte header with NUL-padded text fields.
std::string Header(const std::string& from, const std::string& to, const std::string& subject) {
  std::string h(190, '\0');
  h.replace(0, from.size(), from);
  h.replace(36, to.size(), to);
  h.replace(72, subject.size(), subject);
  h.replace(144, 19, "22 Dec 26  14:00:00");
  return h;
}

// The bytes of a text saved as UTF-16, with or without the byte order mark.
std::string Utf16(const std::string& text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : text) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  return bytes;
}

// The transcript without its line ends: the screen wraps a long line, at a
// place that depends on the length of the paths shown.
std::string Flat(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
  return text;
}

// True when every folder above the path lets others pass through it.
bool OthersReach(const fs::path& path) {
  for (fs::path p = path.parent_path(); !p.empty(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
    if (p == p.root_path()) break;
  }
  return true;
}

// Makes netmail/5.msg unreadable to the run: mode 000, and the run made by
// nobody (owner of the scratch directory) when the tests run as root, who
// reads any file. Returns why it cannot, or "".
std::string UnreadableMessage(const Scratch& s, RunOptions& options) {
  if (UnderWine()) return "a Windows program does not meet Unix modes";
  if (::geteuid() == 0) {
    if (!OthersReach(s.path())) return "nobody cannot reach " + s.path();
    options.user = 65534;
    options.group = 65534;
    for (const auto& entry : fs::recursive_directory_iterator(s.path())) {
      if (::lchown(entry.path().c_str(), 65534, 65534) != 0) return "chown failed";
    }
    if (::chown(s.path().c_str(), 65534, 65534) != 0) return "chown failed";
  }
  fs::permissions(s.File("netmail/5.msg"), fs::perms::none);
  return "";
}

// The highwater mark crashmail keeps with MSG_HIGHWATER: it writes 1.msg when
// it scans the netmail directory and exports a message found there.
std::string CrashmailHighwater(const Scratch& s, RunOptions&) {
  if (!fs::exists("/usr/bin/crashmail")) return "crashmail is not installed";
  for (const char* dir : {"cm/inb", "cm/outb", "cm/tmp", "cm/bad"}) s.MakeDir(dir);
  s.Write("cm/cm.prefs",
          "SYSOP \"Sysop\"\nLOGFILE \"cm.log\"\nLOGLEVEL 3\nSTATSFILE \"cm.stats\"\n"
          "INBOUND \"inb\"\nOUTBOUND \"outb\"\nPACKETDIR \"outb\"\nTEMPDIR \"tmp\"\n"
          "CREATEPKTDIR \"tmp\"\nMSG_HIGHWATER\nAKA 2:250/1\nNODE 2:250/9 \"\" \"\"\n"
          "ROUTE \"*:*/*.*\" \"2:250/9\" 2:250/1\nNETMAIL \"NETMAIL\" 2:250/1 MSG \"" +
              s.File("netmail") + "\"\nAREA \"BAD\" 2:250/1 MSG \"bad\"\n");
  // A message of this system not yet sent: Private and Local.
  std::string outgoing = Fixture("messages/replyaddr_kludge.msg");
  outgoing[186] = '\x01';
  outgoing[187] = '\x01';
  s.Write("netmail/2.msg", outgoing);
  const std::string scan = "cd '" + s.File("cm") +
                           "' && /usr/bin/crashmail SETTINGS cm.prefs SCAN </dev/null >cm.out 2>&1";
  if (std::system(scan.c_str()) != 0 || !s.Exists("netmail/1.msg")) {
    ADD_FAILURE() << "crashmail left no highwater mark: " << s.Read("cm/cm.out");
    return "";
  }
  for (const std::string& name : s.List("netmail")) {
    if (name != "1.msg") s.Remove("netmail/" + name);
  }
  return "";
}

struct Case {
  std::string name;
  std::map<std::string, std::string> files = {};  // beside QORM.CFG, unless it is given
  // Prepares what files cannot say; returns why the case cannot run here, or "".
  std::function<std::string(const Scratch&, RunOptions&)> prepare = nullptr;
  std::vector<std::string> args = {};
  int exitCode = 0;
  std::vector<std::string> shown = {}, notShown = {};    // in the transcript
  std::vector<std::string> logged = {}, notLogged = {};  // in the log
  std::string namedFile = "";  // the file standard error names, "" for no line
  std::string cause = "";      // and what it says of it
  // The scratch directory in shared memory, which every user can reach.
  bool inMemory = false;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string kHighwater = Header("CrashMail II", "All", "HighWater mark");
const std::string kEmptyShown = kBullet + " Result: {To:All} Empty Message, (Skipped)";
const std::string kEmptyLogged = "  {1.msg}: {To:All} Empty Message, (Skipped)\r\n";
const std::string kUtf16Cause = "saved as UTF-16 (Notepad's \"Unicode\"); save it as ANSI or UTF-8";

std::vector<Case> Cases() {
  return {
      {.name = "AMessageThatMayNotBeRead",
       .files = {{"netmail/5.msg", Fixture("messages/replyaddr_kludge.msg")}},
       .prepare = UnreadableMessage,
       .shown = {"{5.msg} (20 Lines to Check)... (ERROR!)" + kBullet +
                 " {Path File Access} at routine #"},
       .notShown = {"Kludges Matched", "(Skipped)"},
       .logged = {"Error reading netmail message {5.msg}!",
                  "ERROR #75 {Path File Access} IN ROUTINE #",
                  "Total NON-critical session ERRORS: 1"},
       .notLogged = {"{5.msg}: {To:"},
       .namedFile = "netmail/5.msg",
       .cause = "Permission denied",
       .inMemory = true},
      {.name = "AHighwaterMarkOfTheHeaderAlone",
       .files = {{"netmail/1.msg", kHighwater}},
       .shown = {kEmptyShown},
       .notShown = {"(ERROR!)"},
       .logged = {kEmptyLogged},
       .notLogged = {"ERROR #", "NON-critical session ERRORS"}},
      {.name = "AHighwaterMarkWithNulBytes",
       .files = {{"netmail/1.msg", kHighwater + std::string(4, '\0')}},
       .shown = {kEmptyShown},
       .notShown = {"(ERROR!)"},
       .logged = {kEmptyLogged},
       .notLogged = {"ERROR #", "NON-critical session ERRORS"}},
      {.name = "CrashmailsOwnHighwaterMark",
       .prepare = CrashmailHighwater,
       .shown = {kEmptyShown},
       .notShown = {"(ERROR!)"},
       .logged = {kEmptyLogged},
       .notLogged = {"ERROR #", "NON-critical session ERRORS"}},
      {.name = "AFirstLineWithNothingAfterItIsStillAReadError",
       .files = {{"netmail/1.msg", Fixture("messages/first_line_only.msg")}},
       .shown = {"(ERROR!)" + kBullet + " {Input Past End} at routine #"},
       .notShown = {"(Skipped)"},
       .logged = {"Error reading netmail message {1.msg}!",
                  "ERROR #62 {Input Past End} IN ROUTINE #",
                  "Total NON-critical session ERRORS: 1"},
       .notLogged = {"Empty Message", "Kludges Matched"},
       .namedFile = "netmail/1.msg",
       .cause = "nothing after the first line"},
      {.name = "AConfigurationSavedAsUtf16LittleEndian",
       .files = {{"QORM.CFG", Utf16(kConfig, false)}},
       .exitCode = 2,
       .shown = {"...Saved as UTF-16!"},
       .notShown = {"Loaded!"},
       .logged = {"  Config file {"},
       .notLogged = {"Loaded configuration file"},
       .namedFile = "QORM.CFG",
       .cause = kUtf16Cause},
      {.name = "AConfigurationSavedAsUtf16BigEndian",
       .files = {{"QORM.CFG", Utf16(kConfig, true)}},
       .exitCode = 2,
       .shown = {"...Saved as UTF-16!"},
       .notShown = {"Loaded!"},
       .logged = {"  Config file {"},
       .notLogged = {"Loaded configuration file"},
       .namedFile = "QORM.CFG",
       .cause = kUtf16Cause},
      {.name = "TheCommandLineWithLongOptions",
       .files = {{"netmail/readme.txt", "no messages"}},
       .args = {"/n=netmail", "--config=QORM.CFG", "--netmail", "netmail"},
       .shown = {"No *.MSG Files!"},
       .logged = {"  Command Line: \"/N=NETMAIL --config=QORM.CFG --netmail netmail\"\r\n"}},
  };
}

class SecondDayTest : public ::testing::TestWithParam<Case> {};

TEST_P(SecondDayTest, TheRunSaysWhatHappenedOnceAndTruly) {
  const Case& c = GetParam();
  Scratch s(c.inMemory ? Scratch::MemoryBase() : "");
  s.Write("QORM.CFG", kConfig);
  s.MakeDir("netmail");
  for (const auto& [name, bytes] : c.files) s.Write(name, bytes);
  for (const auto& [name, bytes] : c.files) {
    // Older than a message still being written.
    if (name.starts_with("netmail/")) s.SetModified(name, 60);
  }
  RunOptions options;
  options.args = c.args;
  options.env["ZEPHANOR"] = ".";
  if (c.prepare) {
    if (const std::string why = c.prepare(s, options); !why.empty()) GTEST_SKIP() << why;
  }
  std::map<std::string, std::string> before;
  for (const std::string& name : s.List("netmail")) before[name] = s.Read("netmail/" + name);

  const RunResult r = s.Run(options);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.transcript << r.errors;
  const std::string screen = Flat(r.transcript);
  for (const std::string& text : c.shown) EXPECT_THAT(screen, HasSubstr(text)) << r.transcript;
  for (const std::string& text : c.notShown) {
    EXPECT_THAT(screen, Not(HasSubstr(text))) << r.transcript;
  }
  const std::string log = s.Read("zephanor.log");
  for (const std::string& text : c.logged) EXPECT_THAT(log, HasSubstr(text));
  for (const std::string& text : c.notLogged) EXPECT_THAT(log, Not(HasSubstr(text)));
  EXPECT_EQ(r.errors, c.namedFile.empty()
                          ? ""
                          : "zephanor: " + SysopPath(s.File(c.namedFile)) + ": " + c.cause + "\n");
  // Nothing was formatted: every message is as it was.
  for (const auto& [name, bytes] : before) {
    fs::permissions(s.File("netmail/" + name), fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(s.Read("netmail/" + name), bytes) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SecondDayTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace zephanor::e2e
