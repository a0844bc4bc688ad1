#pragma once
// The DOS error code a failure of the host system gives.

namespace zephanor::platform {

// The DOS error code for an error number of the host system (errno; on
// Windows, GetLastError()).
int DosCodeForHostError(int hostError);

}  // namespace zephanor::platform
