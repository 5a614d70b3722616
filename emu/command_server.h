// What a front door of the virtual drive and the drive behind it say to each other: a command
// in, what goes back for it out. The Bulk-Only engine (bulk_only.h) and the doors speak to the
// drive through this alone; the translator (translator.h) is the drive they are given.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "command/trace.h"
#include "sim/shapes.h"
#include "sim/sim.h"

namespace vrx::emu {

// What goes back for one command.
struct Served {
    std::uint8_t status = 0;
    std::vector<std::uint8_t> sense;   // 18 bytes of fixed-format sense with CHECK CONDITION, else empty
    std::vector<std::uint8_t> dataIn;  // the data-in bytes answered (its size is what was transferred)
    std::optional<std::chrono::milliseconds> holdFor;  // answer only after this long
    bool holdForever = false;                          // never answer
    TraceEntry entry;                                  // the trace record of the command
};

// What the drive means to move for a command, from its CDB alone: the direction, and the
// length its CDB gives (the allocation or parameter list length). `known` is false for an
// operation code the drive does not know, which moves nothing.
struct Intent {
    DataDirection direction = DataDirection::None;
    std::uint32_t length = 0;
    bool known = false;
};

// The intent by the table of command shapes (sim/shapes.h).
inline Intent IntentOf(std::span<const std::uint8_t> cdb) {
    const sim::CommandShape* shape = cdb.empty() ? nullptr : sim::ShapeOf(cdb[0]);
    if (!shape) return {};
    return {shape->direction, sim::DataLength(*shape, cdb), true};
}

// The drive as a front door sees it.
class CommandServer {
public:
    virtual ~CommandServer() = default;
    // Serves one command: `cdb` as the transport delivered it (1 to 16 bytes; bytes beyond 12
    // are not looked at), `dataOut` what the host sent, `dataLength` the size of the command's
    // data buffer (data-in: no more than this is answered), `now` the drive's clock.
    virtual Served Serve(std::span<const std::uint8_t> cdb, std::span<const std::uint8_t> dataOut,
                         std::uint32_t dataLength, sim::Millis now) = 0;
    // The drive was reset by what sits in front of it: it reports 6/29/00 next.
    virtual void Reset(sim::Millis now) = 0;
};

}  // namespace vrx::emu
