#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// Its macro would rename the platform's own DeleteFile.
#undef DeleteFile

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dosfs/directory.h"
#include "store/commit_batch.h"
#include "test_support.h"

namespace zephanor::store {
namespace {

namespace fs = std::filesystem;
using dosfs::MessageFile;
using dosfs::OpenDirectory;

std::wstring Wide(const std::string& path) { return fs::path(path).wstring(); }

// The attributes stand for the mode: a WriteTo copy has those of its message,
// as a message formatted in place keeps its own.
TEST(CommitBatchWin32Test, AWriteToCopyKeepsTheAttributesOfItsMessage) {
  testing::ScratchDir scratch;
  scratch.Write("mail/1.msg", "message");
  fs::create_directory(scratch.File("out"));
  constexpr DWORD kHidden = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  const std::wstring message = Wide(scratch.File("mail/1.msg"));
  if (!::SetFileAttributesW(message.c_str(), kHidden) ||
      (::GetFileAttributesW(message.c_str()) & kHidden) != kHidden) {
    GTEST_SKIP() << "this file system keeps no hidden attribute";
  }
  auto mail = OpenDirectory("MAIL");
  auto out = OpenDirectory("OUT");
  const MessageFile m = mail->ReadMessage("1.MSG");
  CommitBatch batch;
  batch.WriteTo(*out, "7.MSG", *mail, "1.MSG", m.identity, "formatted");
  ASSERT_EQ(batch.Commit().at(0).placement, Placement::Placed);
  EXPECT_EQ(scratch.Read("out/7.msg"), "formatted");
  EXPECT_EQ(::GetFileAttributesW(Wide(scratch.File("out/7.msg")).c_str()) & kHidden, kHidden);
  EXPECT_FALSE(scratch.Exists("mail/1.msg"));
}

}  // namespace
}  // namespace zephanor::store
