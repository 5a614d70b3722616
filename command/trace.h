// The command trace: one record per request that reaches the storage seam, and the one text
// form of it, shared by the simulated drive (which traces what it receives), the virtual drive
// and the tracing layer in front of any storage system (command/tracing_storage.h, what a real
// drive answers). Reading the text back is command/trace_reader.h, which the shipped programs
// never link.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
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

// "3C 01 F4 ..." : bytes as upper-case hex, separated by blanks.
std::string HexBytes(const std::uint8_t* bytes, std::size_t count);
inline std::string HexBytes(const Cdb& cdb) { return HexBytes(cdb.data(), cdb.size()); }

// "in", "out" or "none"; "?" for any other byte.
const char* DirectionName(DataDirection direction);
// A direction byte that is none of the three, as a malformed request carries it.
inline constexpr DataDirection kUnknownDirection = static_cast<DataDirection>(0xFF);

}  // namespace vrx
