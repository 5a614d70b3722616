// The simulated drive's second front door: commands as the kernel's SCSI target hands them over
// (a CDB of the length the target gives it, the data as bytes) turned into the device model's
// Command, and its Outcome back into status, sense and data. The first front door is
// sim::Computer, behind the storage seam; both drive the same model.
//
// Besides the model's own commands it answers what a host's optical-drive driver sends on
// attach and open, as an MMC drive does: INQUIRY (standard and the vital product data pages 00
// and 80), REQUEST SENSE, GET CONFIGURATION and GET EVENT STATUS NOTIFICATION (these four never
// report a unit attention), and after the model's unit-attention and readiness checks READ
// CAPACITY, MODE SENSE (page 2A), READ TOC, PREVENT ALLOW MEDIUM REMOVAL and READ(10). Any other
// operation code gets ILLEGAL REQUEST 5/20/00 from the model.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command/trace.h"
#include "sim/sim.h"

namespace vrx::emu {

// Faults of the real stack, on top of the scenario's own.
struct FrontDoorKnobs {
    // The `hangNth`-th command with this operation code (1 = the first) is held: answered only
    // after `hangFor`, or never when that is empty.
    std::optional<std::uint8_t> hangOpcode;
    int hangNth = 1;
    std::optional<std::chrono::milliseconds> hangFor;
    // Every command with this operation code is answered CHECK CONDITION 4/44/00 with its whole
    // data-in buffer filled (a fixed pattern) and reported as transferred.
    std::optional<std::uint8_t> checkWithDataOpcode;
    // CHECK CONDITION answers carry an all-zero sense area.
    bool loseSense = false;
};

// What goes back for one command.
struct Served {
    std::uint8_t status = 0;
    std::vector<std::uint8_t> sense;   // 18 bytes of fixed-format sense with CHECK CONDITION, else empty
    std::vector<std::uint8_t> dataIn;  // the data-in bytes answered (its size is what was transferred)
    std::optional<std::chrono::milliseconds> holdFor;  // answer only after this long
    bool holdForever = false;                          // never answer
    TraceEntry entry;                                  // the trace record of the command
};

class FrontDoor {
public:
    // `device` answers the commands; when it is the VRX-K210, INQUIRY comes from its own
    // strings. `device` must outlive the front door.
    FrontDoor(sim::Device& device, FrontDoorKnobs knobs, std::string traceName = "emu");

    // Serves one command. `cdb` as the target delivered it (6 to 16 bytes; bytes beyond 12 are
    // not looked at), `dataOut` what the host sent, `dataLength` the size of the command's data
    // buffer, `now` the drive's clock.
    Served Serve(std::span<const std::uint8_t> cdb, std::span<const std::uint8_t> dataOut, std::uint32_t dataLength,
                 sim::Millis now);

    // True once the device has dropped off the bus.
    bool Gone(sim::Millis now) const { return !device_.OnBus(now); }

    // The data direction of an operation code, as the host sends it; None for ones this drive
    // does not know.
    static DataDirection DirectionOf(std::uint8_t opcode, std::uint32_t dataLength);

private:
    sim::Outcome Own(const sim::Command& c, bool& handled);
    sim::Outcome AfterModel(const sim::Command& c, sim::Millis now);
    sim::Outcome Readiness(sim::Millis now);
    sim::Outcome GetEventStatus(const sim::Command& c);

    sim::Device& device_;
    sim::VrxDrive* drive_;  // null for other devices
    FrontDoorKnobs knobs_;
    std::string traceName_;
    int hangSeen_ = 0;
    bool lastMediaPresent_ = false;
    bool mediaKnown_ = false;
};

// Fixed-format sense data, 18 bytes.
std::vector<std::uint8_t> FixedSense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq);

}  // namespace vrx::emu
