/*
 * Each command takes the same path through Serve: its bytes go into a trace entry and a private
 * buffer, one source decides the outcome, and that outcome is turned into status, sense and data.
 * Injected faults come first, then the personality's Before, then the device, and the
 * personality's After only when the device refuses the opcode. ServeGone bypasses all of these.
 * The trace entry is filled in beside the answer, and writing it to the log is left to the caller.
 */
#include "emu/translator.h"

#include <algorithm>

#include "sim/answer.h"

namespace vrx::emu {

namespace {

bool IsInvalidOpcode(const sim::Outcome& o) { return o.status == 2 && o.sense == SenseCode{5, 0x20, 0x00}; }

std::vector<std::uint8_t> SenseBytes(const SenseCode& sense) {
    const auto fixed = sim::FixedSense(sense);
    return {fixed.begin(), fixed.end()};
}

}  // namespace

// A known opcode's shape wins over the length, so it keeps its direction even with no data; an
// unknown one gives In for 8 bytes and None for 0.
DataDirection Translator::DirectionOf(std::uint8_t opcode, std::uint32_t dataLength) {
    if (const sim::CommandShape* shape = sim::ShapeOf(opcode)) return shape->direction;
    return dataLength ? DataDirection::In : DataDirection::None;
}

Translator::Translator(sim::Device& device, FaultKnobs knobs, std::string traceName)
    : device_(device), personality_(device), faults_(knobs), traceName_(std::move(traceName)) {}

// The fault knobs are not reset with the device and the personality.
void Translator::Reset(sim::Millis now) {
    device_.Reset(now);
    personality_.Reset();
}

Served Translator::ServeGone(std::span<const std::uint8_t> cdb) const {
    Served served;
    served.status = 2;
    served.sense = SenseBytes({5, 0x25, 0x00});
    served.entry.device = traceName_;
    std::copy_n(cdb.begin(), std::min(cdb.size(), served.entry.cdb.size()), served.entry.cdb.begin());
    served.entry.kind = TraceEntry::Kind::Failed;
    served.entry.fault = "the drive has left the bus";
    return served;
}

Served Translator::Serve(std::span<const std::uint8_t> cdbBytes, std::span<const std::uint8_t> dataOut,
                         std::uint32_t dataLength, sim::Millis now) {
    Served served;
    TraceEntry& e = served.entry;
    e.device = traceName_;
    std::copy_n(cdbBytes.begin(), std::min(cdbBytes.size(), e.cdb.size()), e.cdb.begin());
    e.direction = DirectionOf(e.cdb[0], dataLength);
    e.length = dataLength;

    // Sized by dataLength, not dataOut: missing bytes stay zero and surplus ones are dropped. The
    // command points into this buffer, so it must not be resized before dataIn is taken.
    std::vector<std::uint8_t> buffer(dataLength, 0);
    if (e.direction == DataDirection::Out) {
        std::copy_n(dataOut.begin(), std::min<std::size_t>(dataOut.size(), dataLength), buffer.begin());
        e.dataOut = buffer;
    }
    const sim::Command command{e.cdb, e.direction, buffer.data(), dataLength, now};

    const FaultDecision fault = faults_.For(e.cdb);
    // Serve doesn't wait: it hands the hold to the caller along with a finished outcome.
    served.holdFor = fault.holdFor;
    served.holdForever = fault.holdForever;

    sim::Outcome o;
    if (fault.checkWithData) {
        for (std::uint32_t i = 0; i < dataLength; ++i) buffer[i] = InjectedFaults::PatternByte(i);
        o = sim::Outcome::Check(4, 0x44, 0x00);
        o.transferred = e.direction == DataDirection::In ? dataLength : 0;
    } else if (fault.emptyAnswer) {
        o = sim::Outcome::Good(0);
    } else if (fault.refuse) {
        o = sim::Outcome::Check(fault.refuse->key, fault.refuse->asc, fault.refuse->ascq);
    } else if (auto own = personality_.Before(command)) {
        o = *own;
    } else {
        o = device_.Execute(command);
        if (IsInvalidOpcode(o)) o = personality_.After(command);
    }

    served.status = o.status;
    // Lost sense keeps status 2 but sends zeros of the usual length, and the entry's decoded sense
    // stays unset.
    if (o.status == 2)
        served.sense = faults_.LosesSense() ? std::vector<std::uint8_t>(sim::kFixedSenseSize, 0) : SenseBytes(o.sense);
    if (e.direction == DataDirection::In) {
        // Caps what the outcome claims: 36 bytes transferred into an 8-byte buffer return 8.
        const std::uint32_t n = std::min(o.transferred, dataLength);
        served.dataIn.assign(buffer.begin(), buffer.begin() + n);
        e.dataIn = served.dataIn;
    }
    e.status = o.status;
    if (o.status == 2 && !faults_.LosesSense()) e.sense = o.sense;
    e.senseBytes = served.sense;
    return served;
}

}  // namespace vrx::emu
