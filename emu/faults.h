// Faults injected into the virtual drive on top of its scenario's own, as knobs set when the
// handler starts: a command held (answered late or never), a CHECK CONDITION that comes with a
// full data buffer, an answer with no data, a command refused with a given sense, and sense lost
// on the way.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "command/commands.h"

namespace vrx::emu {

struct FaultKnobs {
    // The `hangNth`-th command with this operation code (1 = the first), and this CDB byte 2
    // where given (the buffer of READ BUFFER and WRITE BUFFER), is held: answered only after
    // `hangFor`, or never when that is empty.
    std::optional<std::uint8_t> hangOpcode;
    std::optional<std::uint8_t> hangByte2;
    int hangNth = 1;
    std::optional<std::chrono::milliseconds> hangFor;
    // Every command with this operation code (and CDB byte 2, where given) is answered CHECK
    // CONDITION 4/44/00 with its whole data-in buffer filled (a fixed pattern) and reported as
    // transferred.
    std::optional<std::uint8_t> checkWithDataOpcode;
    std::optional<std::uint8_t> checkWithDataByte2;
    // Every command with this operation code (and CDB byte 2, where given) is answered GOOD
    // with no data at all, as a drive that has nothing to say.
    std::optional<std::uint8_t> emptyAnswerOpcode;
    std::optional<std::uint8_t> emptyAnswerByte2;
    // Every command with this operation code (and CDB byte 2, where given) is refused: CHECK
    // CONDITION with this sense, and no data.
    std::optional<std::uint8_t> refuseOpcode;
    std::optional<std::uint8_t> refuseByte2;
    SenseCode refuseSense;
    // CHECK CONDITION answers carry an all-zero sense area.
    bool loseSense = false;
};

// What the faults make of one command.
struct FaultDecision {
    std::optional<std::chrono::milliseconds> holdFor;  // answer only after this long
    bool holdForever = false;                          // never answer
    bool checkWithData = false;                        // CHECK CONDITION 4/44/00 with a full buffer
    bool emptyAnswer = false;                          // GOOD with no data
    std::optional<SenseCode> refuse;                   // CHECK CONDITION with this sense
};

class InjectedFaults {
public:
    explicit InjectedFaults(FaultKnobs knobs) : knobs_(knobs) {}

    // The faults for the next command received; counts it towards the held one.
    FaultDecision For(const Cdb& cdb);
    bool LosesSense() const { return knobs_.loseSense; }

    // The bytes a CHECK CONDITION with data fills the buffer with.
    static std::uint8_t PatternByte(std::uint32_t at) { return static_cast<std::uint8_t>(0xA5 ^ at); }

private:
    FaultKnobs knobs_;
    int hangSeen_ = 0;
};

}  // namespace vrx::emu
