#include "screen/transcript.h"

#include <string>

namespace zephanor::screen {

namespace {

// Text held back beyond this is written at once, so memory stays small
// between waits.
constexpr std::size_t kHoldLimit = 64 * 1024;

}  // namespace

void Transcript::Printed(int row, int col, std::string_view bytes, CodePage page) {
  if (bytes.empty()) return;
  if (lineOpen_ && row == row_ && col >= nextCol_) {
    pending_.append(static_cast<std::size_t>(col - nextCol_), ' ');
  } else if (lineOpen_) {
    // The cursor moved back or to another row: what follows is a new line.
    pending_ += '\n';
  }
  AppendShown(pending_, bytes, page, charset_);
  lineOpen_ = true;
  row_ = row;
  nextCol_ = col + static_cast<int>(bytes.size());
}

void Transcript::LineEnded() {
  pending_ += '\n';
  lineOpen_ = false;
  if (pending_.size() > kHoldLimit) Flush();
}

void Transcript::CursorMoved(int row, int col) {
  // Only a move forward on the same row continues the line.
  if (lineOpen_ && (row != row_ || col < nextCol_)) {
    pending_ += '\n';
    lineOpen_ = false;
  }
}

void Transcript::Flush() {
  if (!pending_.empty()) {
    out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    pending_.clear();
  }
  out_.flush();
}

void Transcript::Finish() {
  if (lineOpen_) LineEnded();
  Flush();
}

}  // namespace zephanor::screen
