// The Windows backend of the storage seam: what it makes of the system's error codes, apart
// from the calls so that tests reach it. Windows only; the codes are GetLastError's, carried
// as plain 32-bit numbers so that no Windows header is needed here.
#pragma once

#include <cstdint>

#include "command/storage.h"

namespace vrx::win32 {

// Why a device-control request that failed with `error` did not reach its end: the storage
// stack's time-out, a device that is no longer there, or another reason.
RequestFailure RequestFailureOf(std::uint32_t error);

}  // namespace vrx::win32
