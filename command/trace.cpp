#include "command/trace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>

#include "command/passthrough.h"

namespace vrx {

namespace {

// Hex of the bytes up to the last non-zero one, and how many zero bytes follow.
std::string HexTrimmed(const std::vector<std::uint8_t>& data) {
    std::size_t used = data.size();
    while (used > 0 && data[used - 1] == 0) --used;
    std::string s = HexBytes(data.data(), used);
    if (used < data.size()) {
        s += (used ? " " : "");
        s += "(+" + std::to_string(data.size() - used) + " zero bytes)";
    }
    return s;
}

std::string Format(const char* format, auto... args) {
    char b[160];
    std::snprintf(b, sizeof b, format, args...);
    return b;
}

// Milliseconds with three decimals, from whole microseconds (no rounding through a double,
// so that the text reads back to the same count).
std::string Elapsed(const TraceEntry& e) {
    if (!e.elapsed) return "";
    const long long us = e.elapsed->count();
    const unsigned long long magnitude = us < 0 ? 0ULL - static_cast<unsigned long long>(us) : static_cast<unsigned long long>(us);
    std::string fraction = std::to_string(magnitude % 1000);
    fraction.insert(0, 3 - fraction.size(), '0');
    return std::string("  (") + (us < 0 ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction + " ms)";
}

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

}  // namespace

std::string HexBytes(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

const char* DirectionName(DataDirection d) {
    switch (d) {
        case DataDirection::Out: return "out";
        case DataDirection::In: return "in";
        case DataDirection::None: return "none";
    }
    return "?";
}

std::string FormatTraceEntry(const TraceEntry& e) {
    std::string line = (e.device.empty() ? std::string("?") : e.device) + ": ";
    if (e.kind == TraceEntry::Kind::Open) {
        if (!e.fault.empty()) return line + "not opened: " + e.fault;
        return line + (e.access == DeviceAccess::ReadWrite ? "opened for reading and writing" : "opened without access rights");
    }
    if (e.kind == TraceEntry::Kind::MediaNotification)
        return line + "media-change notification " + (e.mediaNotificationOff ? "off" : "on") + Elapsed(e);
    line += HexBytes(e.cdb);
    line += Format("  %s %u", DirectionName(e.direction), e.length);
    if (e.kind == TraceEntry::Kind::Failed) return line + "  -> not carried out: " + e.fault + Elapsed(e);
    if (e.status == 0)
        line += "  -> GOOD";
    else
        line += Format("  -> status %02X sense %X/%02X/%02X", e.status, e.sense.key, e.sense.asc, e.sense.ascq);
    line += Elapsed(e);
    if (!e.dataOut.empty()) line += "\n    sent: " + HexTrimmed(e.dataOut);
    if (!e.dataIn.empty()) line += "\n    got:  " + HexTrimmed(e.dataIn);
    if (!e.senseBytes.empty()) line += "\n    sense: " + HexBytes(e.senseBytes.data(), e.senseBytes.size());
    return line;
}

// --- reading the text back --------------------------------------------------------------
//
// The reader accepts exactly what FormatTraceEntry writes (upper-case hex, numbers without
// leading zeros, a run of trailing zero bytes only as "(+N zero bytes)"), so that every text it
// takes formats back to itself; anything else is not an entry.

namespace {

// A cursor over the text of one line.
class Cursor {
public:
    explicit Cursor(std::string_view text) : rest_(text) {}
    bool AtEnd() const { return rest_.empty(); }
    std::string_view Rest() const { return rest_; }

    bool Take(std::string_view word) {
        if (rest_.substr(0, word.size()) != word) return false;
        rest_.remove_prefix(word.size());
        return true;
    }

    // Two upper-case hex digits.
    std::optional<std::uint8_t> HexByte() {
        if (rest_.size() < 2) return std::nullopt;
        const int high = Digit(rest_[0]), low = Digit(rest_[1]);
        if (high < 0 || low < 0) return std::nullopt;
        rest_.remove_prefix(2);
        return static_cast<std::uint8_t>(high << 4 | low);
    }

    // A number as "%X" writes it: one or two hex digits, no leading zero.
    std::optional<std::uint8_t> ShortHex() {
        const auto high = HexByte();
        if (high && *high >= 0x10) return high;
        if (high) return std::nullopt;  // "0F": "%X" would write "F"
        if (rest_.empty() || Digit(rest_[0]) < 0) return std::nullopt;
        const int value = Digit(rest_[0]);
        rest_.remove_prefix(1);
        return static_cast<std::uint8_t>(value);
    }

    // A decimal number as "%u" writes it, up to `most`.
    std::optional<std::uint64_t> Decimal(std::uint64_t most) {
        std::size_t n = 0;
        std::uint64_t value = 0;
        while (n < rest_.size() && rest_[n] >= '0' && rest_[n] <= '9') {
            if (n > 0 && rest_[0] == '0') return std::nullopt;
            const unsigned digit = static_cast<unsigned>(rest_[n] - '0');
            if (value > (most - digit) / 10) return std::nullopt;
            value = value * 10 + digit;
            ++n;
        }
        if (n == 0) return std::nullopt;
        rest_.remove_prefix(n);
        return value;
    }

    // A word up to the next blank (or the end).
    std::string_view Word() {
        const std::string_view word = rest_.substr(0, rest_.find(' '));
        rest_.remove_prefix(word.size());
        return word;
    }

private:
    static int Digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    std::string_view rest_;
};

// "3C 01 F4": one or more bytes separated by one blank, to the end of `text`.
std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view text) {
    Cursor c(text);
    std::vector<std::uint8_t> bytes;
    do {
        const auto byte = c.HexByte();
        if (!byte) return std::nullopt;
        bytes.push_back(*byte);
        if (bytes.size() > kMaxTraceData) return std::nullopt;
    } while (c.Take(" "));
    if (!c.AtEnd()) return std::nullopt;
    return bytes;
}

// What HexTrimmed writes: the bytes up to the last non-zero one, then "(+N zero bytes)" when N
// zero bytes follow; never empty.
std::optional<std::vector<std::uint8_t>> ParseHexTrimmed(std::string_view text) {
    static constexpr std::string_view kZeros = " zero bytes)";
    std::size_t zeros = 0;
    if (text.size() > kZeros.size() && text.substr(text.size() - kZeros.size()) == kZeros) {
        const std::size_t open = text.rfind("(+");
        if (open == std::string_view::npos || (open > 0 && text[open - 1] != ' ') || open == 1) return std::nullopt;
        Cursor count(text.substr(open + 2, text.size() - kZeros.size() - open - 2));
        const auto n = count.Decimal(kMaxTraceData);
        if (!n || *n == 0 || !count.AtEnd()) return std::nullopt;
        zeros = static_cast<std::size_t>(*n);
        text = text.substr(0, open == 0 ? 0 : open - 1);
    }
    std::vector<std::uint8_t> bytes;
    if (!text.empty()) {
        auto head = ParseHex(text);
        if (!head || head->back() == 0 || head->size() + zeros > kMaxTraceData) return std::nullopt;
        bytes = std::move(*head);
    } else if (zeros == 0) {
        return std::nullopt;
    }
    bytes.resize(bytes.size() + zeros, 0);
    return bytes;
}

// "  (12.345 ms)" at the end of `c`'s text, which it then takes; nothing when `c` ends there.
// False when something else follows.
bool TakeElapsedToEnd(Cursor& c, std::optional<std::chrono::microseconds>& elapsed) {
    if (c.AtEnd()) return true;
    if (!c.Take("  (")) return false;
    const auto ms = c.Decimal(999'999'999'999'999ULL);
    if (!ms || !c.Take(".")) return false;
    const std::string_view fraction = c.Rest().substr(0, 3);
    if (fraction.size() != 3 || !std::all_of(fraction.begin(), fraction.end(), [](char d) { return d >= '0' && d <= '9'; }))
        return false;
    Cursor rest(c.Rest().substr(3));
    if (!rest.Take(" ms)") || !rest.AtEnd()) return false;
    const long long us = static_cast<long long>(*ms) * 1000 + (fraction[0] - '0') * 100 + (fraction[1] - '0') * 10 +
                         (fraction[2] - '0');
    elapsed = std::chrono::microseconds(us);
    c = rest;
    return true;
}

// A free text (why a request was not carried out) with the time taken, where measured, after
// it: the end is taken as the time only when it reads as one.
void SplitElapsed(std::string_view text, std::string& fault, std::optional<std::chrono::microseconds>& elapsed) {
    const std::size_t at = text.rfind("  (");
    if (at != std::string_view::npos) {
        Cursor tail(text.substr(at));
        std::optional<std::chrono::microseconds> taken;
        if (TakeElapsedToEnd(tail, taken) && taken) {
            fault = std::string(text.substr(0, at));
            elapsed = taken;
            return;
        }
    }
    fault = std::string(text);
}

std::optional<DataDirection> ParseDirection(std::string_view word) {
    for (DataDirection d : {DataDirection::Out, DataDirection::In, DataDirection::None})
        if (word == DirectionName(d)) return d;
    if (word == DirectionName(kUnknownDirection)) return kUnknownDirection;
    return std::nullopt;
}

// The first line after "DEVICE: ".
bool ParseFirstLine(std::string_view line, TraceEntry& e) {
    if (line == "opened for reading and writing" || line == "opened without access rights") {
        e.kind = TraceEntry::Kind::Open;
        e.access = line[7] == 'f' ? DeviceAccess::ReadWrite : DeviceAccess::NoAccess;
        return true;
    }
    Cursor c(line);
    if (c.Take("not opened: ")) {
        e.kind = TraceEntry::Kind::Open;
        e.fault = std::string(c.Rest());
        return !e.fault.empty();
    }
    if (c.Take("media-change notification ")) {
        e.kind = TraceEntry::Kind::MediaNotification;
        if (c.Take("off"))
            e.mediaNotificationOff = true;
        else if (!c.Take("on"))
            return false;
        return TakeElapsedToEnd(c, e.elapsed);
    }

    for (std::size_t i = 0; i < e.cdb.size(); ++i) {
        const auto byte = (i == 0 || c.Take(" ")) ? c.HexByte() : std::nullopt;
        if (!byte) return false;
        e.cdb[i] = *byte;
    }
    if (!c.Take("  ")) return false;
    const auto direction = ParseDirection(c.Word());
    if (!direction || !c.Take(" ")) return false;
    e.direction = *direction;
    const auto length = c.Decimal(std::numeric_limits<std::uint32_t>::max());
    if (!length || !c.Take("  -> ")) return false;
    e.length = static_cast<std::uint32_t>(*length);
    if (c.Take("not carried out: ")) {
        e.kind = TraceEntry::Kind::Failed;
        SplitElapsed(c.Rest(), e.fault, e.elapsed);
        return true;
    }
    if (!c.Take("GOOD")) {
        if (!c.Take("status ")) return false;
        const auto status = c.HexByte();
        if (!status || *status == 0 || !c.Take(" sense ")) return false;  // status 00 is written GOOD
        const auto key = c.ShortHex();
        if (!key || !c.Take("/")) return false;
        const auto asc = c.HexByte();
        if (!asc || !c.Take("/")) return false;
        const auto ascq = c.HexByte();
        if (!ascq) return false;
        e.status = *status;
        e.sense = {*key, *asc, *ascq};
    }
    return TakeElapsedToEnd(c, e.elapsed);
}

}  // namespace

std::optional<TraceEntry> ParseTraceEntry(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) break;
        at = end + 1;
    }

