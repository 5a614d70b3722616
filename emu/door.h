// What the handler's process asks of a front door while it serves, and what a door needs from
// it: whether to end, and a pending power cycle of the drive to carry out.
#pragma once

#include <functional>

#include "sim/sim.h"

namespace vrx::emu {

struct DoorControl {
    std::function<bool()> stopRequested;
    // True once when a power cycle was asked for since the last call.
    std::function<bool()> takePowerCycle;
    // The drive's clock.
    std::function<sim::Millis()> now;
};

}  // namespace vrx::emu
