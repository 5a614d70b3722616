// What a front door serves and what the handler's process asks of it while it serves.
#pragma once

#include <functional>

#include "emu/trace_log.h"
#include "emu/translator.h"
#include "sim/sim.h"

namespace vrx::emu {

// The drive a door serves. The process may replace it with a new one between two commands
// (a drive fresh from power-on, with other options): a door asks for it anew at every use.
class DriveModel {
public:
    virtual ~DriveModel() = default;
    virtual Translator& Commands() = 0;
    virtual sim::VrxDrive* Drive() = 0;  // null when the device is not a VRX-K210
    virtual TraceLog& Log() = 0;
};

struct DoorControl {
    std::function<bool()> stopRequested;
    // Called between two commands, never while one is in flight: carries out what the process
    // was asked for since the last call (a power cycle, a new drive).
    std::function<void()> between;
    // The drive's clock.
    std::function<sim::Millis()> now;
};

// The drive as the Bulk-Only device sees it: always the model's current one.
class CurrentDrive final : public CommandServer {
public:
    explicit CurrentDrive(DriveModel& model) : model_(model) {}
    Served Serve(std::span<const std::uint8_t> cdb, std::span<const std::uint8_t> dataOut, std::uint32_t dataLength,
                 sim::Millis now) override {
        return model_.Commands().Serve(cdb, dataOut, dataLength, now);
    }
    void Reset(sim::Millis now) override { model_.Commands().Reset(now); }

private:
    DriveModel& model_;
};

}  // namespace vrx::emu
