#include <grp.h>
#include <fstream>
#include <sys/stat.h>

#include "command/candidates.h"
#include "command/doctor.h"
#include "command/linux_devices.h"

namespace vrx {

std::vector<Candidate> SystemCandidates() {
    std::vector<Candidate> candidates;
    for (const linux_devices::OpticalDevice& d : linux_devices::FindOpticalDevices())
        candidates.push_back({d.Name(), d.sgName.empty() ? std::string() : "/dev/" + d.sgName, 0});
    return candidates;
}

namespace {

// A SCSI device attribute as sysfs shows it (the INQUIRY field, padded with blanks), trimmed.
std::string DeviceAttribute(const std::string& node, const char* name) {
    const std::string base = node.substr(node.find_last_of('/') + 1);
    std::ifstream in("/sys/class/scsi_generic/" + base + "/device/" + name);
    std::string value;
    std::getline(in, value);
    value.erase(value.find_last_not_of(" \n") + 1);
    return value;
}

// Whether the package's udev rule is installed and matches the device behind the node, as the
// rule itself matches: the vendor TALVOREN and a model with VRX-K210 in it.
bool RuleCovers(const std::string& node) {
    struct stat rule;
    if (::stat(kUdevRuleFile, &rule) != 0) return false;
    return DeviceAttribute(node, "vendor") == "TALVOREN" &&
           DeviceAttribute(node, "model").find("VRX-K210") != std::string::npos;
}

}  // namespace

std::string AccessHint(const std::string& path) {
    struct stat node;
    if (::stat(path.c_str(), &node) != 0) return {};
    const struct group* owner = ::getgrgid(node.st_gid);
    return AccessHintFor(path, node.st_mode, node.st_gid, owner ? owner->gr_name : std::to_string(node.st_gid),
                         RuleCovers(path));
}

std::string NoDriveHint() {
    return "Check that the drive is switched on and its USB cable plugged in. Then 'lsscsi -g' (package lsscsi) "
           "should list it as a cd/dvd device with its /dev/sgN, and 'sudo dmesg' shows what the kernel said when "
           "it was plugged in.";
}

}  // namespace vrx
