/*
 * Walks the scsi_generic and block classes of sysfs and joins what they say about one drive into
 * one record, keyed by its SCSI address. The scsi_generic walk comes first; the block walk then
 * adds the sr name, or a new record for a drive without an sg node. Files or folders that cannot
 * be read count as empty, so they shorten the result rather than report an error.
 */
#include "command/linux_devices.h"

#include <algorithm>
#include <fstream>
#include <map>

namespace vrx::linux_devices {

namespace fs = std::filesystem;

namespace {

// Only the first line counts; a missing file or a blank line gives an empty string.
std::string ReadTrimmed(const fs::path& file) {
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The SCSI address ("2:0:0:0") of the device behind a class entry, or "" if it is not optical.
std::string OpticalAddress(const fs::path& entry) {
    std::error_code error;
    if (ReadTrimmed(entry / "device" / "type") != "5") return {};
    // The resolved link's last part is the address; unresolved, it would be "device" for each
    // entry and all drives would share one record.
    const fs::path device = fs::canonical(entry / "device", error);
    return error ? std::string() : device.filename().string();
}

// "sr10" after "sr9": by the number at the end, then by name.
bool NumberedBefore(const std::string& a, const std::string& b) {
    const auto number = [](const std::string& s) {
        const auto digits = s.find_first_of("0123456789");
        return digits == std::string::npos ? -1L : std::stol(s.substr(digits));
    };
    // Numbers decide only under the same first two characters: 9 < 10 puts "sr9" before "sr10",
    // which text order would reverse. A name without digits counts as -1.
    if (a.size() < 2 || b.size() < 2 || a.substr(0, 2) != b.substr(0, 2)) return a < b;
    return number(a) < number(b);
}

template <typename Visit>
void EachEntry(const fs::path& folder, Visit visit) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        visit(it->path());
}

}  // namespace

std::vector<OpticalDevice> FindOpticalDevices(const fs::path& sysfs) {
    std::map<std::string, OpticalDevice> byAddress;
    EachEntry(sysfs / "class" / "scsi_generic", [&](const fs::path& entry) {
        const std::string address = OpticalAddress(entry);
        if (address.empty()) return;
        OpticalDevice& d = byAddress[address];
        d.sgName = entry.filename().string();
        d.vendor = ReadTrimmed(entry / "device" / "vendor");
        d.model = ReadTrimmed(entry / "device" / "model");
    });
    EachEntry(sysfs / "class" / "block", [&](const fs::path& entry) {
        const std::string name = entry.filename().string();
        if (name.rfind("sr", 0) != 0) return;
        const std::string address = OpticalAddress(entry);
        if (address.empty()) return;
        OpticalDevice& d = byAddress[address];
        d.blockName = name;
        if (d.vendor.empty()) d.vendor = ReadTrimmed(entry / "device" / "vendor");
        if (d.model.empty()) d.model = ReadTrimmed(entry / "device" / "model");
    });
    std::vector<OpticalDevice> devices;
    for (auto& [address, device] : byAddress) devices.push_back(std::move(device));
    // The map yields addresses in text order, "10:0:0:0" before "2:0:0:0", so the names decide
    // here, with block devices ahead of drives that have only an sg node.
    std::sort(devices.begin(), devices.end(), [](const OpticalDevice& a, const OpticalDevice& b) {
        if (a.blockName.empty() != b.blockName.empty()) return !a.blockName.empty();
        return NumberedBefore(a.Name(), b.Name());
    });
    return devices;
}

}  // namespace vrx::linux_devices