    TraceEntry e;
    const std::string_view first = lines[0];
    const std::size_t colon = first.find(": ");
    if (colon == std::string_view::npos || colon == 0 || first.substr(0, 4) == "    ") return std::nullopt;
    const std::string_view name = first.substr(0, colon);
    if (name != "?") e.device = std::string(name);
    if (e.device.size() == 1 && e.device[0] >= 'A' && e.device[0] <= 'Z') e.letter = e.device[0];
    if (!ParseFirstLine(first.substr(colon + 2), e)) return std::nullopt;

    // The indented lines, each at most once and in the order they are written: only under a
    // command that was carried out.
    if (lines.size() > 1 && e.kind != TraceEntry::Kind::Command) return std::nullopt;
    static constexpr std::string_view kSent = "    sent: ", kGot = "    got:  ", kSense = "    sense: ";
    int next = 0;  // which of sent, got and sense may come next
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (next <= 0 && line.substr(0, kSent.size()) == kSent) {
            auto bytes = ParseHexTrimmed(line.substr(kSent.size()));
            if (!bytes) return std::nullopt;
            e.dataOut = std::move(*bytes);
            next = 1;
        } else if (next <= 1 && line.substr(0, kGot.size()) == kGot) {
            auto bytes = ParseHexTrimmed(line.substr(kGot.size()));
            if (!bytes) return std::nullopt;
            e.dataIn = std::move(*bytes);
            next = 2;
        } else if (next <= 2 && line.substr(0, kSense.size()) == kSense) {
            auto bytes = ParseHex(line.substr(kSense.size()));
            if (!bytes) return std::nullopt;
            e.senseBytes = std::move(*bytes);
            next = 3;
        } else {
            return std::nullopt;
        }
    }
    return e;
}

