// The command trace: one record per request that reaches the storage seam, and the one text
// form of it, shared by the simulated drive (which traces what it receives) and by the
// tracing layer that sits in front of any storage system (what a real drive answers).
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/commands.h"
#include "command/storage.h"

namespace vrx {

// One request as it crossed the seam.
struct TraceEntry {
    enum class Kind : std::uint8_t {
        Command,            // a pass-through request that was carried out
        MediaNotification,  // the media-change-notification request
        Failed,             // a request that was not carried out; `fault` says why
        Open,               // a device path opened (or not; `fault` says why)
    };
    Kind kind = Kind::Command;
    char letter = 0;       // 0 for a device reached by another path
    std::string device;    // "E", or the device's path
    Cdb cdb{};
    DataDirection direction = DataDirection::None;
    std::uint32_t length = 0;
    std::uint32_t timeoutSeconds = 0;
    std::vector<std::uint8_t> dataOut;  // what the host sent
    std::vector<std::uint8_t> dataIn;   // what the device returned
    std::uint8_t status = 0;
    SenseCode sense;
    std::vector<std::uint8_t> senseBytes;  // the whole sense area, where it was seen (else empty)
    bool mediaNotificationOff = false;     // MediaNotification entries
    std::string fault;                     // Failed and Open entries: why not; "" for an open that worked
    DeviceAccess access = DeviceAccess::ReadWrite;     // Open entries
    std::optional<std::chrono::microseconds> elapsed;  // how long the request took, where measured

    bool Is(std::uint8_t opcode) const { return kind == Kind::Command && cdb[0] == opcode; }
};

// The entry as text: a first line "E: <CDB>  <direction> <length>  -> GOOD" (or the status and
// sense, or "not carried out: why"), then indented lines with the data sent and received and,
// where recorded, the sense bytes. The time taken, where measured, ends the first line.
std::string FormatTraceEntry(const TraceEntry& entry);

// The text of one entry (its first line and its indented lines, joined by '\n', no newline at the
// end) read back: every field the text shows, so that FormatTraceEntry(*ParseTraceEntry(text))
// == text. Fields the text does not show keep their defaults (`timeoutSeconds`; the access of
// an open that failed; the CDB, status and data of an open or a media-change notification; the
// status, sense and data of a request not carried out; the sense of a GOOD command). `letter`
// is the device's name when that is one letter A-Z; a device shown as "?" has the name "", and
// a direction shown as "?" reads back as kUnknownDirection. A time taken reads back to the
// microsecond (up to 10^15 ms). Empty when the text is not such an entry: anything
// FormatTraceEntry would not write (lower-case hex, a leading zero, a zero byte written out
// where "(+N zero bytes)" is due, lines out of order), or a data line of more than
// kMaxTraceData bytes. It reads files people send with reports: no text makes it fail in any
// other way. (A reason for a request not carried out that itself ends like a time taken,
// "  (1.000 ms)", reads back as that time.)
std::optional<TraceEntry> ParseTraceEntry(std::string_view text);

// A direction byte that is none of the three, as a malformed request carries it.
inline constexpr DataDirection kUnknownDirection = static_cast<DataDirection>(0xFF);
// The most data one line of a parsed entry may hold (its "(+N zero bytes)" expanded), and all
// the entries of one trace together.
inline constexpr std::size_t kMaxTraceData = std::size_t{16} << 20;
inline constexpr std::size_t kMaxTraceTotal = std::size_t{256} << 20;

// One entry of a whole trace: where it starts (1-based line), its text as ParseTraceEntry
// takes it, and the entry, or nothing when the text is not one.
struct TraceRecord {
    std::size_t line = 0;
    std::string text;
    std::optional<TraceEntry> entry;
};

// A whole trace split into its entries: a line that does not start with four blanks begins
// an entry, the indented lines after it belong to it. Empty lines and comment lines ('#'
// first) are left out; line ends may be "\n" or "\r\n". Indented lines before any entry form
// a record of their own, with no entry; so do the entries that would take the data of all
// beyond `dataBudget` bytes.
std::vector<TraceRecord> ReadTrace(std::string_view text, std::size_t dataBudget = kMaxTraceTotal);

// "3C 01 F4 ..." : bytes as upper-case hex, separated by blanks.
std::string HexBytes(const std::uint8_t* bytes, std::size_t count);
inline std::string HexBytes(const Cdb& cdb) { return HexBytes(cdb.data(), cdb.size()); }

// "in", "out" or "none".
const char* DirectionName(DataDirection direction);

// A storage system in front of another that writes one trace line per request to `out`
// (flushed at once, so a trace ends where a hang or crash happened) and passes everything on
// unchanged. Both must outlive it.
class TracingStorage final : public StorageSystem {
public:
    TracingStorage(StorageSystem& inner, std::ostream& out) : inner_(inner), out_(out) {}

    NativeHandle Open(const std::string& path, DeviceAccess access) override;
    bool Control(NativeHandle handle, std::uint32_t code, void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize) override;
    void Close(NativeHandle handle) override;
    void Pause(std::chrono::milliseconds duration) override { inner_.Pause(duration); }
    std::chrono::milliseconds SteadyTime() const override { return inner_.SteadyTime(); }
    OpenFailure LastOpenFailure() const override { return inner_.LastOpenFailure(); }
    RequestFailure LastRequestFailure() const override { return inner_.LastRequestFailure(); }
    int LastOpenError() const override { return inner_.LastOpenError(); }

private:
    static TraceEntry EntryFor(const std::string& path);
    TraceEntry EntryFor(NativeHandle handle) const;
    void Write(const TraceEntry& entry);

    StorageSystem& inner_;
    std::ostream& out_;
    std::map<NativeHandle, std::string> paths_;
};

}  // namespace vrx
