/*
 * Plays the operating system's part between the host program and the simulated devices. Paths lead
 * to slots that own a device; Open gives out handles that remember a path, and Control checks a
 * request, finds the slot again through that path, runs the command and writes status, sense and
 * length back into the caller's block. Requests the host formed wrongly are collected in
 * violations_, while a device that is gone or silent only sets the last failure. The clock behind
 * it is virtual_, which Advance moves without waiting, plus real elapsed time when that is
 * switched on.
 */
#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "command/passthrough.h"
#include "sim/answer.h"
#include "sim/shapes.h"
#include "sim/sim.h"

namespace vrx::sim {

namespace {

// Where the sense area lies in the block the Windows storage stack reads: right behind the
// structure and its padding, at 48 in a 32-bit process and at 60 in a 64-bit one.
constexpr std::uint32_t kSenseAreaOffset = sizeof(void*) == 4 ? 48 : 60;

// The quiet-drive command (0xBB with the drive's mode byte): every byte but 4 and 10 is
// reserved, byte 4 is 0xFE and the mode byte is one of the codes of the two tables.
std::string CheckQuietDrive(const Cdb& cdb) {
    for (int i : {1, 2, 3, 5, 6, 7, 8, 9, 11})
        if (cdb[i] != 0) return "QUIET DRIVE: reserved CDB byte " + std::to_string(i) + " not 0";
    if (cdb[4] != 0xFE) return "QUIET DRIVE: CDB byte 4 not FE";
    const std::uint8_t mode = cdb[10];
    for (int m = 0; m < 4; ++m) {
        // The codes of table B count with 0x80 only. With 0xC0 the save bit is set, and
        // VrxDrive::QuietDrive then looks the code up in table A.
        if (mode == 0x80 + kQuietCodeA[m] || mode == 0xC0 + kQuietCodeA[m] || mode == 0x80 + kQuietCodeB[m])
            return "";
    }
    return "QUIET DRIVE: mode byte " + HexBytes(&cdb[10], 1) + " is in neither code table";
}

// Text longer than 159 characters is cut, still with its terminator. The arguments go through C
// varargs, so text has to be passed as a const char*, not as a std::string.
std::string Format(const char* format, auto... args) {
    char b[160];
    std::snprintf(b, sizeof b, format, args...);
    return b;
}

}  // namespace

// Returns the first fault found, or an empty text for a well-formed request. The order matters:
// nothing of the block is read before its pointer and size are checked, and the CDB is judged only
// once the header around it holds.
std::string CheckRequest(const void* in, std::uint32_t inSize, const void* out, std::uint32_t outSize,
                         const TimeoutRule& timeouts) {
    if (in == nullptr || out == nullptr) return "no pass-through block";
    if (in != out || inSize != outSize) return "input and output are not the same block";
    if (inSize < sizeof(ScsiPassThroughDirect))
        return Format("block of %u bytes is shorter than the structure", inSize);
    const auto& h = *static_cast<const ScsiPassThroughDirect*>(in);
    if (h.Length != sizeof h) return Format("Length %u, expected %u", h.Length, unsigned(sizeof h));
    if (h.ScsiStatus != 0) return "ScsiStatus not 0 on input (block not zeroed)";
    if (h.PathId != 0 || h.TargetId != 0 || h.Lun != 0) return "PathId, TargetId or Lun not 0";
    if (h.CdbLength != kCdbLength) return Format("CdbLength %u, expected 12", h.CdbLength);
    if (h.SenseInfoLength != kSenseLength) return Format("SenseInfoLength %u, expected 18", h.SenseInfoLength);
    if (h.SenseInfoOffset != kSenseAreaOffset)
        return Format("SenseInfoOffset %u, expected %u", h.SenseInfoOffset, kSenseAreaOffset);
    // The sum is taken in 64 bits so that it cannot wrap. With the area at 60 its 18 bytes end at
    // 78, so a block that holds just the structure passes the size check above and fails here.
    if (h.SenseInfoOffset + std::uint64_t{h.SenseInfoLength} > outSize)
        return Format("SenseInfoOffset %u outside the block of %u bytes", h.SenseInfoOffset, outSize);
    if (h.DataIn > 2) return Format("DataIn %u", h.DataIn);
    const auto dir = static_cast<DataDirection>(h.DataIn);
    if (dir == DataDirection::None && h.DataTransferLength != 0) return "data length without a direction";
    if (h.DataTransferLength != 0 && h.DataBuffer == nullptr) return "data length without a buffer";
    if (h.DataTransferLength == 0 && h.DataBuffer != nullptr) return "buffer given for no data";
    // The structure has room for a 16-byte CDB, while a Cdb here is 12 bytes; the rest would be
    // lost in the copy below, so it must be 0.
    for (int i = 12; i < 16; ++i)
        if (h.Cdb[i] != 0) return "CDB bytes 12 to 15 not 0";
    Cdb cdb;
    std::memcpy(cdb.data(), h.Cdb, cdb.size());
    if (h.TimeOutValue != timeouts.For(cdb[0]))
        return Format("TimeOutValue %u, expected %u", h.TimeOutValue, timeouts.For(cdb[0]));
    const CommandShape* shape = ShapeOf(cdb[0]);
    if (shape == nullptr) return "";  // the device decides about operation codes it does not know
    // A 6-byte command, for instance, must leave bytes 6 to 11 at 0.
    for (int i = shape->cdbLength; i < 12; ++i)
        if (cdb[i] != 0) return Format("%s: CDB byte %d beyond its own length not 0", shape->name, i);
    if (dir != shape->direction)
        return Format("%s sent with direction %s, expected %s", shape->name, DirectionName(dir),
                      DirectionName(shape->direction));
    // The two lengths must be equal; a buffer larger than the CDB asks for is a fault too.
    if (const std::uint32_t asked = DataLength(*shape, cdb); h.DataTransferLength != asked)
        return Format("%s: transfer length %u, the CDB asks for %u", shape->name, h.DataTransferLength, asked);
    if (cdb[0] == op::kQuietDrive) return CheckQuietDrive(cdb);
    return "";
}

Computer::Computer() : realStart_(std::chrono::steady_clock::now()) {}

Computer::~Computer() {
    if (traceFile_) std::fclose(traceFile_);
}

// The reference stays good after the move, since only the owning pointer moves and not the drive.
// It ends when the letter is detached or given another device.
VrxDrive& Computer::AttachVrx(char letter, VrxConfig config) {
    auto drive = std::make_unique<VrxDrive>(std::move(config));
    VrxDrive& ref = *drive;
    AttachDevice(letter, std::move(drive));
    return ref;
}

// Replaces the whole slot: a device already at the letter is destroyed, and refusal, lost sense
// and the handling of held commands go back to their defaults. Set those after attaching.
void Computer::AttachDevice(char letter, std::unique_ptr<Device> device) {
    slots_[DevicePath(letter)] = Slot{std::move(device), true};
}

void Computer::AttachAt(const std::string& path, std::unique_ptr<Device> device, bool openable) {
    slots_[path] = Slot{std::move(device), openable};
}

void Computer::AttachDisk(char letter) {
    AttachDevice(letter, std::make_unique<OtherDevice>(InquiryText{0x00, "GENERIC", "SSD 512G", "1.0", ""}, ""));
}

void Computer::AttachOtherOptical(char letter, std::string identity) {
    AttachDevice(letter, std::make_unique<OtherDevice>(
                             InquiryText{0x05, "OPTIWARE", "DVD-RW DW-880", "2.10", ""}, std::move(identity)));
}

// The device is present but locked, so Open reports AccessDenied here and not NotFound.
void Computer::AttachUnopenable(char letter) {
    AttachDisk(letter);
    slots_[DevicePath(letter)].openable = false;
}

void Computer::Detach(char letter) { slots_.erase(DevicePath(letter)); }

// Null both for an empty letter and for a letter that holds some other kind of device.
VrxDrive* Computer::Vrx(char letter) {
    auto it = slots_.find(DevicePath(letter));
    return it == slots_.end() ? nullptr : dynamic_cast<VrxDrive*>(it->second.device.get());
}

Device* Computer::DeviceAt(char letter) {
    auto it = slots_.find(DevicePath(letter));
    return it == slots_.end() ? nullptr : it->second.device.get();
}

bool Computer::LosesSense(char letter) const {
    auto it = slots_.find(DevicePath(letter));
    return it != slots_.end() && it->second.losesSense;
}

Millis Computer::Now() const {
    if (!realTime_) return virtual_;
    return virtual_ + std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - realStart_);
}

