// The shape of every command the simulated drive answers, written once for all its front doors:
// the operation code, the length of the CDB, the direction of the data, where the CDB gives the
// data's length, and which side owns the command. The storage seam checks each request against
// it (sim/computer.cpp); the kernel's doors read from it what a command means to move
// (emu/command_server.h), which decides a USB transfer's expectations. An operation code
// without a row is one the drive does not know: every door answers it 5/20/00, and the devices
// and the MMC personality answer exactly the rows they own.
#pragma once

#include <cstdint>
#include <span>

#include "command/commands.h"

namespace vrx::sim {

// The operation codes of the table.
namespace op {
inline constexpr std::uint8_t kTestUnitReady = 0x00, kRequestSense = 0x03, kInquiry = 0x12, kModeSense6 = 0x1A,
                              kStartStopUnit = 0x1B, kPreventAllow = 0x1E, kReadCapacity = 0x25, kRead10 = 0x28,
                              kWriteBuffer = 0x3B, kReadBuffer = 0x3C, kReadToc = 0x43, kGetConfiguration = 0x46,
                              kGetEventStatus = 0x4A, kReadDiscInformation = 0x51, kModeSense10 = 0x5A,
                              kQuietDrive = 0xBB;
}  // namespace op

// The disc's logical block, in bytes: what READ(10) counts in.
inline constexpr std::uint32_t kBlockSize = 2048;

// Where a CDB gives the length of the command's data.
enum class LengthAt : std::uint8_t {
    None,        // it moves no data
    Byte4,       // 8 bits in byte 4
    Bytes3To4,   // 16 bits in bytes 3 and 4
    Bytes6To8,   // 24 bits in bytes 6 to 8
    Bytes7To8,   // 16 bits in bytes 7 and 8
    Eight,       // nowhere: always 8 bytes
    Blocks7To8,  // 16 bits in bytes 7 and 8, counted in blocks of kBlockSize
};

// Which side owns a command, and so who answers it.
enum class Owner : std::uint8_t {
    Drive,  // the drive's own, which its programs send: the device model answers it behind every door
    Host,   // a host's optical-drive driver sends it on attach and open: the kernel's doors answer it
            // (emu/mmc_personality.h), the device model does not know it
};

struct CommandShape {
    std::uint8_t opcode;
    const char* name;
    std::uint8_t cdbLength;  // the command's own length; the bytes after it are 0
    DataDirection direction;  // WRITE BUFFER is data-out also when it carries nothing
    LengthAt length;
    Owner owner;
};

// Every row, by operation code.
std::span<const CommandShape> CommandShapes();
// The row of an operation code, or null.
const CommandShape* ShapeOf(std::uint8_t opcode);
// The length of the data that `cdb` asks to move, by its shape; bytes the CDB lacks count as 0.
std::uint32_t DataLength(const CommandShape& shape, std::span<const std::uint8_t> cdb);

}  // namespace vrx::sim
