#include "driver/pass_order.h"

#include <unordered_map>

#include "core/dos_error.h"

namespace zephanor::driver {

namespace {
// The first line of a queue; a file without it is not one.
constexpr std::string_view kQueueHeader = "zephanor queue 1\n";
}  // namespace

PassOrder OrderForPass(std::vector<std::string> listed, std::string_view queueText,
                       std::size_t capacity) {
  PassOrder order;
  if (queueText.substr(0, kQueueHeader.size()) == kQueueHeader) {
    queueText.remove_prefix(kQueueHeader.size());
    // Where each listed name stands; a queued name gone since is passed over.
    std::unordered_map<std::string_view, std::size_t> at;
    for (std::size_t i = 0; i < listed.size(); ++i) at.emplace(listed[i], i);
    std::vector<bool> queued(listed.size(), false);
    std::vector<std::string> first;
    // Only whole lines: a queue cut short names fewer messages, never others.
    for (std::size_t end = queueText.find('\n'); end != std::string_view::npos;
         end = queueText.find('\n')) {
      const auto it = at.find(queueText.substr(0, end));
      if (it != at.end() && !queued[it->second]) {
        queued[it->second] = true;
        first.push_back(listed[it->second]);
      }
      queueText.remove_prefix(end + 1);
    }
    for (std::size_t i = 0; i < listed.size(); ++i) {
      if (!queued[i]) first.push_back(std::move(listed[i]));
    }
    listed = std::move(first);
  }
  if (listed.size() > capacity) {
    order.left.assign(
        std::make_move_iterator(listed.begin() + static_cast<std::ptrdiff_t>(capacity)),
        std::make_move_iterator(listed.end()));
    listed.resize(capacity);
  }
  order.taken = std::move(listed);
  return order;
}

std::string QueueText(const std::vector<std::string>& names) {
  std::string text(kQueueHeader);
  for (const std::string& name : names) text += name + "\n";
  return text;
}

std::string ReadQueue(platform::Directory& netmail) {
  try {
    // Asked of the disk, not the index: the listing leaves hidden names out.
    if (!netmail.Identity(kQueueName)) return "";
    return netmail.ReadMessage(kQueueName).bytes;
  } catch (const core::DosError&) {
    return "";
  }
}

void KeepQueue(platform::Directory& netmail, const std::vector<std::string>& left) {
  std::string temp;
  try {
    const bool exists = netmail.Identity(kQueueName).has_value();
    if (left.empty()) {
      if (exists) netmail.Delete(kQueueName);
      return;
    }
    // Whole or not at all: a killed run leaves the last queue or this one.
    temp = netmail.WriteTemporary(QueueText(left), nullptr).name;
    std::string placed;
    if (exists) {
      netmail.ReplaceWith(temp, kQueueName);
    } else if (!netmail.PlaceAs(temp, kQueueName, placed)) {
      netmail.DropTemporary(temp);
    }
  } catch (const core::DosError&) {
    if (!temp.empty()) netmail.DropTemporary(temp);
  }
}

}  // namespace zephanor::driver
