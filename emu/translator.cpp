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

// Where a command's length lies in its CDB.
enum class LengthAt : std::uint8_t { None, Byte4, Bytes3To4, Bytes6To8, Bytes7To8, Eight, Blocks7To8 };

struct Shape {
    std::uint8_t opcode;
    DataDirection direction;
    LengthAt length;
};

// Every command the drive answers, its own and the host's; WRITE BUFFER is data-out also
// when it carries no data (a host sends it so, and the target cannot tell).
constexpr Shape kShapes[] = {
    {0x00, DataDirection::None, LengthAt::None},        // TEST UNIT READY
    {0x03, DataDirection::In, LengthAt::Byte4},         // REQUEST SENSE
    {0x12, DataDirection::In, LengthAt::Bytes3To4},     // INQUIRY
    {0x1A, DataDirection::In, LengthAt::Byte4},         // MODE SENSE(6)
    {0x1B, DataDirection::None, LengthAt::None},        // START STOP UNIT
    {0x1E, DataDirection::None, LengthAt::None},        // PREVENT ALLOW MEDIUM REMOVAL
    {0x25, DataDirection::In, LengthAt::Eight},         // READ CAPACITY
    {0x28, DataDirection::In, LengthAt::Blocks7To8},    // READ(10)
    {0x3B, DataDirection::Out, LengthAt::Bytes6To8},    // WRITE BUFFER
    {0x3C, DataDirection::In, LengthAt::Bytes6To8},     // READ BUFFER
    {0x43, DataDirection::In, LengthAt::Bytes7To8},     // READ TOC
    {0x46, DataDirection::In, LengthAt::Bytes7To8},     // GET CONFIGURATION
    {0x4A, DataDirection::In, LengthAt::Bytes7To8},     // GET EVENT STATUS NOTIFICATION
    {0x51, DataDirection::In, LengthAt::Bytes7To8},     // READ DISC INFORMATION
    {0x5A, DataDirection::In, LengthAt::Bytes7To8},     // MODE SENSE(10)
    {0xBB, DataDirection::None, LengthAt::None},        // the quiet-drive command
};

constexpr std::uint32_t kBlockSize = 2048;

const Shape* ShapeOf(std::uint8_t opcode) {
    for (const Shape& s : kShapes)
        if (s.opcode == opcode) return &s;
    return nullptr;
}

}  // namespace

Intent IntentOf(std::span<const std::uint8_t> cdb) {
    if (cdb.empty()) return {};
    const Shape* shape = ShapeOf(cdb[0]);
    if (!shape) return {};
    std::uint8_t c[12] = {};
    std::copy_n(cdb.begin(), std::min<std::size_t>(cdb.size(), sizeof c), c);
    std::uint32_t length = 0;
    switch (shape->length) {
        case LengthAt::None: break;
        case LengthAt::Byte4: length = c[4]; break;
        case LengthAt::Bytes3To4: length = sim::Get16(c + 3); break;
        case LengthAt::Bytes6To8: length = sim::Get24(c + 6); break;
        case LengthAt::Bytes7To8: length = sim::Get16(c + 7); break;
        case LengthAt::Eight: length = 8; break;
        case LengthAt::Blocks7To8: length = sim::Get16(c + 7) * kBlockSize; break;
    }
    return {shape->direction, length, true};
}

DataDirection Translator::DirectionOf(std::uint8_t opcode, std::uint32_t dataLength) {
    if (const Shape* shape = ShapeOf(opcode)) return shape->direction;
    return dataLength ? DataDirection::In : DataDirection::None;
}

Translator::Translator(sim::Device& device, FaultKnobs knobs, std::string traceName)
    : device_(device), personality_(device), faults_(knobs), traceName_(std::move(traceName)) {}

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

    std::vector<std::uint8_t> buffer(dataLength, 0);
    if (e.direction == DataDirection::Out) {
        std::copy_n(dataOut.begin(), std::min<std::size_t>(dataOut.size(), dataLength), buffer.begin());
        e.dataOut = buffer;
    }
    const sim::Command command{e.cdb, e.direction, buffer.data(), dataLength, now};

    const FaultDecision fault = faults_.For(e.cdb);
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
    if (o.status == 2)
        served.sense = faults_.LosesSense() ? std::vector<std::uint8_t>(sim::kFixedSenseSize, 0) : SenseBytes(o.sense);
    if (e.direction == DataDirection::In) {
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
