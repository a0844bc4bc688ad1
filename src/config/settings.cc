/*
 * Defines one Settings object at namespace scope, starting from the struct's defaults.
 */
#include "config/settings.h"

namespace zephanor::config {
Settings settings;
}