void Computer::Advance(Millis duration) { virtual_ += duration; }

// The time reached so far is folded into virtual_ before the start point and the flag change, so
// the clock never jumps. With virtual_ at 500 ms and 200 ms of real time gone by, switching off
// goes on from 700 ms, not from 500.
void Computer::UseRealTime(bool on) {
    virtual_ = Now();
    realStart_ = std::chrono::steady_clock::now();
    realTime_ = on;
}

std::vector<TraceEntry> Computer::Commands() const {
    std::vector<TraceEntry> commands;
    for (const TraceEntry& e : trace_)
        if (e.kind == TraceEntry::Kind::Command) commands.push_back(e);
    return commands;
}

// The earlier trace file is closed first, and an existing file at the path is emptied. On failure
// traceFile_ is null, and Record then writes no file.
bool Computer::TraceToFile(const std::string& path) {
    if (traceFile_) std::fclose(traceFile_);
    traceFile_ = std::fopen(path.c_str(), "w");
    return traceFile_ != nullptr;
}

// The setting belongs to a handle and not to the drive, so closing the handle that switched
// notification off ends it.
bool Computer::MediaNotificationOff(char letter) const {
    for (const auto& [handle, h] : handles_)
        if (h.path == DevicePath(letter) && h.notificationOff) return true;
    return false;
}

