/*
 * Collects the output in pending_ and hands it to the stream on Flush. Text and TextPieces both go
 * through StartText, which turns a column held in padTo_ into blanks and moves column_ on before
 * the bytes are added. Break calls EndLine just when a line is open, so a cursor move adds no
 * empty line.
 */
#include "screen/transcript.h"

namespace zephanor::screen {

void Transcript::Text(std::string_view bytes, CodePage page) {
  if (bytes.empty()) return;
  StartText(bytes.size());
  pending_.AppendShown(bytes, page == CodePage::Screen ? screenPage_ : page, charset_);
}

void Transcript::TextPieces(std::initializer_list<std::string_view> pieces) {
  std::size_t length = 0;
  for (const std::string_view piece : pieces) length += piece.size();
  if (length == 0) return;
  StartText(length);
  for (const std::string_view piece : pieces) pending_.AppendShown(piece, screenPage_, charset_);
}

void Transcript::StartText(std::size_t length) {
  // After "From: Ann" column_ is 10, so a padTo_ of 15 gives five blanks.
  if (open_ && padTo_ > column_) {
    pending_.Append(static_cast<std::size_t>(padTo_ - column_), ' ');
    column_ = padTo_;
  }
  padTo_ = 0;
  // Counts the bytes printed, one column each, not the longer UTF-8 text they become.
  column_ += static_cast<int>(length);
  open_ = true;
}

void Transcript::EndLine() {
  pending_.Append('\n');
  open_ = false;
  column_ = 1;
  padTo_ = 0;
  if (pending_.Size() > kHoldLimit) Flush();
}

void Transcript::ToColumn(int col) {
  if (!open_) return;
  if (col < column_) {
    Break();
  } else {
    padTo_ = col;
  }
}

void Transcript::Break() {
  if (open_) EndLine();
  padTo_ = 0;
}

void Transcript::OpenSessionWindow(std::string_view) {
  windowOpen_ = true;
  Break();
}

bool Transcript::CloseSessionWindow(AfterWindow) {
  if (!windowOpen_) return false;
  windowOpen_ = false;
  Break();
  return true;
}

void Transcript::PausePrompt(std::string_view text) {
  EndLine();
  Text(text, CodePage::Screen);
  Break();
}

void Transcript::FlushWhenDue() {
  // Before the first write there is no time to measure from, so that text goes out at once.
  if (!now_ || !written_ || now_() - lastWrite_ >= kBatchInterval) Flush();
}

void Transcript::Flush() {
  if (now_) {
    lastWrite_ = now_();
    written_ = true;
  }
  if (!pending_.Empty()) {
    out_.write(pending_.View().data(), static_cast<std::streamsize>(pending_.Size()));
    pending_.Clear();
  }
  out_.flush();
}

void Transcript::Finish() {
  Break();
  Flush();
}

}  // namespace zephanor::screen
