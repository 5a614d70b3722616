// discpop-sim: the simulated computer of the Windows discpop-sim's scenarios, whose drives sit at
// drive letters; searched from D to Z, as the Windows discpop searches them.
#include <chrono>
#include <cstdlib>

#include "command/commands.h"
#include "qt/discpop_drives.h"
#include "sim/sim.h"

namespace discpop {

namespace {

vrx::sim::Computer& Simulated() {
    static vrx::sim::Computer computer;
    return computer;
}

}  // namespace

bool SetUpDrives() {
    vrx::sim::Computer& computer = Simulated();
    const char* scenario = std::getenv("DISCPOP_SIM");
    if (!vrx::sim::LoadScenario(computer, scenario && *scenario ? scenario : "two")) return false;
    // discpop's own time-outs: 10 s for the identity read, 15 s for the eject.
    computer.ExpectTimeout(0x3C, std::chrono::seconds(10));
    computer.ExpectTimeout(0x1B, std::chrono::seconds(15));
    if (const char* path = std::getenv("DISCPOP_SIM_TRACE"); path && *path && !computer.TraceToFile(path))
        return false;
    return true;
}

std::vector<std::string> DrivePaths() {
    std::vector<std::string> paths;
    for (char letter = 'D'; letter <= 'Z'; ++letter) paths.push_back(vrx::DevicePath(letter));
    return paths;
}

vrx::StorageSystem& DriveStorage() { return Simulated(); }

}  // namespace discpop
