#include <grp.h>
#include <sys/stat.h>

#include "cli/candidates.h"
#include "command/linux_devices.h"

namespace vrx::cli {

std::vector<Candidate> SystemCandidates() {
    std::vector<Candidate> candidates;
    for (const linux_devices::OpticalDevice& d : linux_devices::FindOpticalDevices())
        candidates.push_back({d.Name(), d.sgName.empty() ? std::string() : "/dev/" + d.sgName, 0});
    return candidates;
}

std::string AccessHint(const std::string& path) {
    struct stat node;
    if (::stat(path.c_str(), &node) != 0) return {};
    const struct group* owner = ::getgrgid(node.st_gid);
    const std::string group = owner ? owner->gr_name : std::to_string(node.st_gid);
    return "add your user to the group '" + group + "' that owns " + path + " (sudo usermod -aG " + group +
           " $USER, then log in again), or give it access with a udev rule";
}

}  // namespace vrx::cli
