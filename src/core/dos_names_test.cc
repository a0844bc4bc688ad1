/*
 * Checks device name detection against a table of paths, both with and without a device.
 */
#include "core/dos_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zephanor::core {
namespace {

TEST(DosNamesTest, DeviceNamesAreFoundAnywhereInAPath) {
  // The near misses matter as much as the hits: "COM10" has a digit too many, and "CONSOLE" and
  // "xnul" merely contain a device name.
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
