#pragma once
// The port shown as the DOS program drew its 80 x 25 screen: the screen
// model, owned here, wrapping at the text window's edge and scrolling in it,
// with the animated session window and the debug pause's prompt bar. An
// output (the VT terminal renderer, the Windows console) shows the model;
// without one the model is only kept, as the tests read it.

#include <string>
#include <string_view>

#include "screen/output_port.h"
#include "screen/screen.h"
#include "screen/screen_toolkit.h"

namespace zephanor::screen {

class DrawnScreen final : public OutputPort {
 public:
  // The screen in the code page that draws its cells; `wait` paces the
  // session window's growing frames (none: no wait).
  explicit DrawnScreen(CodePage page = CodePage::Cp437, RetraceWait wait = {});
  DrawnScreen(const DrawnScreen&) = delete;
  DrawnScreen& operator=(const DrawnScreen&) = delete;

  // The model, for what shows it (and for the tests).
  const Screen& Model() const { return screen_; }
  Screen& Model() { return screen_; }
  // Attaches the output that shows the model (nullptr: none); not owned.
  void SetOutput(ScreenOutput* out) { screen_.SetOutput(out); }

  void SetColour(int fg) override { screen_.SetFg(fg); }
  void SetColours(int fg, int bg) override;
  void Text(std::string_view bytes, CodePage page) override;
  void EndLine() override { screen_.NewLine(); }
  void ToColumn(int col) override { screen_.Locate(screen_.CursorRow(), col); }
  void ShowCursor(bool visible) override { screen_.ShowCursor(visible); }
  void ClearWindow() override { screen_.Clear(); }
  void StartRun() override;
  void RestoreColours() override { SetColours(savedFg_, savedBg_); }
  void OpenSessionWindow(std::string_view title) override;
  bool CloseSessionWindow(AfterWindow after) override;
  void PausePrompt(std::string_view text) override;
  void Flush() override;

 private:
  Screen screen_;
  RetraceWait wait_;
  int savedFg_ = 7, savedBg_ = 0;
  // The rows and columns the session window covers, as they were before it
  // opened (empty while none is open), and the screen row of the activity
  // line it opened below.
  std::string underWindow_;
  int activityRow_ = 0;
};

}  // namespace zephanor::screen
