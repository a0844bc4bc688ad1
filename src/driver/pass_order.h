#pragma once
// Which messages a pass takes when the netmail directory holds more than one
// pass lists. Those the last pass left come first, in the order it left them,
// then the others in directory order; what this pass leaves is kept for the
// next one in a hidden file of the netmail directory. So a message left once
// moves up every pass until one takes it, and none waits for ever behind
// messages that stay (already formatted, echomail, refused). Where that file
// cannot be read or kept, each pass starts at another point of the listing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dos_error.h"
#include "dosfs/directory.h"

namespace zephanor::driver {

// The names the last pass left, in the netmail directory.
inline constexpr std::string_view kQueueName = ".zephanor-queue";

struct PassOrder {
  std::vector<std::string> taken;  // at most the capacity, in the order to work them
  std::vector<std::string> left;   // for the next pass, in the order it takes them
};

// Orders the names a listing gave (directory order) after the text of the
// queue the last pass left ("" for none).
PassOrder OrderForPass(std::vector<std::string> listed, std::string_view queueText,
                       std::size_t capacity);
std::string QueueText(const std::vector<std::string>& names);
// Without a queue: `capacity` names in directory order from the one at
// `start` (taken modulo their number) on, going round to the first.
PassOrder OrderFrom(std::vector<std::string> listed, std::uint64_t start, std::size_t capacity);
// Where a pass without its queue starts, from the wall time of the run
// (nanoseconds since 1970): another point for each second, spread over the
// listing, so that runs at any interval reach every message within a few.
std::uint64_t MovingStart(std::int64_t wallTime);

// The queue the last pass left in the directory: its text, "" when there is
// none; or why it could not be read.
struct QueueRead {
  std::string text;
  std::optional<core::DosError> failure;
};
QueueRead ReadQueue(dosfs::Directory& netmail);
// Keeps the names left for the next pass (none: no queue); what kept it from
// doing so, with nothing changed.
std::optional<core::DosError> KeepQueue(dosfs::Directory& netmail,
                                        const std::vector<std::string>& left);

// The order of this pass, with what stood in the way of the queue.
struct PassPlan {
  PassOrder order;
  // Why the queue could not be read or kept on a pass that needed it (the
  // listing held more than a pass takes): the pass then started at
  // MovingStart(). Nothing when the queue did its work.
  std::optional<core::DosError> obstacle;
};
// Orders the listed names for this pass and, with `keep`, keeps what it
// leaves for the next; nothing is shown or logged.
PassPlan PlanPass(dosfs::Directory& netmail, std::vector<std::string> listed, std::size_t capacity,
                  bool keep, std::int64_t wallTime);

}  // namespace zephanor::driver
