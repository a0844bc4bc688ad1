#include "driver/pass_order.h"

#include <algorithm>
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

PassOrder OrderFrom(std::vector<std::string> listed, std::uint64_t start, std::size_t capacity) {
  if (listed.empty()) return {};
  const auto at = static_cast<std::ptrdiff_t>(start % listed.size());
  std::rotate(listed.begin(), listed.begin() + at, listed.end());
  return OrderForPass(std::move(listed), "", capacity);
}

std::uint64_t MovingStart(std::int64_t wallTime) {
  // Seconds through a mixing function (splitmix64's finaliser): runs a fixed
  // interval apart land on unrelated points, whatever the interval.
  std::uint64_t x = static_cast<std::uint64_t>(wallTime / 1000000000);
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

QueueRead ReadQueue(dosfs::Directory& netmail) {
  try {
    // Asked of the disk, not the index: the listing leaves hidden names out.
    if (!netmail.Identity(kQueueName)) return {};
    return {netmail.ReadMessage(kQueueName).bytes, std::nullopt};
  } catch (const core::DosError& e) {
    return {"", e};
  }
}

std::optional<core::DosError> KeepQueue(dosfs::Directory& netmail,
                                        const std::vector<std::string>& left) {
  std::string temp;
  try {
    const bool exists = netmail.Identity(kQueueName).has_value();
    if (left.empty()) {
      if (exists) netmail.Delete(kQueueName);
      return std::nullopt;
    }
    // Whole or not at all: a killed run leaves the last queue or this one.
    temp = netmail.WriteTemporary(QueueText(left), nullptr).name;
    std::string placed;
    // Something made under the name since it was looked for is replaced as
    // the last queue would have been.
    if (exists || !netmail.PlaceAs(temp, kQueueName, placed)) {
      netmail.ReplaceWith(temp, kQueueName);
    }
    return std::nullopt;
  } catch (const core::DosError& e) {
    if (!temp.empty()) netmail.DropTemporary(temp);
    return e;
  }
}

PassPlan PlanPass(dosfs::Directory& netmail, std::vector<std::string> listed, std::size_t capacity,
                  bool keep, std::int64_t wallTime) {
  PassPlan plan;
  QueueRead read = ReadQueue(netmail);
  if (listed.size() <= capacity) {
    // The pass takes every message: no queue is needed, and none is in the way.
    plan.order = OrderForPass(std::move(listed), read.text, capacity);
    if (keep) KeepQueue(netmail, {});
    return plan;
  }
  // A queue that cannot be read would leave the same messages behind on
  // every pass; so would one that cannot be kept (the one read is stale).
  const std::uint64_t start = MovingStart(wallTime);
  if (read.failure) {
    plan.obstacle = std::move(read.failure);
    plan.order = OrderFrom(std::move(listed), start, capacity);
    // Kept, it gives the next pass its order again.
    if (keep) {
      if (std::optional<core::DosError> failure = KeepQueue(netmail, plan.order.left)) {
        plan.obstacle = std::move(failure);
      }
    }
    return plan;
  }
  plan.order = OrderForPass(std::move(listed), read.text, capacity);
  if (!keep) return plan;
  if (std::optional<core::DosError> failure = KeepQueue(netmail, plan.order.left)) {
    plan.obstacle = std::move(failure);
    // The stale queue orders every pass alike: a start that moves over that
    // order reaches every message all the same.
    std::vector<std::string> all = std::move(plan.order.taken);
    all.insert(all.end(), std::make_move_iterator(plan.order.left.begin()),
               std::make_move_iterator(plan.order.left.end()));
    plan.order = OrderFrom(std::move(all), start, capacity);
  }
  return plan;
}

}  // namespace zephanor::driver
