// The Windows backend: what a failed device-control request's error code is taken for. A
// time-out or a device that is gone must not be reported as a refusal, nor the other way round.
#include <windows.h>

#include <gtest/gtest.h>

#include "command/storage_win32.h"

namespace vrx {
namespace {

TEST(Win32RequestFailure, ErrorCodes) {
    struct Case {
        const char* name;
        DWORD error;
        RequestFailure failure;
    } cases[] = {
        // The storage stack's time-out (STATUS_IO_TIMEOUT), and the system's general one.
        {"ERROR_SEM_TIMEOUT", ERROR_SEM_TIMEOUT, RequestFailure::TimedOut},
        {"ERROR_TIMEOUT", ERROR_TIMEOUT, RequestFailure::TimedOut},
        // Unplugged, or its port gave up on it, as the storage and USB stacks name it.
        {"ERROR_DEVICE_NOT_CONNECTED", ERROR_DEVICE_NOT_CONNECTED, RequestFailure::DeviceGone},
        {"ERROR_DEV_NOT_EXIST", ERROR_DEV_NOT_EXIST, RequestFailure::DeviceGone},
        {"ERROR_NO_SUCH_DEVICE", 433, RequestFailure::DeviceGone},
        {"ERROR_DEVICE_REMOVED", ERROR_DEVICE_REMOVED, RequestFailure::DeviceGone},
        {"ERROR_FILE_NOT_FOUND", ERROR_FILE_NOT_FOUND, RequestFailure::DeviceGone},
        {"ERROR_INVALID_DRIVE", ERROR_INVALID_DRIVE, RequestFailure::DeviceGone},
        // Refusals and faults of a device that is there, a handle that was never good, no code at all.
        {"ERROR_SUCCESS", ERROR_SUCCESS, RequestFailure::Other},
        {"ERROR_INVALID_FUNCTION", ERROR_INVALID_FUNCTION, RequestFailure::Other},
        {"ERROR_ACCESS_DENIED", ERROR_ACCESS_DENIED, RequestFailure::Other},
        {"ERROR_INVALID_HANDLE", ERROR_INVALID_HANDLE, RequestFailure::Other},
        {"ERROR_NOT_READY", ERROR_NOT_READY, RequestFailure::Other},
        {"ERROR_CRC", ERROR_CRC, RequestFailure::Other},
        {"ERROR_GEN_FAILURE", ERROR_GEN_FAILURE, RequestFailure::Other},
        {"ERROR_INVALID_PARAMETER", ERROR_INVALID_PARAMETER, RequestFailure::Other},
        {"ERROR_IO_DEVICE", ERROR_IO_DEVICE, RequestFailure::Other},
        {"ERROR_OPERATION_ABORTED", ERROR_OPERATION_ABORTED, RequestFailure::Other},
    };
    for (const Case& c : cases) EXPECT_EQ(win32::RequestFailureOf(c.error), c.failure) << c.name;
}

}  // namespace
}  // namespace vrx