std::vector<TraceRecord> ReadTrace(std::string_view text, std::size_t dataBudget) {
    std::vector<TraceRecord> records;
    std::size_t number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        if (line.substr(0, 4) == "    " && !records.empty()) {
            records.back().text += '\n';
            records.back().text += line;
        } else {
            records.push_back({number, std::string(line), std::nullopt});
        }
    }
    // A few characters of "(+N zero bytes)" stand for up to kMaxTraceData bytes: a bound on the
    // whole keeps a crafted file from taking all memory.
    std::size_t budget = dataBudget;
    for (TraceRecord& r : records) {
        r.entry = ParseTraceEntry(r.text);
        if (!r.entry) continue;
        const std::size_t size = r.entry->dataOut.size() + r.entry->dataIn.size() + r.entry->senseBytes.size();
        if (size > budget)
            r.entry.reset();
        else
            budget -= size;
    }
    return records;
}

// --- the tracing layer ------------------------------------------------------------------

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
    return EntryFor(it == paths_.end() ? std::string() : it->second);
}

void TracingStorage::Write(const TraceEntry& entry) { out_ << FormatTraceEntry(entry) << std::endl; }

NativeHandle TracingStorage::Open(const std::string& path, DeviceAccess access) {
    const NativeHandle handle = inner_.Open(path, access);
    if (handle != kNoHandle) paths_[handle] = path;
    TraceEntry entry = EntryFor(path);
    entry.kind = TraceEntry::Kind::Open;
    entry.access = access;
    if (handle == kNoHandle) {
        const OpenFailure failure = inner_.LastOpenFailure();
        entry.fault = OpenFailureText(failure == OpenFailure::None ? OpenFailure::Other : failure);
        if (const int error = inner_.LastOpenError()) entry.fault += " (error " + std::to_string(error) + ")";
    }
    Write(entry);
    return handle;
}

