#pragma once
// Which messages a pass takes when the netmail directory holds more than one
// pass lists. Those the last pass left come first, in the order it left them,
// then the others in directory order; what this pass leaves is kept for the
// next one in a hidden file of the netmail directory. So a message left once
// moves up every pass until one takes it, and none waits for ever behind
// messages that stay (already formatted, echomail, refused).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory.h"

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

// The queue the last pass left in the directory; "" when there is none or it
// cannot be read (the order is all it decides).
std::string ReadQueue(platform::Directory& netmail);
// Keeps the names left for the next pass (none: no queue). A failure is
// passed over: the next pass then takes the directory order.
void KeepQueue(platform::Directory& netmail, const std::vector<std::string>& left);

}  // namespace zephanor::driver
