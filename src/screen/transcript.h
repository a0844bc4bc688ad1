#pragma once
// Transcript mode: the text printed through the text window, as plain UTF-8
// lines, for a file, a pipe or a cron job's mail.

#include <ostream>
#include <string>
#include <string_view>

#include "screen/screen.h"

namespace zephanor::screen {

// Writes what is printed as lines of glyphs, each byte from the table it was
// printed in, with "\n" line ends. Text printed further right on the same row is padded with
// blanks; text printed anywhere else starts a new line. Direct cell writes, clearing and colours
// leave no trace. The text is kept and written in one piece on Flush() (before every wait, at the
// end of each message and at exit).
class Transcript : public ScreenOutput {
 public:
  explicit Transcript(std::ostream& out, Charset charset = Charset::Utf8)
      : out_(out), charset_(charset) {}

  void Printed(int row, int col, std::string_view bytes, CodePage page) override;
  void LineEnded() override;
  void CursorMoved(int row, int col) override;
  void Changed() override {}
  void Flush() override;
  // Ends a line that still holds text, so the transcript ends with a line end.
  void Finish();

 private:
  std::ostream& out_;
  Charset charset_;
  std::string pending_;    // written on Flush()
  bool lineOpen_ = false;  // something was printed since the last line end
  int row_ = 0;
  int nextCol_ = 0;  // the screen column after the last text printed
};

}  // namespace zephanor::screen
