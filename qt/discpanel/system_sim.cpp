// The simulated build: the program works on the simulated computer. The scenario comes from
// DISCPANEL_SIM (default "two"); DISCPANEL_SIM_TRACE names a file for the drive's trace.
#include <cstdlib>

#include "command/storage.h"
#include "qt/discpanel/program.h"
#include "sim/sim.h"

namespace vrx::qt {

PanelSystem PrepareSystem() {
    static vrx::sim::Computer computer;
    const char* scenario = std::getenv("DISCPANEL_SIM");
    if (!vrx::sim::LoadScenario(computer, scenario && *scenario ? scenario : "two")) vrx::sim::LoadScenario(computer, "two");
    if (const char* trace = std::getenv("DISCPANEL_SIM_TRACE")) computer.TraceToFile(trace);
    computer.UseRealTime(true);
    static vrx::StorageScope scope(computer);  // for the whole process
    // What the system allows says nothing about the simulated drive.
    return {vrx::LetterCandidates, false, QStringLiteral(VRX_HELP_FOLDER)};
}

// The simulated computer's drives stay where the scenario put them.
std::unique_ptr<DriveMonitor> MakeDriveMonitor() { return std::make_unique<DriveMonitor>(); }

}  // namespace vrx::qt
