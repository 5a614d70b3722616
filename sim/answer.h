// Building a device's answers, written once for every front door of the simulated drive: the
// big-endian fields of CDBs and answers, the data-in transfer cut to what the host asked for,
// and fixed-format sense data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sim/sim.h"

namespace vrx::sim {

inline void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v >> 16);
    Put16(p + 2, v);
}
inline std::uint32_t Get16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) << 8 | p[1]; }
inline std::uint32_t Get24(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) << 16 | Get16(p + 1); }

// Copies what the device has into the host's buffer, no more than the host asked for; the
// outcome is GOOD with the bytes moved.
Outcome Transfer(const Command& command, const std::uint8_t* data, std::size_t size);

// Fixed-format sense data: response code 70h (current error), the sense key, additional sense
// length 10, ASC and ASCQ; every other byte 0.
inline constexpr std::size_t kFixedSenseSize = 18;
std::array<std::uint8_t, kFixedSenseSize> FixedSense(const Sense& sense);

}  // namespace vrx::sim
