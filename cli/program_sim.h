// discctl-sim's simulated drive: discctl's view of a simulated computer (sim/), for
// discctl-sim and for the tests that run discctl in-process on one.
#pragma once

#include "cli/discctl.h"
#include "sim/sim.h"

namespace vrx::cli {

class SimulatedComputer : public Simulation {
public:
    explicit SimulatedComputer(sim::Computer& computer) : computer_(computer) {}
    // A drive at the letter that is no VRX-K210 takes no disc.
    void InsertDisc(char letter) override;
    void ExpectTimeout(std::chrono::seconds timeout) override;

private:
    sim::Computer& computer_;
};

}  // namespace vrx::cli
