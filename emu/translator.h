// The translation between a transport and the device model: a command as a front door receives
// it (a CDB of the length the transport gives, the data as bytes) turned into the model's
// Command, and its Outcome back into status, sense and data, with the injected faults applied
// and one trace entry per command. Every front door of the virtual drive (the kernel target's
// command ring, the USB mass-storage device) serves the model through it; the storage seam's
// door is sim::Computer. The host's own MMC traffic is answered by the MMC personality.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "emu/command_server.h"
#include "emu/faults.h"
#include "emu/mmc_personality.h"
#include "sim/sim.h"

namespace vrx::emu {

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
