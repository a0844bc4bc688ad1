#pragma once
// Reading a text file line by line, as the configuration and control files
// are read: a line ends at CR LF, CR or LF, so a file saved by a DOS or a
// Unix editor reads as its lines; a Ctrl-Z byte ends the file. The last line
// may lack its line end.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zephanor::config {

class TextLines {
 public:
  explicit TextLines(std::string_view bytes) : bytes_(bytes.substr(0, bytes.find('\x1A'))) {}

  // True while there is something left to read.
  bool More() const { return pos_ < bytes_.size(); }

  // The next line without its line end; call only while More().
  std::string Next() {
    std::size_t end = bytes_.find_first_of("\r\n", pos_);
    if (end == std::string_view::npos) end = bytes_.size();
    std::string line(bytes_.substr(pos_, end - pos_));
    pos_ = end;
    if (pos_ < bytes_.size()) {
      const char first = bytes_[pos_++];
      if (first == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
    }
    return line;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// The lines of a text handed over in pieces, split as TextLines splits them:
// the first maxLines are kept, each cut to maxLength bytes, and all of them
// are counted. So a file of any size is read in little memory.
class LineTally {
 public:
  LineTally(std::size_t maxLines, std::size_t maxLength)
      : maxLines_(maxLines), maxLength_(maxLength) {}

  // Takes the next piece; false once a Ctrl-Z byte has ended the text.
  bool Feed(std::string_view piece) {
    std::size_t at = 0;
    while (at < piece.size() && !ended_) {
      if (afterCr_) {
        afterCr_ = false;
        if (piece[at] == '\n') {
          ++at;
          continue;
        }
      }
      const std::size_t end = piece.find_first_of("\r\n\x1A", at);
      const std::size_t stop = end == std::string_view::npos ? piece.size() : end;
      if (stop > at) Take(piece.substr(at, stop - at));
      if (end == std::string_view::npos) break;
      if (piece[end] == '\x1A') {
        ended_ = true;
      } else {
        if (!inLine_) Take({});
        inLine_ = false;
        ++count_;
        afterCr_ = piece[end] == '\r';
      }
      at = end + 1;
    }
    return !ended_;
  }

  // The first maxLines lines, each at most maxLength bytes long.
  const std::vector<std::string>& Kept() const { return kept_; }
  // Every line of the text (the last one may lack its line end).
  std::size_t Count() const { return count_ + (inLine_ ? 1 : 0); }

 private:
  // Bytes of the current line; the first call of a line starts it.
  void Take(std::string_view bytes) {
    if (!inLine_) {
      inLine_ = true;
      if (count_ < maxLines_) kept_.emplace_back();
    }
    if (count_ >= maxLines_) return;
    std::string& line = kept_.back();
    line.append(bytes.substr(0, maxLength_ - std::min(maxLength_, line.size())));
  }

  std::size_t maxLines_, maxLength_;
  std::vector<std::string> kept_;
  std::size_t count_ = 0;
  bool inLine_ = false;
  bool afterCr_ = false;
  bool ended_ = false;
};

}  // namespace zephanor::config
