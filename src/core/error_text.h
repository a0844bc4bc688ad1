#pragma once
// The error texts the program shows and logs beside a DOS error code.

#include <string_view>

namespace zephanor::core {

// The text of an error code; codes without a text of their own read
// "Unknown Type?!" (256 and 257 read empty, as the table ends there).
std::string_view ErrText(int code);

}  // namespace zephanor::core
