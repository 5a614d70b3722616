/*
 * Turns the knobs into one decision per command; only the hold depends on earlier commands.
 */
#include "emu/faults.h"

namespace vrx::emu {

namespace {

bool Matches(const Cdb& cdb, std::optional<std::uint8_t> opcode, std::optional<std::uint8_t> byte2) {
    // An unset opcode matches nothing, an unset byte2 any value.
    return opcode && cdb[0] == *opcode && (!byte2 || cdb[2] == *byte2);
}

}  // namespace

FaultDecision InjectedFaults::For(const Cdb& cdb) {
    FaultDecision d;
    // Only matching commands are counted: with hangNth 2 the second is held, the third not.
    if (Matches(cdb, knobs_.hangOpcode, knobs_.hangByte2) && ++hangSeen_ == knobs_.hangNth) {
        d.holdFor = knobs_.hangFor;
        d.holdForever = !knobs_.hangFor;
    }
    d.checkWithData = Matches(cdb, knobs_.checkWithDataOpcode, knobs_.checkWithDataByte2);
    // checkWithData wins when both match.
    d.emptyAnswer = !d.checkWithData && Matches(cdb, knobs_.emptyAnswerOpcode, knobs_.emptyAnswerByte2);
    if (Matches(cdb, knobs_.refuseOpcode, knobs_.refuseByte2)) d.refuse = knobs_.refuseSense;
    return d;
}

}  // namespace vrx::emu
