#pragma once
// Reading a text file line by line, as the configuration and control files
// are read: a line ends at CR LF, CR or LF, so a file saved by a DOS or a
// Unix editor reads as its lines; a Ctrl-Z byte ends the file. The last line
// may lack its line end.

#include <string>
#include <string_view>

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

}  // namespace zephanor::config
