// The optical drives of a Linux system, found in sysfs. Linux only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vrx::linux_devices {

struct OpticalDevice {
    std::string blockName;  // "sr0", or "" when the CD-ROM driver has no block device for it
    std::string sgName;     // "sg1", or "" when the sg driver has no node for it (not loaded)
    std::string vendor;     // as the kernel read it from INQUIRY, blanks trimmed
    std::string model;

    // How the user knows the drive: its block device, else its sg node.
    const std::string& Name() const { return blockName.empty() ? sgName : blockName; }
};

// Every SCSI device of type 5 (CD/DVD) under `sysfs`, by its block device then its sg node,
// in the order of their numbers. `sysfs` is "/sys" except in tests.
std::vector<OpticalDevice> FindOpticalDevices(const std::filesystem::path& sysfs = "/sys");

}  // namespace vrx::linux_devices
