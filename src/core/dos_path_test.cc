/*
 * Checks the translation between DOS paths and host paths in both directions against a small
 * made-up drive map. The walks take a lookup function as a parameter, so the tests feed them
 * directory trees held in memory and need no such directories on the disk. Successful cases run
 * from tables of input and expected output. Refusals are checked by the code of the DosError, and
 * in some tests also by its detail and cause.
 */
#include "core/dos_path.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/dos_error.h"
#include "core/dos_names.h"

namespace zephanor::core {
namespace {

// D: is /srv/d, E: is /srv/d/e (inside D:), C: is not mapped.
DriveMap Drives() {
  DriveMap drives;
  // The array is indexed by letter from A, so D is slot 3 and E slot 4. A path below /srv/d/e lies
  // on both drives, which lets the tests see that the closer one wins.
  drives.roots['D' - 'A'] = HostNames{"srv", "d"};
  drives.roots['E' - 'A'] = HostNames{"srv", "d", "e"};
  return drives;
}

TEST(DosPathTest, HostPathsGetTheDriveHoldingThemMostClosely) {
  const struct {
    const char* host;
    const char* dos;
  } cases[] = {
      {"/srv/d/e/Mail", "E:\\MAIL"},
      {"/srv/d/x/../y/./z", "D:\\Y\\Z"},
      {"/srv/d", "D:\\"},
      {"/var/spool", "C:\\VAR\\SPOOL"},
      {"/", "C:\\"},
  };
  // In the second case ".." cancels "x" and "." drops out, leaving srv, d, y, z; taking off D:'s
  // two names gives Y\Z.
  for (const auto& c : cases) EXPECT_EQ(DosPathOfHost(c.host, Drives(), c.host), c.dos) << c.host;
  try {
    DosPathOfHost("/srv/a\\b", Drives(), "a\\b");
    // FAIL leaves the test at once, so a call that wrongly returns is reported here and never
    // reaches the catch.
    FAIL() << "a name holding a backslash";
  } catch (const DosError& e) {
    EXPECT_EQ(e.code(), dos::kBadFileName);
  }
}

TEST(DosPathTest, TheCurrentPlaceIsOnTheClosestDriveAndCIfNone) {
  const CurrentPlace onE = PlaceOf(Drives(), {"srv", "d", "e", "in"});
  EXPECT_EQ(onE.drive, 'E');
  EXPECT_EQ(CurrentDosDirectory(onE), "E:\\IN");
  const CurrentPlace onC = PlaceOf(Drives(), {"home", "fido"});
  EXPECT_EQ(onC.drive, 'C');
  EXPECT_EQ(CurrentDosDirectory(onC), "C:\\HOME\\FIDO");
}

TEST(DosPathTest, DosPathsWalkToHostPaths) {
  // The host's directories and their entries, as the walk may find them.
  const std::map<std::string, std::vector<std::string>> tree = {
      {"/srv/d", {"Fido", "e"}},
      {"/srv/d/Fido", {"NetMail", "zephanor.ctl"}},
      {"/srv/d/e", {"in"}},
  };
  const FindEntry find = [&tree](const std::string& dir, const std::string& name) {
    const auto it = tree.find(dir);
    // An unlisted directory throws file-not-found, yet the test expects path-not-found:
    // "ZEPHANOR.CTL\X" finds the file as an entry, then looks for X inside it.
    if (it == tree.end()) throw DosError(dos::kFileNotFound, dir);
    for (const std::string& entry : it->second) {
      if (FoldedName(entry) == FoldedName(name)) return entry;
    }
    return std::string();
  };
  const CurrentPlace here = PlaceOf(Drives(), {"srv", "d", "Fido"});
  const struct {
    const char* dos;
    const char* host;
  } cases[] = {
      {"NETMAIL", "/srv/d/Fido/NetMail"},
      {"..\\..\\..\\FIDO\\ZEPHANOR.CTL", "/srv/d/Fido/zephanor.ctl"},  // never above D:
      {"\\fido\\New.LOG", "/srv/d/Fido/new.log"},
      {"E:IN", "/srv/d/e/in"},
      {"d:/./Fido/.", "/srv/d/Fido"},
  };
  // From /srv/d/Fido the first ".." reaches /srv/d and the other two stay there. "New.LOG" has no
  // entry, so it comes out in lower case.
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveDosPath(c.dos, Drives(), here, find), c.host) << c.dos;
  }
  for (const char* missing : {"NOWHERE\\X.LOG", "ZEPHANOR.CTL\\X"}) {
    try {
      ResolveDosPath(missing, Drives(), here, find);
      FAIL() << missing;
    } catch (const DosError& e) {
      EXPECT_EQ(e.code(), dos::kPathNotFound) << missing;
    }
  }
}

