#include "qt/discpanel/program.h"

namespace vrx::qt {

// The real program works on the system's optical drives, found as discctl finds them.
PanelSystem PrepareSystem() { return {vrx::SystemCandidates, true, QStringLiteral(VRX_HELP_FOLDER)}; }

std::unique_ptr<DriveMonitor> MakeDriveMonitor() { return std::make_unique<UdevDriveMonitor>(); }

}  // namespace vrx::qt
