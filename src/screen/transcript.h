#pragma once
// Transcript mode: what the run tells, as plain UTF-8 lines, for a file, a
// pipe, the journal or a cron job's mail.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "screen/output_port.h"

namespace zephanor::screen {

// Writes every line whole, however long, as glyphs (each byte from the
// table it was printed in) with "\n" line ends: the text window's wrapping
// is the screen's, not the transcript's. A column forward on the open line
// pads with blanks; the cursor going anywhere else (a column behind the
// text, a cleared or new window, the pause's prompt bar) ends the open line,
// and the next text starts a new one. Colours, the session window's frame
// and title and the restored screen leave no trace. The text is kept and
// written in one piece on Flush() (before every wait and at exit), and
// between messages once kBatchInterval has passed since the last write (or
// kHoldLimit bytes are held): a run over many messages writes in large
// batches, and a killed one loses at most that interval's lines. It keeps
// no cells: only the open line's width.
class Transcript final : public OutputPort {
 public:
  // Monotonic nanoseconds; without a clock the text between messages is
  // written at once.
  using Clock = std::function<std::int64_t()>;
  static constexpr std::int64_t kBatchInterval = 1000000000;  // one second
  static constexpr std::size_t kHoldLimit = 64 * 1024;

  explicit Transcript(std::ostream& out, CodePage page = CodePage::Cp437,
                      Charset charset = Charset::Utf8, Clock now = {})
      : out_(out),
        screenPage_(page == CodePage::Screen ? CodePage::Cp437 : page),
        charset_(charset),
        now_(std::move(now)) {}

  void SetColour(int) override {}
  void SetColours(int, int) override {}
  void Text(std::string_view bytes, CodePage page) override;
  void TextPieces(std::initializer_list<std::string_view> pieces) override;
  void EndLine() override;
  void ToColumn(int col) override;
  void ShowCursor(bool) override {}
  void ClearWindow() override { Break(); }
  void StartRun() override { Break(); }
  void RestoreColours() override {}
  void OpenSessionWindow(std::string_view) override;
  bool CloseSessionWindow(AfterWindow after) override;
  void PausePrompt(std::string_view text) override;
  void Flush() override;
  void FlushWhenDue() override;
  // Ends a line that still holds text, so the transcript ends with a line end.
  void Finish();

 private:
  // The cursor went elsewhere: the open line ends.
  void Break();
  // Where a text of that many bytes starts: behind the padding to the column
  // asked for.
  void StartText(std::size_t length);

  std::ostream& out_;
  CodePage screenPage_;
  Charset charset_;
  Clock now_;
  std::int64_t lastWrite_ = 0;
  bool written_ = false;  // lastWrite_ holds a time
  ShownText pending_;     // written on Flush()
  bool open_ = false;     // something was printed since the last line end
  int column_ = 1;        // the column after the open line's text
  int padTo_ = 0;         // the column the next text starts at, when further right
  bool windowOpen_ = false;
};

}  // namespace zephanor::screen
