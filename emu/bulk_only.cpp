#include "emu/bulk_only.h"

#include <algorithm>
#include <stdexcept>

#include "sim/answer.h"

namespace vrx::emu {

namespace {

constexpr std::uint8_t kRequestSense = 0x03;
constexpr std::uint8_t kFlagDataIn = 0x80;
constexpr std::uint8_t kGetMaxLun = 0xFE, kMassStorageReset = 0xFF;
constexpr std::uint8_t kClassToInterfaceIn = 0xA1, kClassToInterfaceOut = 0x21;

std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

BusStep Step(BusStep::Kind kind) { return BusStep{kind, {}, 0, 0, std::nullopt, {}}; }
BusStep LogStep(TraceEntry entry) {
    BusStep s = Step(BusStep::Kind::Log);
    s.entry = std::move(entry);
    return s;
}

// The drive's side of the thirteen cases: the direction it means to move data in, none when it
// moves nothing (also a command whose CDB gives length 0, and one it does not know).
DataDirection DriveDirection(const Intent& intent) {
    return intent.known && intent.length != 0 ? intent.direction : DataDirection::None;
}

}  // namespace

std::optional<CommandBlockWrapper> ParseCbw(std::span<const std::uint8_t> p) {
    if (p.size() != kCbwSize || Le32(p.data()) != kCbwSignature) return std::nullopt;
    const std::uint8_t flags = p[12], lun = p[13], length = p[14];
    if ((flags & ~kFlagDataIn) != 0 || lun != 0 || length < 1 || length > 16) return std::nullopt;
    CommandBlockWrapper cbw;
    cbw.tag = Le32(p.data() + 4);
    cbw.dataLength = Le32(p.data() + 8);
    cbw.dataIn = (flags & kFlagDataIn) != 0;
    cbw.lun = lun;
    cbw.cdb.assign(p.begin() + 15, p.begin() + 15 + length);
    return cbw;
}

std::vector<std::uint8_t> MakeCsw(std::uint32_t tag, std::uint32_t residue, std::uint8_t status) {
    std::vector<std::uint8_t> csw(kCswSize, 0);
    PutLe32(csw.data(), kCswSignature);
    PutLe32(csw.data() + 4, tag);
    PutLe32(csw.data() + 8, residue);
    csw[12] = status;
    return csw;
}

BulkOnlyDevice::BulkOnlyDevice(CommandServer& drive, UsbSubclass subclass) : drive_(drive), subclass_(subclass) {}

void BulkOnlyDevice::Reset(sim::Millis now) {
    pending_.reset();
    stalled_ = false;
    sense_.clear();
    drive_.Reset(now);
}

ControlAnswer BulkOnlyDevice::Control(const SetupPacket& s, sim::Millis now) {
    ControlAnswer answer;
    if (s.requestType == kClassToInterfaceIn && s.request == kGetMaxLun && s.value == 0 && s.index == 0 &&
        s.length == 1) {
        answer.dataIn = {0};  // one logical unit
    } else if (s.requestType == kClassToInterfaceOut && s.request == kMassStorageReset && s.value == 0 &&
               s.index == 0 && s.length == 0) {
        Reset(now);
        answer.reset = true;
    } else {
        answer.stall = true;
    }
    return answer;
}

TraceEntry BulkOnlyDevice::PhaseError(const CommandBlockWrapper& cbw, const char* why) const {
    TraceEntry e;
    e.kind = TraceEntry::Kind::Failed;
    e.device = "emu";
    std::copy_n(cbw.cdb.begin(), std::min(cbw.cdb.size(), e.cdb.size()), e.cdb.begin());
    e.direction = cbw.dataLength == 0 ? DataDirection::None : cbw.dataIn ? DataDirection::In : DataDirection::Out;
    e.length = cbw.dataLength;
    e.fault = std::string("phase error: ") + why;
    return e;
}

void BulkOnlyDevice::Finish(std::vector<BusStep>& steps, const CommandBlockWrapper& cbw, std::uint32_t residue,
                            std::uint8_t status) {
    BusStep s = Step(BusStep::Kind::SendStatus);
    s.bytes = MakeCsw(cbw.tag, residue, status);
    steps.push_back(std::move(s));
}

std::vector<BusStep> BulkOnlyDevice::CommandBlock(std::span<const std::uint8_t> packet, sim::Millis now) {
    // A host that sends a new CBW has given up the command whose data-out was awaited.
    pending_.reset();
    if (stalled_) return {Step(BusStep::Kind::StallIn), Step(BusStep::Kind::StallOut)};
    const std::optional<CommandBlockWrapper> cbw = ParseCbw(packet);
    if (!cbw) {
        stalled_ = true;
        return {Step(BusStep::Kind::StallIn), Step(BusStep::Kind::StallOut)};
    }
    const Intent intent = IntentOf(cbw->cdb);
    const DataDirection drive = DriveDirection(intent);
    const std::uint32_t host = cbw->dataLength;
    std::vector<BusStep> steps;
    auto phase = [&](const char* why, std::optional<BusStep::Kind> stall) {
        sense_.clear();
        steps.push_back(LogStep(PhaseError(*cbw, why)));
        if (stall) steps.push_back(Step(*stall));
        Finish(steps, *cbw, host, kCswPhaseError);
        return steps;
    };
    if (host == 0 && drive != DataDirection::None) return phase("the host expects no data", std::nullopt);
    if (host != 0 && cbw->dataIn && drive == DataDirection::Out)
        return phase("the host expects data in, the drive data out", BusStep::Kind::StallIn);
    if (host != 0 && !cbw->dataIn && drive == DataDirection::In)
        return phase("the host sends data, the drive sends data too", BusStep::Kind::StallOut);
    if (host != 0 && !cbw->dataIn && drive == DataDirection::Out) {
        // The data comes first; all of it is taken off the bus, what the drive does not take
        // is dropped.
        pending_ = Pending{*cbw, intent};
        BusStep receive = Step(BusStep::Kind::ReceiveData);
        receive.length = host;
        receive.keep = host < intent.length ? 0 : std::min(intent.length, kMaxTransfer);
        return {std::move(receive)};
    }
    return Execute(*cbw, intent, {}, now);
}

std::vector<BusStep> BulkOnlyDevice::DataReceived(std::span<const std::uint8_t> data, sim::Millis now) {
    if (!pending_) throw std::logic_error("data-out without a command that awaits it");
    const Pending p = std::move(*pending_);
    pending_.reset();
    if (p.cbw.dataLength < p.intent.length) {
        // Less data than the drive's CDB announces: a page cut short is never written.
        sense_.clear();
        std::vector<BusStep> steps{LogStep(PhaseError(p.cbw, "the host sends less data than the CDB announces"))};
        Finish(steps, p.cbw, 0, kCswPhaseError);
        return steps;
    }
    return Execute(p.cbw, p.intent, data, now);
}

std::vector<BusStep> BulkOnlyDevice::Execute(const CommandBlockWrapper& cbw, const Intent& intent,
                                             std::span<const std::uint8_t> dataOut, sim::Millis now) {
    const std::uint32_t host = cbw.dataLength;
    const bool hostIn = host != 0 && cbw.dataIn, hostOut = host != 0 && !cbw.dataIn;
    const DataDirection drive = DriveDirection(intent);
    std::uint32_t dataLength = 0;
    if (drive != DataDirection::None) dataLength = std::min({host, intent.length, kMaxTransfer});

    std::vector<BusStep> steps;
    if (hostOut && drive == DataDirection::None) steps.push_back(Step(BusStep::Kind::StallOut));

    Served served;
    if (cbw.cdb[0] == kRequestSense && !sense_.empty()) {
        // usb-storage's own REQUEST SENSE after a failed command: the sense kept for it.
        served.entry.device = "emu";
        std::copy_n(cbw.cdb.begin(), std::min(cbw.cdb.size(), served.entry.cdb.size()), served.entry.cdb.begin());
        served.entry.direction = DataDirection::In;
        served.dataIn.assign(sense_.begin(), sense_.begin() + std::min<std::size_t>(sense_.size(), dataLength));
        served.entry.dataIn = served.dataIn;
    } else {
        served = drive_.Serve(cbw.cdb, dataOut.first(std::min<std::size_t>(dataOut.size(), dataLength)), dataLength, now);
    }
    sense_.clear();
    // The log records what the host asked for.
    if (host != 0) {
        served.entry.direction = hostIn ? DataDirection::In : DataDirection::Out;
        served.entry.length = host;
    }
    if (served.holdFor || served.holdForever) {
        TraceEntry held = served.entry;
        held.kind = TraceEntry::Kind::Failed;
        held.fault = served.holdForever ? "held: never answered" : "held: answered late";
        steps.push_back(LogStep(std::move(held)));
        BusStep hold = Step(BusStep::Kind::Hold);
        hold.holdFor = served.holdFor;
        steps.push_back(std::move(hold));
        if (served.holdForever) return steps;  // a reset ends it, or nothing does
    }
    steps.push_back(LogStep(served.entry));

    std::uint32_t residue = 0;
    if (hostIn) {
        const auto sent = static_cast<std::uint32_t>(std::min<std::size_t>(served.dataIn.size(), host));
        if (sent != 0) {
            BusStep data = Step(BusStep::Kind::SendData);
            data.bytes.assign(served.dataIn.begin(), served.dataIn.begin() + sent);
            steps.push_back(std::move(data));
        }
        if (sent < host) steps.push_back(Step(BusStep::Kind::StallIn));
        residue = host - sent;
    } else if (hostOut) {
        residue = host - dataLength;
    }

    std::uint8_t status = kCswPassed;
    if (served.status != 0) {
        status = kCswFailed;
        sense_ = served.sense.empty() ? std::vector<std::uint8_t>(sim::kFixedSenseSize, 0) : served.sense;
    }
    if (hostIn && drive == DataDirection::In && host < intent.length) status = kCswPhaseError;
    Finish(steps, cbw, residue, status);
    return steps;
}

}  // namespace vrx::emu
