/*
 * Turns the optical devices found on Linux into candidates and words the hints for drives that
 * cannot be opened or found.
 */
#include <grp.h>
#include <sys/stat.h>

#include "cli/candidates.h"
#include "cli/doctor.h"
#include "command/linux_devices.h"

namespace vrx::cli {

std::vector<Candidate> SystemCandidates() {
    std::vector<Candidate> candidates;
    // A device without an sg node keeps an empty path, which DoctorVerdict reports as unusable.
    for (const linux_devices::OpticalDevice& d : linux_devices::FindOpticalDevices())
        candidates.push_back({d.Name(), d.sgName.empty() ? std::string() : "/dev/" + d.sgName, 0});
    return candidates;
}

std::string AccessHint(const std::string& path) {
    struct stat node;
    if (::stat(path.c_str(), &node) != 0) return {};
    const struct group* owner = ::getgrgid(node.st_gid);
    // A group without a name entry is shown by its number.
    return AccessHintFor(path, node.st_mode, node.st_gid, owner ? owner->gr_name : std::to_string(node.st_gid));
}

std::string NoDriveHint() {
    return "Check that the drive is switched on and its USB cable plugged in. Then 'lsscsi -g' (package lsscsi) "
           "should list it as a cd/dvd device with its /dev/sgN, and 'sudo dmesg' shows what the kernel said when "
           "it was plugged in.";
}

}  // namespace vrx::cli
