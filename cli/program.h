// What tells discctl-sim from the shipped discctl, for main(). The build picks the file that
// defines these: program_real.cpp for discctl (the real drives only, no simulated drive in
// it), program_sim.cpp for discctl-sim.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/discctl.h"
#include "cli/options.h"
#include "command/storage.h"

namespace vrx::cli {

// A simulated computer set up for one run: the storage system its drives are reached through,
// and what discctl asks of it.
class SimulatedRun : public Simulation {
public:
    virtual StorageSystem& Drives() = 0;
};

// The scenarios that --sim takes; none in discctl.
std::vector<Scenario> ProgramScenarios();

// The simulated computer of a scenario that ProgramScenarios lists; when traceFile is not
// empty, the computer writes its trace of every request there. Null when that file cannot
// be written.
std::unique_ptr<SimulatedRun> StartSimulation(const std::string& scenario, const std::string& traceFile);

}  // namespace vrx::cli
