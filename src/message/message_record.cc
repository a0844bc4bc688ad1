/*
 * Keeps a message's text in one string and its lines as stretches of that string, so emptying or
 * editing a line moves no bytes.
 */
#include "message/message_record.h"

#include <utility>

namespace zephanor::message {

namespace {
// Room for the entries of an ordinary message, taken once.
constexpr std::size_t kUsualEntries = 64;
}  // namespace

MessageLines::MessageLines(std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) Append(text);
}

// No entry is left, not even the header's, so entry 0 must be appended before it is read.
void MessageLines::Hold(std::string bytes) {
  bytes_ = std::move(bytes);
  entries_.clear();
  if (entries_.capacity() < kUsualEntries) entries_.reserve(kUsualEntries);
}

std::string MessageLines::Release() {
  Clear();
  std::string bytes = std::move(bytes_);
  bytes_.clear();
  return bytes;
}

void MessageLines::Append(std::string_view text) {
  // The offset is taken before the text is added: behind 190 bytes, five more become {190, 5}.
  entries_.push_back({bytes_.size(), text.size()});
  bytes_ += text;
}

std::span<char> MessageLines::Edit(std::size_t i) {
  const Entry& e = entries_[i];
  return std::span<char>(bytes_).subspan(e.offset, e.length);
}

}  // namespace zephanor::message