// Flushing after each line keeps the file complete up to the last request even if the program ends
// abruptly. The line is written before the entry is moved into the list.
void Computer::Record(TraceEntry entry) {
    if (traceFile_) {
        std::fprintf(traceFile_, "%s\n", FormatTraceEntry(entry).c_str());
        std::fflush(traceFile_);
    }
    if (keepTrace_) trace_.push_back(std::move(entry));
}

// Returns false in every case, so that callers can end with it. `violation` marks a mistake of the
// host; without it only the failure and the trace entry remain. The violation text is built first,
// because fault is moved away afterwards.
bool Computer::Reject(TraceEntry entry, std::string fault, bool violation, RequestFailure why) {
    if (violation) violations_.push_back(entry.device + ": " + fault);
    lastRequestFailure_ = why;
    entry.kind = TraceEntry::Kind::Failed;
    entry.fault = std::move(fault);
    Record(std::move(entry));
    return false;
}

TraceEntry Computer::EntryFor(const OpenHandle& h) const {
    TraceEntry entry;
    entry.letter = h.letter;
    entry.device = h.letter ? std::string(1, h.letter) : h.path;
    return entry;
}

NativeHandle Computer::Open(const std::string& path, DeviceAccess access) {
    // A drive letter's path must be exactly "\\.\X:"; other paths name devices attached at them.
    const bool letterPath = path.compare(0, 4, "\\\\.\\") == 0;
    // The length is tested first, as the indexing after it relies on 6 characters. "\\.\D:" passes
    // with its letter at index 4; a lower-case letter or a trailing backslash does not.
    const bool wellFormed = path.size() == 6 && path[5] == ':' && path[4] >= 'A' && path[4] <= 'Z';
    if (letterPath && !wellFormed) {
        violations_.push_back("open of a malformed device path \"" + path + "\"");
        lastOpenFailure_ = OpenFailure::NotFound;
        return kNoHandle;
    }
    const char letter = letterPath ? path[4] : 0;
    auto it = slots_.find(path);
    // A device that has dropped off the bus looks the same as one never attached, even though its
    // slot still exists.
    if (it == slots_.end() || !it->second.device->OnBus(Now())) {
        lastOpenFailure_ = OpenFailure::NotFound;
        return kNoHandle;
    }
    if (!it->second.openable) {
        lastOpenFailure_ = OpenFailure::AccessDenied;
        return kNoHandle;
    }
    lastOpenFailure_ = OpenFailure::None;
    // Numbers are not given out again after Close, so a request on a stale handle is noticed
    // instead of reaching a handle opened later.
    const NativeHandle handle = nextHandle_;
    nextHandle_ += 4;
    handles_[handle] = OpenHandle{path, letter, access};
    return handle;
}

