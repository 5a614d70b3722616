// The simulated build: the program works on the simulated computer. The scenario comes from
// DISCPANEL_SIM (default "two"); DISCPANEL_SIM_TRACE names a file for the drive's trace.
#include "shell/app.h"
#include "sim/sim.h"

void PrepareStorage() { vrx::sim::UseComputerOfEnvironment("DISCPANEL_SIM", "DISCPANEL_SIM_TRACE", "two"); }
