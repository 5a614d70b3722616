/*
 * Turns what the host puts on the bus into an ordered list of steps for the caller to carry out.
 * CommandBlock decodes the packet, has CaseOf weigh the host's expected data against the drive's,
 * and either runs the command through Carry or parks it in pending_ and asks for the data-out,
 * which DataReceived then takes to Carry. Carry gets the answer from the command server or the
 * kept sense and lays out the log, data, stall and status steps. The parked command, the stalled
 * state and the kept sense last between calls, and Reset clears all three.
 */
#include "emu/bulk_only.h"

#include <algorithm>
#include <stdexcept>

#include "sim/answer.h"
#include "sim/shapes.h"

namespace vrx::emu {

namespace {

constexpr std::uint8_t kFlagDataIn = 0x80;
constexpr std::uint8_t kGetMaxLun = 0xFE, kMassStorageReset = 0xFF;
constexpr std::uint8_t kClassToInterfaceIn = 0xA1, kClassToInterfaceOut = 0x21;

std::uint32_t Le32(const std::uint8_t* p) {
    // Each byte is widened before its shift: as a promoted int, a top byte of 80h or more would
    // not fit when shifted by 24.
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

// Pipe::None would come out as a stall of bulk-out, so callers test for it first.
BusStep StallStep(Pipe pipe) { return Step(pipe == Pipe::In ? BusStep::Kind::StallIn : BusStep::Kind::StallOut); }

DataPhase HostPhase(const CommandBlockWrapper& cbw) {
    if (cbw.dataLength == 0) return {DataDirection::None, 0};
    return {cbw.dataIn ? DataDirection::In : DataDirection::Out, cbw.dataLength};
}

// A command whose CDB gives length 0, or that the drive does not know, moves nothing.
DataPhase DrivePhase(const Intent& intent) {
    return {intent.known && intent.length != 0 ? intent.direction : DataDirection::None, intent.length};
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
    // With length at most 16 this ends at byte 31, the packet's end; the lower bound of 1 is what
    // lets Carry read cdb[0].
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
    // Each field has to match exactly; a Get Max LUN with a length other than 1, for one, is
    // stalled. That stall leaves stalled_ alone, which concerns the bulk pipes.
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

// Picks the case from the two directions and, where they agree on moving data, from the two
// lengths. A non-null `refused` keeps the command from the drive. Host in 36 against drive in 18
// is case 5: dataLength 18, residue still 36 until Carry takes off the bytes sent. Host out 24
// against drive out 16 is case 11: 24 bytes received, 16 kept, residue 8.
BulkOnlyCase CaseOf(DataPhase host, DataPhase drive) {
    using enum DataDirection;
    constexpr std::uint8_t kPhaseError = kCswPhaseError;
    const std::uint32_t h = host.length, d = drive.length, moved = std::min({h, d, kMaxTransfer});
    switch (host.direction) {
        case None:
            switch (drive.direction) {
                case None: return {.number = 1};
                case In: return {.number = 2, .refused = "the host expects no data", .status = kPhaseError, .residue = h};
                case Out: return {.number = 3, .refused = "the host expects no data", .status = kPhaseError, .residue = h};
            }
            break;
        case In:
            switch (drive.direction) {
                // No stall is set here: Carry adds the one of bulk-in itself when it sends fewer
                // than h bytes.
                case None: return {.number = 4, .sendsData = true, .residue = h};
                case In:
                    if (h > d) return {.number = 5, .dataLength = moved, .sendsData = true, .residue = h};
                    if (h == d) return {.number = 6, .dataLength = moved, .sendsData = true, .residue = h};
                    // The host still gets the bytes it has room for, but the phase error stands
                    // whatever status the drive returns.
                    return {.number = 7, .dataLength = moved, .sendsData = true, .status = kPhaseError, .residue = h};
                case Out:
                    return {.number = 8, .refused = "the host expects data in, the drive data out", .stall = Pipe::In,
                            .status = kPhaseError, .residue = h};
            }
            break;
        case Out:
            // All of the host's data-out comes off the bus; what the drive does not take is dropped.
            switch (drive.direction) {
                // Nothing is received in cases 9 and 10: bulk-out is stalled and the host's whole
                // length becomes residue. The drive still serves the command of case 9.
                case None: return {.number = 9, .stall = Pipe::Out, .residue = h};
                case In:
                    return {.number = 10, .refused = "the host sends data, the drive sends data too", .stall = Pipe::Out,
                            .status = kPhaseError, .residue = h};
                case Out:
                    if (h > d) return {.number = 11, .receive = true, .dataLength = moved, .residue = h - moved};
                    // The residue is not always 0 here: with 2 MiB on both sides, moved is capped
                    // at 1 MiB and the other 1 MiB is reported.
                    if (h == d) return {.number = 12, .receive = true, .dataLength = moved, .residue = h - moved};
                    // A settings page cut short is never written.
                    return {.number = 13, .receive = true, .refused = "the host sends less data than the CDB announces",
                            .status = kPhaseError, .residue = 0};
            }
            break;
    }
    return {};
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
    const BulkOnlyCase handling = CaseOf(HostPhase(*cbw), DrivePhase(IntentOf(cbw->cdb)));
    if (handling.receive) {
        pending_ = Pending{*cbw, handling};
        BusStep receive = Step(BusStep::Kind::ReceiveData);
        receive.length = cbw->dataLength;
        receive.keep = handling.dataLength;
        return {std::move(receive)};
    }
    return Carry(*cbw, handling, {}, now);
}

std::vector<BusStep> BulkOnlyDevice::DataReceived(std::span<const std::uint8_t> data, sim::Millis now) {
    // Also reached when a newer CBW or a reset dropped the command in between; AwaitsData tells
    // whether this call is allowed.
    if (!pending_) throw std::logic_error("data-out without a command that awaits it");
    const Pending p = std::move(*pending_);
    // Moving from the value leaves the optional engaged, so it has to be emptied here or
    // AwaitsData would stay true.
    pending_.reset();
    return Carry(p.cbw, p.handling, data, now);
}

std::vector<BusStep> BulkOnlyDevice::Carry(const CommandBlockWrapper& cbw, const BulkOnlyCase& handling,
                                           std::span<const std::uint8_t> dataOut, sim::Millis now) {
    std::vector<BusStep> steps;
    if (handling.refused) {
        sense_.clear();
        steps.push_back(LogStep(PhaseError(cbw, handling.refused)));
        if (handling.stall != Pipe::None) steps.push_back(StallStep(handling.stall));
        Finish(steps, cbw, handling.residue, handling.status);
        return steps;
    }
    if (handling.stall != Pipe::None) steps.push_back(StallStep(handling.stall));

    const std::uint32_t dataLength = handling.dataLength;
    Served served;
    if (cbw.cdb[0] == sim::op::kRequestSense && !sense_.empty()) {
        // usb-storage's own REQUEST SENSE after a failed command: the sense kept for it.
        served.entry.device = "emu";
        std::copy_n(cbw.cdb.begin(), std::min(cbw.cdb.size(), served.entry.cdb.size()), served.entry.cdb.begin());
        served.entry.direction = DataDirection::In;
        served.dataIn.assign(sense_.begin(), sense_.begin() + std::min<std::size_t>(sense_.size(), dataLength));
        served.entry.dataIn = served.dataIn;
    } else {
        // Data-out is cut to the case's dataLength, so surplus host bytes do not reach the drive.
        served = drive_.Serve(cbw.cdb, dataOut.first(std::min<std::size_t>(dataOut.size(), dataLength)), dataLength, now);
    }
    // Cleared only now because the branch above reads it, and before the status check below, which
    // may store new sense.
    sense_.clear();
    // The log records what the host asked for.
    if (cbw.dataLength != 0) {
        served.entry.direction = cbw.dataIn ? DataDirection::In : DataDirection::Out;
        served.entry.length = cbw.dataLength;
    }
    if (served.holdFor || served.holdForever) {
        // A copy is marked as failed and logged ahead of the hold, so the entry is there while the
        // command hangs. A command answered late is logged again below with its outcome; one never
        // answered gets no data and no CSW.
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

    std::uint32_t residue = handling.residue;
    if (handling.sendsData) {
        // This cannot exceed the host's length, which is where the residue starts in each case
        // with sendsData, so the subtraction below does not wrap. For 36 bytes expected and 18
        // served, the steps are SendData of 18 and StallIn, with residue 18.
        const auto sent = static_cast<std::uint32_t>(std::min<std::size_t>(served.dataIn.size(), cbw.dataLength));
        if (sent != 0) {
            BusStep data = Step(BusStep::Kind::SendData);
            data.bytes.assign(served.dataIn.begin(), served.dataIn.begin() + sent);
            steps.push_back(std::move(data));
        }
        if (sent < cbw.dataLength) steps.push_back(Step(BusStep::Kind::StallIn));
        residue -= sent;
    }

    // A failure that came without sense is kept as zeros, so that sense_ is not empty and the next
    // REQUEST SENSE is answered from here.
    if (served.status != 0)
        sense_ = served.sense.empty() ? std::vector<std::uint8_t>(sim::kFixedSenseSize, 0) : served.sense;
    // The drive's failure shows only where the case itself passed; the phase error of case 7
    // outranks it.
    const std::uint8_t status = handling.status == kCswPassed && served.status != 0 ? kCswFailed : handling.status;
    Finish(steps, cbw, residue, status);
    return steps;
}

}  // namespace vrx::emu
