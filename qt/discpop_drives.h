// The drives discpop works on; the build picks the file that fills this in:
// discpop_real.cpp (the shipped discpop: the system's optical drives) or discpop_sim.cpp
// (discpop-sim: the simulated computer of the scenario DISCPOP_SIM, "two" by default, its
// commands written to the file DISCPOP_SIM_TRACE names).
#pragma once

#include <string>
#include <vector>

#include "command/storage.h"

namespace discpop {

// Sets the drives up; false when that failed (an unknown scenario), and the program ends.
bool SetUpDrives();

// The device paths to search, in order, as they are now.
std::vector<std::string> DrivePaths();

// Where the commands go.
vrx::StorageSystem& DriveStorage();

}  // namespace discpop
