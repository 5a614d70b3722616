/*
 * Finds the first supported drive among the device paths and ejects its disc, sending each command
 * through the storage system as a pass-through block.
 */
#include "qt/tray_eject.h"

#include <cstdint>

#include "trayeject/tray_logic.h"

namespace discpop {

namespace {

// One pass-through request on an open device, as the Windows discpop makes it.
auto Through(vrx::StorageSystem& storage, vrx::NativeHandle handle) {
    // The block is both input and output, so the reply lands in the caller's block. The raw handle
    // is captured, so the DeviceHandle it came from must outlive the lambda.
    return [&storage, handle](PassThroughBlock& block) {
        return storage.Control(handle, vrx::kIoctlScsiPassThroughDirect, &block, sizeof block, &block, sizeof block);
    };
}

vrx::DeviceHandle Open(vrx::StorageSystem& storage, const std::string& path) {
    return {storage, storage.Open(path, vrx::DeviceAccess::ReadWrite)};
}

}  // namespace

std::string EjectFirstSupported(const std::vector<std::string>& paths, vrx::StorageSystem& storage) {
    std::uint8_t identity[kIdentityBlockLength];
    for (const std::string& path : paths) {
        bool supported = false;
        // The probe's scope is this if statement, so it is gone before the path is opened again.
        if (vrx::DeviceHandle probe = Open(storage, path); probe.IsOpen())
            supported = IsSupportedDrive(Through(storage, probe.Get()), identity);
        if (!supported) continue;
        vrx::DeviceHandle drive = Open(storage, path);
        // A supported drive that does not open again ends the search; later paths are not tried.
        if (!drive.IsOpen()) return {};
        TrayEject(Through(storage, drive.Get()));
        return path;
    }
    return {};
}

}  // namespace discpop