void Computer::Close(NativeHandle handle) {
    auto it = handles_.find(handle);
    if (it == handles_.end()) {
        violations_.push_back("close of a handle that is not open");
        return;
    }
    // The path is copied because erasing the entry destroys it. The device hears of the close only
    // if something is still attached there; VrxDrive counts these calls for its unplugging.
    const std::string path = it->second.path;
    handles_.erase(it);
    if (auto slot = slots_.find(path); slot != slots_.end()) slot->second.device->Closed(Now());
}

// A device must already be attached at the letter, here and in the setters below, since at()
// throws when there is none.
void Computer::RefuseRequests(char letter) { slots_.at(DevicePath(letter)).refuses = true; }

void Computer::LoseSense(char letter) { slots_.at(DevicePath(letter)).losesSense = true; }

// This setting and the two after it matter only when a device returns a held outcome; PassThrough
// then picks from `held` what the host is told.
void Computer::HideTimeouts(char letter) { slots_.at(DevicePath(letter)).held = Slot::Held::CarriedOutEmpty; }
void Computer::FailTimeoutsUnnamed(char letter) { slots_.at(DevicePath(letter)).held = Slot::Held::FailedUnnamed; }
void Computer::HideTimeoutsWhole(char letter) { slots_.at(DevicePath(letter)).held = Slot::Held::CarriedOutWhole; }

// The request's form is checked before anything else, so that a malformed request is reported
// also when the device could not have answered it.
bool Computer::Control(NativeHandle handle, std::uint32_t code, void* in, std::uint32_t inSize, void* out,
                       std::uint32_t outSize) {
    auto it = handles_.find(handle);
    if (it == handles_.end()) {
        violations_.push_back("request on a handle that is not open");
        return false;
    }
    OpenHandle& h = it->second;
    if (code == kIoctlStorageMcnControl) return MediaControl(h, in, inSize);
    if (code != kIoctlScsiPassThroughDirect)
        return Reject(EntryFor(h), Format("unknown control code %08X", code), true);
    // Only pass-through needs read/write access; the media-change control above is taken on any
    // open handle.
    if (h.access != DeviceAccess::ReadWrite)
        return Reject(EntryFor(h), "pass-through on a handle without read/write access", true);
    return PassThrough(h, in, inSize, out, outSize);
}

// The device's slot when it can answer a request now; otherwise the request is rejected (not
// a fault of the request) and null comes back.
Computer::Slot* Computer::Answering(const OpenHandle& h, TraceEntry& entry) {
    // The path is looked up anew for each request, so a device detached or replaced since Open is
    // noticed. When null comes back the entry has been recorded and moved from, and the caller
    // must just return.
    auto slot = slots_.find(h.path);
    if (slot == slots_.end() || !slot->second.device->OnBus(Now())) {
        Reject(std::move(entry), "the device no longer answers", false, RequestFailure::DeviceGone);
        return nullptr;
    }
    if (slot->second.refuses) {
        Reject(std::move(entry), "the system refused the request", false);
        return nullptr;
    }
    return &slot->second;
}

bool Computer::MediaControl(OpenHandle& h, void* in, std::uint32_t inSize) {
    TraceEntry entry = EntryFor(h);
    entry.kind = TraceEntry::Kind::MediaNotification;
    if (in == nullptr || inSize != 4) return Reject(std::move(entry), "media-change control needs 4 bytes", true);
    std::uint32_t value;
    std::memcpy(&value, in, 4);
    if (value > 1) return Reject(std::move(entry), "media-change control value not 0 or 1", true);
    if (!Answering(h, entry)) return false;
    // Set only after the device proved able to answer, so a rejected request leaves the handle as
    // it was. The value 1 switches notification off, 0 switches it on.
    h.notificationOff = value == 1;
    entry.mediaNotificationOff = h.notificationOff;
    Record(std::move(entry));
    return true;
}

