/*
 * Cuts a device's answer to the host's buffer and lays out the sense bytes that
 * Computer::PassThrough puts in the request block.
 */
#include "sim/answer.h"

#include <algorithm>
#include <cstring>

namespace vrx::sim {

Outcome Transfer(const Command& c, const std::uint8_t* data, std::size_t size) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(size, c.length));
    // Skipped for 0 bytes because c.data may then be null.
    if (n != 0) std::memcpy(c.data, data, n);
    return Outcome::Good(n);
}

std::array<std::uint8_t, kFixedSenseSize> FixedSense(const Sense& sense) {
    std::array<std::uint8_t, kFixedSenseSize> bytes{};
    bytes[0] = 0x70;
    bytes[2] = sense.key;
    bytes[7] = kFixedSenseSize - 8;
    bytes[12] = sense.asc;
    bytes[13] = sense.ascq;
    return bytes;
}

}  // namespace vrx::sim
