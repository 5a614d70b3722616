// The shipped discctl: the real drives only. Its arguments know neither --sim nor scenarios,
// so nothing asks it for a simulated computer.
#include "cli/program.h"

namespace vrx::cli {

std::vector<Scenario> ProgramScenarios() { return {}; }

std::unique_ptr<SimulatedRun> StartSimulation(const std::string&, const std::string&) { return nullptr; }

}  // namespace vrx::cli