bool TracingStorage::Control(NativeHandle handle, std::uint32_t code, void* in, std::uint32_t inSize, void* out,
                             std::uint32_t outSize) {
    TraceEntry entry = EntryFor(handle);
    const bool passThrough = code == kIoctlScsiPassThroughDirect && in != nullptr && in == out &&
                             inSize >= sizeof(ScsiPassThroughDirect) && outSize == inSize;
    if (code == kIoctlStorageMcnControl) {
        entry.kind = TraceEntry::Kind::MediaNotification;
        std::uint32_t value = 0;
        if (in != nullptr && inSize >= sizeof value) std::memcpy(&value, in, sizeof value);
        entry.mediaNotificationOff = value == 1;
    } else if (passThrough) {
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
        entry.kind = TraceEntry::Kind::Failed;
        entry.fault = code == kIoctlScsiPassThroughDirect || code == kIoctlStorageMcnControl
                          ? "the system did not carry out the request"
                          : Format("unknown control code %08X", code);
        switch (inner_.LastRequestFailure()) {
            case RequestFailure::TimedOut: entry.fault += " (its time-out ran out)"; break;
            case RequestFailure::DeviceGone: entry.fault += " (the device is gone)"; break;
            default: break;
        }
    } else if (passThrough) {
        const auto& h = *static_cast<const ScsiPassThroughDirect*>(out);
        entry.status = h.ScsiStatus;
        if (h.ScsiStatus != 0 && h.SenseInfoOffset < outSize) {
            const auto* sense = static_cast<const std::uint8_t*>(out) + h.SenseInfoOffset;
            const std::size_t n = std::min<std::size_t>(h.SenseInfoLength, outSize - h.SenseInfoOffset);
            entry.senseBytes.assign(sense, sense + n);
            if (n > 13) entry.sense = {sense[2], sense[12], sense[13]};
        }
        const auto* data = static_cast<const std::uint8_t*>(h.DataBuffer);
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
