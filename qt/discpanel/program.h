// What differs between discpanel and discpanel-sim: the drives they work on. The build links one
// of system_real.cpp (the system's optical drives, udev's events) and system_sim.cpp (the
// simulated computer of DISCPANEL_SIM).
#pragma once

#include <memory>

#include "qt/discpanel/main_window.h"
#include "qt/drive_monitor.h"

namespace vrx::qt {

// Puts the program's storage in use for the whole process and says what the window lists.
PanelSystem PrepareSystem();
// Where the window hears of drives that come and go.
std::unique_ptr<DriveMonitor> MakeDriveMonitor();

}  // namespace vrx::qt
