// The front door onto the kernel's SCSI target: the commands of a userspace backstore's ring
// served by the device model, one after the other in ring order.
#pragma once

#include <string>

#include "emu/door.h"
#include "emu/uio_ring.h"

namespace vrx::emu {

struct RingDoorOptions {
    // Removed when the drive drops off the bus, as a removed USB drive's logical unit goes.
    std::string lunLink;
};

// Serves until the control asks to stop. A held command holds every later one too. Throws
// when the ring's device fails.
void ServeRing(UioRing& uio, DriveModel& model, const RingDoorOptions& options, const DoorControl& control);

}  // namespace vrx::emu
