// Windows backend of the storage seam: CreateFileW, DeviceIoControl, CloseHandle, Sleep.
#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include <cstddef>

#include "command/passthrough.h"
#include "command/storage.h"
#include "command/storage_win32.h"

namespace vrx {

// Our block must be the platform's own structure, offset for offset, in every build.
#define VRX_SAME(field)                                                                  \
    static_assert(offsetof(ScsiPassThroughDirect, field) ==                              \
                      offsetof(SCSI_PASS_THROUGH_DIRECT, field),                         \
                  #field)
VRX_SAME(Length);
VRX_SAME(ScsiStatus);
VRX_SAME(PathId);
VRX_SAME(TargetId);
VRX_SAME(Lun);
VRX_SAME(CdbLength);
VRX_SAME(SenseInfoLength);
VRX_SAME(DataIn);
VRX_SAME(DataTransferLength);
VRX_SAME(TimeOutValue);
VRX_SAME(DataBuffer);
VRX_SAME(SenseInfoOffset);
VRX_SAME(Cdb);
#undef VRX_SAME
static_assert(sizeof(ScsiPassThroughDirect) == sizeof(SCSI_PASS_THROUGH_DIRECT));
static_assert(kIoctlScsiPassThroughDirect == IOCTL_SCSI_PASS_THROUGH_DIRECT);
static_assert(kIoctlStorageMcnControl == IOCTL_STORAGE_MCN_CONTROL);
static_assert(SCSI_IOCTL_DATA_OUT == 0 && SCSI_IOCTL_DATA_IN == 1 && SCSI_IOCTL_DATA_UNSPECIFIED == 2);
static_assert(sizeof(DWORD) == sizeof(std::uint32_t));  // GetLastError's codes, as the header takes them

namespace win32 {

// Not in every SDK's winerror.h: "A device which does not exist was specified."
constexpr DWORD kErrorNoSuchDevice = 433;

// The system's error codes for a request that did not reach its end: the storage stack's
// time-out (STATUS_IO_TIMEOUT comes back as ERROR_SEM_TIMEOUT), and a device that is no longer
// there (unplugged, or its port gave up on it), under the names the storage and USB stacks use.
RequestFailure RequestFailureOf(std::uint32_t error) {
    switch (error) {
        case ERROR_SEM_TIMEOUT:
        case ERROR_TIMEOUT: return RequestFailure::TimedOut;
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_DEV_NOT_EXIST:
        case kErrorNoSuchDevice:
        case ERROR_DEVICE_REMOVED:
        case ERROR_FILE_NOT_FOUND:
        case ERROR_INVALID_DRIVE: return RequestFailure::DeviceGone;
        default: return RequestFailure::Other;
    }
}

}  // namespace win32

namespace {

class Win32Storage final : public StorageSystem {
public:
    NativeHandle Open(const std::string& path, DeviceAccess access) override {
        std::wstring wide(path.begin(), path.end());  // device paths are plain ASCII
        const bool readWrite = access == DeviceAccess::ReadWrite;
        HANDLE h = CreateFileW(wide.c_str(), readWrite ? GENERIC_READ | GENERIC_WRITE : 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               readWrite ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            error_ = 0;
            return reinterpret_cast<NativeHandle>(h);
        }
        error_ = static_cast<int>(GetLastError());
        return kNoHandle;
    }

    OpenFailure LastOpenFailure() const override {
        switch (error_) {
            case 0: return OpenFailure::None;
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
            case ERROR_INVALID_DRIVE: return OpenFailure::NotFound;
            case ERROR_ACCESS_DENIED: return OpenFailure::AccessDenied;
            default: return OpenFailure::Other;
        }
    }
    int LastOpenError() const override { return error_; }

    bool Control(NativeHandle handle, std::uint32_t code, void* in, std::uint32_t inSize,
                 void* out, std::uint32_t outSize) override {
        DWORD returned = 0;
        if (DeviceIoControl(reinterpret_cast<HANDLE>(handle), code, in, inSize, out, outSize, &returned,
                            nullptr) != FALSE) {
            requestFailure_ = RequestFailure::None;
            return true;
        }
        requestFailure_ = win32::RequestFailureOf(GetLastError());
        return false;
    }
    RequestFailure LastRequestFailure() const override { return requestFailure_; }

    void Close(NativeHandle handle) override { CloseHandle(reinterpret_cast<HANDLE>(handle)); }

    void Pause(std::chrono::milliseconds duration) override {
        Sleep(static_cast<DWORD>(duration.count()));
    }

private:
    int error_ = 0;
    RequestFailure requestFailure_ = RequestFailure::None;
};

}  // namespace

StorageSystem& PlatformStorage() {
    static Win32Storage storage;
    return storage;
}

}  // namespace vrx
