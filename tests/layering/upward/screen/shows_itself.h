#pragma once
// The screen model is below the machine that shows it.
#include "platform/console_io.h"
