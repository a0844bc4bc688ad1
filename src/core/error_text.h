#pragma once
// The error texts the program shows and logs beside a DOS error code.

#include <string>
#include <string_view>

#include "core/routines.h"

namespace zephanor::core {

// The text of an error code; codes without a text of their own read
// "Unknown Type?!" (256 and 257 read empty, as the table ends there).
std::string_view ErrText(int code);

// "ERROR #53 {File Not Found}": how an error code is named wherever it is
// shown or logged.
std::string ErrorLine(int code);
// The log's form with the routine: "ERROR #53 {File Not Found} IN ROUTINE #26".
std::string ErrorInRoutine(int code, int routine);

}  // namespace zephanor::core
