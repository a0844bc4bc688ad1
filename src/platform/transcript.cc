#include "platform/transcript.h"

#include <string>

namespace zephanor::platform {

void Transcript::Printed(int row, int col, std::string_view bytes) {
  if (bytes.empty()) return;
  if (lineOpen_ && row == row_ && col >= nextCol_) {
    out_ << std::string(static_cast<std::size_t>(col - nextCol_), ' ');
  } else if (lineOpen_) {
    // The cursor moved back or to another row: what follows is a new line.
    out_ << '\n';
  }
  out_ << ShowBytes(bytes, charset_);
  lineOpen_ = true;
  row_ = row;
  nextCol_ = col + static_cast<int>(bytes.size());
}

void Transcript::LineEnded() {
  out_ << '\n';
  // A reader following the transcript (tail -f, a pipe) sees whole lines.
  out_.flush();
  lineOpen_ = false;
}

void Transcript::CursorMoved(int row, int col) {
  // Only a move forward on the same row continues the line.
  if (lineOpen_ && (row != row_ || col < nextCol_)) {
    out_ << '\n';
    out_.flush();
    lineOpen_ = false;
  }
}

void Transcript::Finish() {
  if (lineOpen_) LineEnded();
  out_.flush();
}

}  // namespace zephanor::platform
