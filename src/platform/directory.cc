#include "platform/directory.h"

namespace zephanor::platform {

std::vector<std::string> Directory::List(std::string_view pattern) const {
  std::vector<std::string> names;
  List(pattern, names);
  return names;
}

}  // namespace zephanor::platform