// A wildcard never stands for a directory that happens to match it: the
// path is refused before any name is looked up, from a DOS path or a host
// path alike.
TEST(DosPathTest, AWildcardInAPathIsRefusedBeforeAnyLookUp) {
  int lookUps = 0;
  const FindEntry find = [&lookUps](const std::string&, const std::string& name) {
    ++lookUps;
    // Echoing the name makes every lookup succeed, so a wildcard that slipped through would not
    // fail for another reason.
    return name;
  };
  const CurrentPlace here = PlaceOf(Drives(), {"srv", "d"});
  for (const char* path : {"NET*", "FID?\\NETMAIL", "\\FIDO\\OU?\\", "E:*\\X.LOG", "?"}) {
    try {
      ResolveDosPath(path, Drives(), here, find);
      FAIL() << path;
    } catch (const DosError& e) {
      EXPECT_EQ(e.code(), dos::kBadFileName) << path;
      EXPECT_EQ(e.Detail(), path);
      EXPECT_EQ(e.Cause(), "a wildcard (\"*\" or \"?\") in a path is refused");
    }
  }
  EXPECT_EQ(lookUps, 0);
  try {
    DosPathOfHost("/srv/d/NET*", Drives(), "NET*");
    FAIL() << "a host path with a wildcard";
  } catch (const DosError& e) {
    EXPECT_EQ(e.code(), dos::kBadFileName);
    // The detail is the third argument, the path as given, not the full host path.
    EXPECT_EQ(e.Detail(), "NET*");
  }
}

// A full path of the drive-letter form (Windows') walks from its drive's or
// share's root, each name spelt as its directory has it.
TEST(DosPathTest, FullPathsWalkFromTheirRoot) {
  const std::map<std::string, std::map<std::string, std::string>> tree = {
      {"C:\\", {{"fido", "Fido"}}},
      {"C:\\Fido", {{"out", "OUT"}}},
      {"\\\\srv\\mail\\", {{"net", "Net"}}},
  };
  const FindEntry find = [&tree](const std::string& dir, const std::string& name) {
    const auto it = tree.find(dir);
    if (it == tree.end()) throw DosError(dos::kFileNotFound, dir);
    // Only the entry name is folded. The directory must match its key exactly: a root ends in a
    // backslash, "C:\Fido" does not.
    const auto entry = it->second.find(LowerCaseName(name));
    return entry == it->second.end() ? std::string() : entry->second;
  };
  const struct {
    const char* full;
    const char* host;
  } cases[] = {
      {"C:\\", "C:\\"},
      {"C:\\FIDO\\Out\\", "C:\\Fido\\OUT"},
      {"C:\\FIDO\\NEW.LOG", "C:\\Fido\\new.log"},
      {"\\\\srv\\mail\\NET", "\\\\srv\\mail\\Net"},
  };
  for (const auto& c : cases) EXPECT_EQ(WalkFullDosPath(c.full, find), c.host) << c.full;
  // The first path fails on an empty lookup result, the second on a throw from the lookup; both
  // must come out with the same code and cause.
  for (const char* missing : {"C:\\NONE\\X", "C:\\FIDO\\OUT\\X"}) {
    try {
      WalkFullDosPath(missing, find);
      FAIL() << missing;
    } catch (const DosError& e) {
      EXPECT_EQ(e.code(), dos::kPathNotFound) << missing;
      EXPECT_EQ(e.Cause(), "no such directory") << missing;
    }
  }
}

}  // namespace
}  // namespace zephanor::core