bool Computer::PassThrough(const OpenHandle& h, void* in, std::uint32_t inSize, void* out, std::uint32_t outSize) {
    TraceEntry entry = EntryFor(h);
    std::string fault = CheckRequest(in, inSize, out, outSize, timeouts_);
    // Done before the fault is acted on, so that the trace shows the CDB of a malformed request as
    // well. A missing or short block leaves the entry's own defaults.
    if (in != nullptr && inSize >= sizeof(ScsiPassThroughDirect)) {
        const auto& hdr = *static_cast<const ScsiPassThroughDirect*>(in);
        std::memcpy(entry.cdb.data(), hdr.Cdb, entry.cdb.size());
        entry.direction = static_cast<DataDirection>(hdr.DataIn);
        entry.length = hdr.DataTransferLength;
        entry.timeoutSeconds = hdr.TimeOutValue;
    }
    if (!fault.empty()) return Reject(std::move(entry), std::move(fault), true);
    Slot* slot = Answering(h, entry);
    if (!slot) return false;

    // CheckRequest has made sure that `out` is the input block, so the answer overwrites the
    // request's own fields. The length asked for lives on in entry.length.
    auto& block = *static_cast<ScsiPassThroughDirect*>(out);
    auto* data = static_cast<std::uint8_t*>(block.DataBuffer);
    if (entry.direction == DataDirection::Out) entry.dataOut.assign(data, data + entry.length);
    Outcome o = slot->device->Execute(Command{entry.cdb, entry.direction, data, entry.length, Now()});
    if (o.held) {
        // The system waits out the request's time-out, gives up on it and resets the device.
        Advance(std::chrono::seconds(block.TimeOutValue));
        // Comes after Advance, so the device is told the time at which the wait ended.
        slot->device->Reset(Now());
        entry.kind = TraceEntry::Kind::Failed;
        entry.fault = "held: never answered";
        switch (slot->held) {
            case Slot::Held::TimedOut: {
                // Built ahead of the call: within it, the entry could be moved from before its
                // fault text is read.
                std::string fault = entry.fault + " (its time-out ran out)";
                return Reject(std::move(entry), std::move(fault), false, RequestFailure::TimedOut);
            }
            case Slot::Held::FailedUnnamed: {
                std::string fault = entry.fault + " (failed for no reason given)";
                return Reject(std::move(entry), std::move(fault), false, RequestFailure::Other);
            }
            case Slot::Held::CarriedOutWhole:
                // DataTransferLength still holds the requested length, though the device wrote
                // nothing; the buffer keeps what the host had in it.
                entry.fault += " (handed back as carried out, all of it moved)";
                break;
            case Slot::Held::CarriedOutEmpty:
                entry.fault += " (handed back as carried out, nothing moved)";
                block.DataTransferLength = 0;
                break;
        }
        // The host sees status 0 and a successful call, while the trace entry stays of kind
        // Failed. That difference is what the two carried-out variants are for.
        block.ScsiStatus = 0;
        Record(std::move(entry));
        lastRequestFailure_ = RequestFailure::None;
        return true;
    }
    // A device error is still a completed request: the call returns true, and the host has to look
    // at ScsiStatus and the sense area.
    block.ScsiStatus = o.status;
    if (o.status != 0 && slot->losesSense) {
        o.sense = {};  // the sense area stays as the host zeroed it
    } else if (o.status != 0) {
        // The offset counts from the start of the block, and CheckRequest has proved that the area
        // lies inside it.
        std::uint8_t* sense = static_cast<std::uint8_t*>(out) + block.SenseInfoOffset;
        const auto fixed = FixedSense(o.sense);
        std::memset(sense, 0, block.SenseInfoLength);
        std::memcpy(sense, fixed.data(), std::min<std::size_t>(fixed.size(), block.SenseInfoLength));
    }
    // For data-in the length becomes the bytes really moved, which may be fewer than asked. For
    // other directions it stays as the host set it.
    if (entry.direction == DataDirection::In) {
        block.DataTransferLength = o.transferred;
        entry.dataIn.assign(data, data + o.transferred);
    }
    entry.status = o.status;
    entry.sense = o.sense;
    Record(std::move(entry));
    lastRequestFailure_ = RequestFailure::None;
    return true;
}

}  // namespace vrx::sim
