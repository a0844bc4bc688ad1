#pragma once
// The port the tests hand a run or a part: it keeps what was told as lines
// of raw bytes laid out as a transcript lays them out (a column forward on
// the open line pads, any other move of the cursor ends the open line), and
// the state of what a screen would show besides.

#include <string>
#include <string_view>
#include <vector>

#include "screen/output_port.h"

namespace zephanor::testing {

class RecordingPort final : public screen::OutputPort {
 public:
  // Every line told, each ended by "\n", and the open line last.
  std::string Text() const { return text_ + open_; }
  // The lines told, the open one last when it holds text.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text_.find('\n', at)) != std::string::npos; at = end + 1) {
      lines.push_back(text_.substr(at, end - at));
    }
    if (!open_.empty()) lines.push_back(open_);
    return lines;
  }

  void SetColour(int colour) override { fg = colour; }
  void SetColours(int colour, int background) override {
    fg = colour;
    bg = background;
  }
  void Text(std::string_view bytes, screen::CodePage page) override {
    if (bytes.empty()) return;
    if (!open_.empty() && padTo_ > static_cast<int>(open_.size()) + 1) {
      open_.append(static_cast<std::size_t>(padTo_) - open_.size() - 1, ' ');
    }
    padTo_ = 0;
    open_ += bytes;
    pages.push_back(page);
  }
  void EndLine() override {
    text_ += open_ + "\n";
    open_.clear();
    padTo_ = 0;
  }
  void ToColumn(int col) override {
    if (open_.empty()) return;
    if (col <= static_cast<int>(open_.size())) {
      Break();
    } else {
      padTo_ = col;
    }
  }
  void ShowCursor(bool visible) override { cursorVisible = visible; }
  void ClearWindow() override { Break(); }
  void StartRun() override { Break(); }
  void RestoreColours() override { SetColours(7, 0); }
  void OpenSessionWindow(std::string_view title) override {
    windowTitle = title;
    windowOpen = true;
    Break();
  }
  bool CloseSessionWindow(screen::AfterWindow) override {
    if (!windowOpen) return false;
    windowOpen = false;
    Break();
    return true;
  }
  void PausePrompt(std::string_view text) override {
    EndLine();
    Text(text, screen::CodePage::Screen);
    Break();
  }
  void Flush() override { ++flushes; }

  int fg = 7, bg = 0;
  bool cursorVisible = true;
  bool windowOpen = false;
  std::string windowTitle;
  // The table of each text told, in order.
  std::vector<screen::CodePage> pages;
  int flushes = 0;

 private:
  void Break() {
    if (!open_.empty()) EndLine();
    padTo_ = 0;
  }

  std::string text_;
  std::string open_;
  int padTo_ = 0;
};

}  // namespace zephanor::testing
