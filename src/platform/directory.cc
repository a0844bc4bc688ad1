#include "platform/directory.h"

namespace zephanor::platform {

std::string TooLargeCause(std::size_t limit) {
  std::string text = "larger than ";
  if (limit % (std::size_t{1} << 20) == 0) {
    text += std::to_string(limit >> 20) + " MiB (" + std::to_string(limit) + " bytes)";
  } else {
    text += std::to_string(limit) + " bytes";
  }
  return text + ", the most zephanor reads of one file";
}

std::vector<std::string> Directory::List(std::string_view pattern) const {
  std::vector<std::string> names;
  List(pattern, names);
  return names;
}

}  // namespace zephanor::platform
