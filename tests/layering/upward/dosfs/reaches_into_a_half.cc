// The DOS view reaches the host only through platform/file_system.h.
#include "platform/posix/host.h"
