// discctl-sim: with --sim, discctl on the simulated computer that the scenario sets up.
#include "cli/program_sim.h"

#include "cli/program.h"

namespace vrx::cli {

void SimulatedComputer::InsertDisc(char letter) {
    // The disc goes in at the simulated computer's own time, not at that of the real clock.
    if (sim::VrxDrive* drive = computer_.Vrx(letter)) drive->InsertDisc(computer_.Now());
}

void SimulatedComputer::ExpectTimeout(std::chrono::seconds timeout) { computer_.ExpectTimeout(timeout); }

std::vector<Scenario> ProgramScenarios() {
    std::vector<Scenario> scenarios;
    // Scenario holds views and not copies, so the names and descriptions must outlive the returned
    // list.
    for (std::string_view name : sim::ScenarioNames()) scenarios.push_back({name, sim::ScenarioDescription(name)});
    return scenarios;
}

namespace {
// Owns the simulated computer. Drives hands out a reference into it, so the run has to outlive
// every use of that storage system.
class ScenarioRun final : public SimulatedRun {
public:
    StorageSystem& Drives() override { return computer; }
    // The temporary wrapper holds only a reference, so the disc reaches this run's computer.
    void InsertDisc(char letter) override { SimulatedComputer(computer).InsertDisc(letter); }
    void ExpectTimeout(std::chrono::seconds timeout) override { computer.ExpectTimeout(timeout); }

    sim::Computer computer;
};
}  // namespace

std::unique_ptr<SimulatedRun> StartSimulation(const std::string& scenario, const std::string& traceFile) {
    auto run = std::make_unique<ScenarioRun>();
    // The name is not checked here; ParseArguments has already looked it up in the program's
    // scenarios.
    sim::LoadScenario(run->computer, scenario);
    if (!traceFile.empty() && !run->computer.TraceToFile(traceFile)) return nullptr;
    return run;
}

}  // namespace vrx::cli
