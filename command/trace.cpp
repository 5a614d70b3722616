/*
 * Turns a TraceEntry into text. FormatTraceEntry builds the first line piece by piece, returns
 * early for the kinds that end there, and adds indented data lines for a command that was carried
 * out. The parser in command/trace_reader.cpp matches this wording, spacing and digit case
 * exactly, so the two must change together.
 */
#include "command/trace.h"

#include <cstdio>

namespace vrx {

namespace {

// Hex of the bytes up to the last non-zero one, and how many zero bytes follow.
std::string HexTrimmed(const std::vector<std::uint8_t>& data) {
    // 3C 00 00 becomes "3C (+2 zero bytes)"; 00 00 becomes "(+2 zero bytes)" with no leading
    // blank.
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
    // snprintf cuts text beyond 159 characters, so only short pieces go through here; device names
    // and faults of any length are appended as strings.
    char b[160];
    std::snprintf(b, sizeof b, format, args...);
    return b;
}

// Milliseconds with three decimals, from whole microseconds (no rounding through a double,
// so that the text reads back to the same count).
std::string Elapsed(const TraceEntry& e) {
    if (!e.elapsed) return "";
    const long long us = e.elapsed->count();
    // Negated as unsigned, since the most negative count has no positive signed counterpart.
    const unsigned long long magnitude = us < 0 ? 0ULL - static_cast<unsigned long long>(us) : static_cast<unsigned long long>(us);
    std::string fraction = std::to_string(magnitude % 1000);
    // Pads to three digits: 12045 us leaves "45", which becomes "045" and prints as 12.045 ms.
    fraction.insert(0, 3 - fraction.size(), '0');
    return std::string("  (") + (us < 0 ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction + " ms)";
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
    // The key has no padding while the other codes have two digits, as in "status 02 sense
    // 5/24/00".
    if (e.status == 0)
        line += "  -> GOOD";
    else
        line += Format("  -> status %02X sense %X/%02X/%02X", e.status, e.sense.key, e.sense.asc, e.sense.ascq);
    line += Elapsed(e);
    if (!e.dataOut.empty()) line += "\n    sent: " + HexTrimmed(e.dataOut);
    if (!e.dataIn.empty()) line += "\n    got:  " + HexTrimmed(e.dataIn);
    // Unlike the data lines, sense is written in full, trailing zeros included.
    if (!e.senseBytes.empty()) line += "\n    sense: " + HexBytes(e.senseBytes.data(), e.senseBytes.size());
    return line;
}

}  // namespace vrx
