/*
 * Runs WildcardMatch and DeviceNameIn over tables of inputs with their expected answers. The
 * patterns cover both ways through the matcher, and the paths cover devices in different places as
 * well as names that only look like one.
 */
#include "core/dos_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zephanor::core {
namespace {

// DOS wildcards without regard to case; a star and a plain tail, the
// listing's pattern, takes a shorter way to the same answers.
TEST(DosNamesTest, WildcardsMatchAsOnDos) {
  // "*.MSG" takes the short way and "*.M?G" the general one because of its "?"; "**.msg" does too,
  // as a second star rules the short way out.
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.MSG", "1.msg", true},   {"*.MSG", "1.MSG.bak", false}, {"*.MSG", ".msg", true},
      {"*.MSG", "msg", false},    {"*.MSG", "a.mSg", true},      {"*", "", true},
      {"*", "anything", true},    {"*.M?G", "1.MXG", true},      {"*.M?G", "1.MG", false},
      {"1*.msg", "12.MSG", true}, {"1*.msg", "21.msg", false},   {"?.MSG", "1.msg", true},
      {"?.MSG", "12.msg", false}, {"*a*", "xAy", true},          {"NAME", "name", true},
      {"NAME", "names", false},   {"**.msg", "x.msg", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(DosNamesTest, DeviceNamesAreFoundAnywhereInAPath) {
  // "X:\A\CON \B" shows that a blank after the name does not hide a device, and "COM10" or "mycon"
  // that the whole base name has to match.
  const struct {
    const char* path;
    std::optional<std::string> device;
  } cases[] = {
      {"COM1", "COM1"},
      {"NETMAIL\\com5\\", "COM5"},
      {"C:\\FIDO\\Lpt2.log", "LPT2"},
      {"out/nul", "NUL"},
      {"X:\\A\\CON \\B", "CON"},
      {"aux.cfg.bak", "AUX"},
      {"C:PRN", "PRN"},
      {"COM1:", "COM1"},
      {"conout$", "CONOUT$"},
      {"COM\xC2\xB9", "COM\xC2\xB9"},
      {"C:\\FIDO\\NETMAIL\\", std::nullopt},
      {"COM10", std::nullopt},
      {"COM", std::nullopt},
      {"CONSOLE\\NULL\\LPTX", std::nullopt},
      {"mycon\\xnul.msg", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DeviceNameIn(c.path), c.device) << c.path;
}

}  // namespace
}  // namespace zephanor::core
