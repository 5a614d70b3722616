// The simulated build: the program works on the simulated computer. The scenario comes from
// DISCPANEL_SIM (default "two"); DISCPANEL_SIM_TRACE names a file for the drive's trace.
#include "qt/discpanel/program.h"
#include "sim/sim.h"

namespace vrx::qt {

PanelSystem PrepareSystem() {
    vrx::sim::UseComputerOfEnvironment("DISCPANEL_SIM", "DISCPANEL_SIM_TRACE", "two");
    // What the system allows says nothing about the simulated drive.
    return {vrx::LetterCandidates, false, QStringLiteral(VRX_HELP_FOLDER)};
}

// The simulated computer's drives stay where the scenario put them.
std::unique_ptr<DriveMonitor> MakeDriveMonitor() { return std::make_unique<DriveMonitor>(); }

}  // namespace vrx::qt
