/*
 * Forwards calls to the inner storage system and writes a trace line for each Open and Control.
 * Open notes the path under the handle it got, Control looks that path up to name the device, and
 * Close drops it without a line of its own. A Control entry is filled partly before the inner
 * call, from what the caller asked, and partly after it, from what came back in the same memory.
 */
#include "command/tracing_storage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "command/passthrough.h"

namespace vrx {

namespace {

const char* OpenFailureText(OpenFailure failure) {
    switch (failure) {
        case OpenFailure::None: return "";
        case OpenFailure::NotFound: return "no such device";
        case OpenFailure::AccessDenied: return "permission denied";
        case OpenFailure::NotScsi: return "not a device that takes SCSI commands";
        case OpenFailure::Other: break;
    }
    return "cannot be opened";
}

std::string UnknownControlCode(std::uint32_t code) {
    char text[40];
    std::snprintf(text, sizeof text, "unknown control code %08X", static_cast<unsigned>(code));
    return text;
}

}  // namespace

TraceEntry TracingStorage::EntryFor(const std::string& path) {
    TraceEntry entry;
    // A drive letter's path, "\\.\E:", is shown by its letter, as the simulated drive shows it.
    if (path.size() == 6 && path.compare(0, 4, "\\\\.\\") == 0 && path[5] == ':') {
        entry.letter = path[4];
        entry.device = std::string(1, path[4]);
    } else {
        entry.device = path;
    }
    return entry;
}

TraceEntry TracingStorage::EntryFor(NativeHandle handle) const {
    const auto it = paths_.find(handle);
    // A handle this layer did not open, or has closed already, gets an entry with an empty device
    // name.
    return EntryFor(it == paths_.end() ? std::string() : it->second);
}

void TracingStorage::Write(const TraceEntry& entry) { out_ << FormatTraceEntry(entry) << std::endl; }

NativeHandle TracingStorage::Open(const std::string& path, DeviceAccess access) {
    const NativeHandle handle = inner_.Open(path, access);
    // Assignment replaces an older path, so a handle value that is given out again is shown under
    // its newest one.
    if (handle != kNoHandle) paths_[handle] = path;
    TraceEntry entry = EntryFor(path);
    entry.kind = TraceEntry::Kind::Open;
    entry.access = access;
    if (handle == kNoHandle) {
        const OpenFailure failure = inner_.LastOpenFailure();
        // A failed open with no recorded reason is worded as Other, since the text for None is
        // empty.
        entry.fault = OpenFailureText(failure == OpenFailure::None ? OpenFailure::Other : failure);
        if (const int error = inner_.LastOpenError()) entry.fault += " (error " + std::to_string(error) + ")";
    }
    Write(entry);
    return handle;
}

bool TracingStorage::Control(NativeHandle handle, std::uint32_t code, void* in, std::uint32_t inSize, void* out,
                             std::uint32_t outSize) {
    TraceEntry entry = EntryFor(handle);
    // The block is read as a pass-through header only when it is large enough and serves as both
    // input and output; a request of another shape is still forwarded, but traced without its CDB
    // or data.
    const bool passThrough = code == kIoctlScsiPassThroughDirect && in != nullptr && in == out &&
                             inSize >= sizeof(ScsiPassThroughDirect) && outSize == inSize;
    if (code == kIoctlStorageMcnControl) {
        entry.kind = TraceEntry::Kind::MediaNotification;
        std::uint32_t value = 0;
        if (in != nullptr && inSize >= sizeof value) std::memcpy(&value, in, sizeof value);
        entry.mediaNotificationOff = value == 1;
    } else if (passThrough) {
        // The request's fields are saved now because the inner call answers in this same block: a
        // DataTransferLength of 2048 asked for may read 96 afterwards, while entry.length keeps
        // 2048.
        const auto& h = *static_cast<const ScsiPassThroughDirect*>(in);
        std::memcpy(entry.cdb.data(), h.Cdb, entry.cdb.size());
        entry.direction = static_cast<DataDirection>(h.DataIn);
        entry.length = h.DataTransferLength;
        entry.timeoutSeconds = h.TimeOutValue;
        const auto* data = static_cast<const std::uint8_t*>(h.DataBuffer);
        if (entry.direction == DataDirection::Out && data != nullptr) entry.dataOut.assign(data, data + entry.length);
    }

    const auto start = std::chrono::steady_clock::now();
    const bool carriedOut = inner_.Control(handle, code, in, inSize, out, outSize);
    entry.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

    if (!carriedOut) {
        // Replaces the kind set above, so a media notification request that failed is traced as a
        // failure too.
        entry.kind = TraceEntry::Kind::Failed;
        entry.fault = code == kIoctlScsiPassThroughDirect || code == kIoctlStorageMcnControl
                          ? "the system did not carry out the request"
                          : UnknownControlCode(code);
        switch (inner_.LastRequestFailure()) {
            case RequestFailure::TimedOut: entry.fault += " (its time-out ran out)"; break;
            case RequestFailure::DeviceGone: entry.fault += " (the device is gone)"; break;
            default: break;
        }
    } else if (passThrough) {
        const auto& h = *static_cast<const ScsiPassThroughDirect*>(out);
        entry.status = h.ScsiStatus;
        // The offset is tested first so that outSize - SenseInfoOffset cannot wrap below zero; the
        // sense length is then cut to what the block holds.
        if (h.ScsiStatus != 0 && h.SenseInfoOffset < outSize) {
            const auto* sense = static_cast<const std::uint8_t*>(out) + h.SenseInfoOffset;
            const std::size_t n = std::min<std::size_t>(h.SenseInfoLength, outSize - h.SenseInfoOffset);
            entry.senseBytes.assign(sense, sense + n);
            // Byte 13 exists only from 14 bytes on; a shorter sense is kept just as raw bytes.
            if (n > 13) entry.sense = {sense[2], sense[12], sense[13]};
        }
        const auto* data = static_cast<const std::uint8_t*>(h.DataBuffer);
        // The smaller count bounds the copy: 96 bytes moved of 2048 asked for gives 96, and a
        // reported count above the request cannot read past the requested length.
        if (entry.direction == DataDirection::In && data != nullptr)
            entry.dataIn.assign(data, data + std::min(h.DataTransferLength, entry.length));
    }
    Write(entry);
    return carriedOut;
}

void TracingStorage::Close(NativeHandle handle) {
    inner_.Close(handle);
    paths_.erase(handle);
}

}  // namespace vrx
