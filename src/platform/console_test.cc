#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/console_io.h"

namespace zephanor::platform {
namespace {

// Standard input replaced by a pipe holding the given bytes, closed after
// them, for the life of a test.
class PipedInput {
 public:
  explicit PipedInput(const std::string& bytes) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fds[1]);
    saved_ = ::dup(STDIN_FILENO);
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
  }
  ~PipedInput() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

// The only test of this binary that reads keys: the end of the input, once
// seen, is kept for the rest of the process.
TEST(ConsoleTest, PipedInputGivesItsBytesThenNoKeyForEver) {
  PipedInput input(std::string("y\x1b[A", 4));
  EXPECT_EQ(PollKey(), 'y');
  EXPECT_EQ(WaitKey(), 27);  // not a terminal: bytes as they come
  EXPECT_EQ(WaitKey(), '[');
  EXPECT_EQ(PollKey(), 'A');
  EXPECT_EQ(WaitKey(), std::nullopt);
  EXPECT_EQ(PollKey(), std::nullopt);
  EXPECT_EQ(WaitKey(), std::nullopt);
}

}  // namespace
}  // namespace zephanor::platform
