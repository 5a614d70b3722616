// The reader accepts exactly what FormatTraceEntry writes (upper-case hex, numbers without
// leading zeros, a run of trailing zero bytes only as "(+N zero bytes)"), so that every text it
// takes formats back to itself; anything else is not an entry.
#include "command/trace_reader.h"

#include <algorithm>
#include <limits>

namespace vrx {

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

}  // namespace vrx
