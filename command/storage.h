// The seam between the command layer and the operating system's storage calls.
//
// Everything the command layer asks of the system goes through one StorageSystem:
// open a device path, send a device-control request, close, and pause. The build picks
// the platform's own implementation (PlatformStorage); the simulated drive implements the
// same interface, so code under test runs unchanged on it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

namespace vrx {

// How a device path is opened.
enum class DeviceAccess : std::uint8_t {
    ReadWrite,  // read and write access: needed for the pass-through request
    NoAccess,   // no access rights: enough for the media-change-notification request
};

// Why the last Open failed.
enum class OpenFailure : std::uint8_t {
    None,
    NotFound,      // nothing at that path
    AccessDenied,  // there, but this user may not open it so
    NotScsi,       // there and opened, but not a device that takes SCSI commands (a file, /dev/null)
    Other,
};

// Why the last request that was not carried out failed.
enum class RequestFailure : std::uint8_t {
    None,
    TimedOut,    // the device did not answer within the request's time-out
    DeviceGone,  // the device is no longer there
    Other,       // refused by the system, or no reason known
};

// A system handle as an integer; kNoHandle is "not open".
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

// Device-control codes that the command layer sends.
inline constexpr std::uint32_t kIoctlScsiPassThroughDirect = 0x4D014;
inline constexpr std::uint32_t kIoctlStorageMcnControl = 0x2D0944;

class StorageSystem {
public:
    virtual ~StorageSystem() = default;

    // Opens a device path ("\\.\E:" on Windows). Returns kNoHandle when it cannot be opened.
    virtual NativeHandle Open(const std::string& path, DeviceAccess access) = 0;

    // One device-control request, as DeviceIoControl takes it. Returns false when the
    // request itself could not be carried out (bad handle, device gone, malformed request);
    // the outcome of a SCSI command is in the returned pass-through block, not here.
    virtual bool Control(NativeHandle handle, std::uint32_t code, void* in, std::uint32_t inSize,
                         void* out, std::uint32_t outSize) = 0;

    virtual void Close(NativeHandle handle) = 0;

    // Why the last Control that returned false was not carried out.
    virtual RequestFailure LastRequestFailure() const { return RequestFailure::Other; }

    // Why the last Open returned kNoHandle, with the system's own error number (0 if none).
    virtual OpenFailure LastOpenFailure() const { return OpenFailure::Other; }
    virtual int LastOpenError() const { return 0; }

    // Blocks the calling thread; the simulated drive advances its own clock instead.
    virtual void Pause(std::chrono::milliseconds duration) = 0;

    // A steady clock, on which the command layer measures how long a request took: the
    // system's; the simulated drive's own clock, which Pause and its slow answers advance.
    virtual std::chrono::milliseconds SteadyTime() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};

// The platform's own storage calls; defined by the backend file the build picks.
StorageSystem& PlatformStorage();

// The storage system in use: that of the innermost StorageScope alive, else the platform's.
StorageSystem& Storage();

// Puts a storage system in use for as long as the scope lives: a test, a fuzz run, a program
// that works on the simulated drive. On leaving, while that storage is still alive, it empties
// the drive record (the command handle closed, the letter and path forgotten, the last answer
// cleared) and resumes media-change notification; then it puts back the storage system and
// the command time-out that were in use when it began. Scopes nest; an inner one leaves no
// drive open for the outer one either. Declare the storage before the scope, so that it
// outlives it.
class StorageScope {
public:
    explicit StorageScope(StorageSystem& storage);
    ~StorageScope();
    StorageScope(const StorageScope&) = delete;
    StorageScope& operator=(const StorageScope&) = delete;

private:
    StorageSystem* previous_;
    std::chrono::seconds previousTimeout_;
};

// Owns one open handle and closes it on the storage system that opened it. Move-only.
class DeviceHandle {
public:
    DeviceHandle() = default;
    DeviceHandle(StorageSystem& owner, NativeHandle handle) : owner_(&owner), handle_(handle) {}
    DeviceHandle(DeviceHandle&& other) noexcept { *this = std::move(other); }
    DeviceHandle& operator=(DeviceHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            owner_ = other.owner_;
            handle_ = other.handle_;
            other.handle_ = kNoHandle;
        }
        return *this;
    }
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;
    ~DeviceHandle() { Reset(); }

    bool IsOpen() const { return handle_ != kNoHandle; }
    NativeHandle Get() const { return handle_; }
    StorageSystem* Owner() const { return owner_; }

    void Reset() {
        if (IsOpen()) owner_->Close(handle_);
        handle_ = kNoHandle;
    }

private:
    StorageSystem* owner_ = nullptr;
    NativeHandle handle_ = kNoHandle;
};

}  // namespace vrx
