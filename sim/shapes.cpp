/*
 * Keeps the constant table of commands the simulated drive knows and answers questions from it.
 * ShapeOf turns an operation code into a row; DataLength takes such a row and the CDB to work out
 * how many bytes the command asks to move. Nothing here changes at run time, so pointers to rows
 * stay valid.
 */
#include "sim/shapes.h"

#include <algorithm>

namespace vrx::sim {

namespace {

using D = DataDirection;
using L = LengthAt;
using enum Owner;

// Rows stand in ascending operation code, the order CommandShapes promises. Each code may appear
// once, as ShapeOf returns the first match.
constexpr CommandShape kShapes[] = {
    {op::kTestUnitReady, "TEST UNIT READY", 6, D::None, L::None, Drive},
    {op::kRequestSense, "REQUEST SENSE", 6, D::In, L::Byte4, Host},
    {op::kInquiry, "INQUIRY", 6, D::In, L::Bytes3To4, Drive},
    {op::kModeSense6, "MODE SENSE(6)", 6, D::In, L::Byte4, Host},
    {op::kStartStopUnit, "START STOP UNIT", 6, D::None, L::None, Drive},
    {op::kPreventAllow, "PREVENT ALLOW MEDIUM REMOVAL", 6, D::None, L::None, Host},
    {op::kReadCapacity, "READ CAPACITY", 10, D::In, L::Eight, Host},
    {op::kRead10, "READ(10)", 10, D::In, L::Blocks7To8, Host},
    {op::kWriteBuffer, "WRITE BUFFER", 10, D::Out, L::Bytes6To8, Drive},
    {op::kReadBuffer, "READ BUFFER", 10, D::In, L::Bytes6To8, Drive},
    {op::kReadToc, "READ TOC", 10, D::In, L::Bytes7To8, Host},
    {op::kGetConfiguration, "GET CONFIGURATION", 10, D::In, L::Bytes7To8, Host},
    {op::kGetEventStatus, "GET EVENT STATUS NOTIFICATION", 10, D::In, L::Bytes7To8, Host},
    {op::kReadDiscInformation, "READ DISC INFORMATION", 10, D::In, L::Bytes7To8, Drive},
    {op::kModeSense10, "MODE SENSE(10)", 10, D::In, L::Bytes7To8, Host},
    {op::kQuietDrive, "QUIET DRIVE", 12, D::None, L::None, Drive},
};

}  // namespace

std::span<const CommandShape> CommandShapes() { return kShapes; }

const CommandShape* ShapeOf(std::uint8_t opcode) {
    const auto* row = std::find_if(std::begin(kShapes), std::end(kShapes),
                                   [opcode](const CommandShape& s) { return s.opcode == opcode; });
    return row == std::end(kShapes) ? nullptr : row;
}

std::uint32_t DataLength(const CommandShape& shape, std::span<const std::uint8_t> cdb) {
    // Widens each byte to 32 bits before the shifts, and keeps a short CDB from being read past
    // its end.
    auto at = [cdb](std::size_t i) -> std::uint32_t { return i < cdb.size() ? cdb[i] : 0; };
    switch (shape.length) {
        case L::None: return 0;
        case L::Byte4: return at(4);
        case L::Bytes3To4: return at(3) << 8 | at(4);
        case L::Bytes6To8: return at(6) << 16 | at(7) << 8 | at(8);
        case L::Bytes7To8: return at(7) << 8 | at(8);
        case L::Eight: return 8;
        // The parentheses matter, since * binds tighter than |. Bytes 00 10 give 16 * 2048 =
        // 32768; the largest count, 65535, gives 134215680, which still fits 32 bits.
        case L::Blocks7To8: return (at(7) << 8 | at(8)) * kBlockSize;
    }
    // Reached only by a value outside the enumeration.
    return 0;
}

}  // namespace vrx::sim
