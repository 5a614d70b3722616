// The shipped discpop: the system's optical drives, by their SCSI generic nodes in the order
// the system numbers them (as discctl lists them).
#include "command/candidates.h"
#include "qt/discpop_drives.h"

namespace discpop {

bool SetUpDrives() { return true; }

std::vector<std::string> DrivePaths() {
    std::vector<std::string> paths;
    for (const vrx::Candidate& candidate : vrx::SystemCandidates())
        if (!candidate.path.empty()) paths.push_back(candidate.path);
    return paths;
}

vrx::StorageSystem& DriveStorage() { return vrx::PlatformStorage(); }

}  // namespace discpop
