// The translation between a transport and the device model: a command as a front door receives
// it (a CDB of the length the transport gives, the data as bytes) turned into the model's
// Command, and its Outcome back into status, sense and data, with the injected faults applied
// and one trace entry per command. Every front door of the virtual drive (the kernel target's
// command ring, the USB mass-storage device) serves the model through it; the storage seam's
// door is sim::Computer. The host's own MMC traffic is answered by the MMC personality.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command/trace.h"
#include "emu/faults.h"
#include "emu/mmc_personality.h"
#include "sim/sim.h"

namespace vrx::emu {

// What goes back for one command.
struct Served {
    std::uint8_t status = 0;
    std::vector<std::uint8_t> sense;   // 18 bytes of fixed-format sense with CHECK CONDITION, else empty
    std::vector<std::uint8_t> dataIn;  // the data-in bytes answered (its size is what was transferred)
    std::optional<std::chrono::milliseconds> holdFor;  // answer only after this long
    bool holdForever = false;                          // never answer
    TraceEntry entry;                                  // the trace record of the command
};

// What the drive means to move for a command, from its CDB alone: the direction, and the
// length its CDB gives (the allocation or parameter list length). `known` is false for an
// operation code the drive does not know, which moves nothing.
struct Intent {
    DataDirection direction = DataDirection::None;
    std::uint32_t length = 0;
    bool known = false;
};
Intent IntentOf(std::span<const std::uint8_t> cdb);

// The drive as a front door sees it.
class CommandServer {
public:
    virtual ~CommandServer() = default;
    // Serves one command: `cdb` as the transport delivered it (1 to 16 bytes; bytes beyond 12
    // are not looked at), `dataOut` what the host sent, `dataLength` the size of the command's
    // data buffer (data-in: no more than this is answered), `now` the drive's clock.
    virtual Served Serve(std::span<const std::uint8_t> cdb, std::span<const std::uint8_t> dataOut,
                         std::uint32_t dataLength, sim::Millis now) = 0;
    // The drive was reset by what sits in front of it: it reports 6/29/00 next.
    virtual void Reset(sim::Millis now) = 0;
};

class Translator final : public CommandServer {
public:
    // `device` answers the commands and must outlive the translator.
    Translator(sim::Device& device, FaultKnobs knobs, std::string traceName = "emu");

    Served Serve(std::span<const std::uint8_t> cdb, std::span<const std::uint8_t> dataOut, std::uint32_t dataLength,
                 sim::Millis now) override;
    void Reset(sim::Millis now) override;

    // True once the device has dropped off the bus.
    bool Gone(sim::Millis now) const { return !device_.OnBus(now); }
    // The answer for a command that finds the drive gone: no logical unit (5/25/00).
    Served ServeGone(std::span<const std::uint8_t> cdb) const;

    // The data direction of an operation code, as the host sends it; for one this drive does
    // not know, data-in when there is a data buffer.
    static DataDirection DirectionOf(std::uint8_t opcode, std::uint32_t dataLength);

private:
    sim::Device& device_;
    MmcPersonality personality_;
    InjectedFaults faults_;
    std::string traceName_;
};

}  // namespace vrx::emu
