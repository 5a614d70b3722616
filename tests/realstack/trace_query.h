// Questions put to command traces (the text form every trace of this project shares), read
// with ReadTrace and nothing else: how many requests, how long each command took, whether one
// request came after another. The program trace-query around it serves the real-stack checks
// and benches; the native tests reach it here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "command/commands.h"
#include "command/trace.h"

namespace vrx::realstack {

// What a request must be to match: every condition that is set holds. Only requests match
// (commands carried out or not), never opens or media-change notifications.
struct EntryMatch {
    std::optional<std::string> device;   // its device's name, "?" for one without a name
    std::vector<std::uint8_t> cdb;       // the first bytes of its CDB
    std::optional<std::uint8_t> status;  // carried out, with this status (00: GOOD)
    std::optional<SenseCode> sense;      // carried out, with this sense key, ASC and ASCQ
    std::optional<std::string> fault;    // not carried out, for a reason that begins with this
    bool got = false;                    // carried out, with data received
};
bool Matches(const EntryMatch& match, const TraceEntry& entry);

// One question, as the program's command line puts it.
struct TraceQuery {
    enum class Kind { Count, Timing, Find };
    // Find only: what must follow a request that matches: nothing, the very next request, or
    // any later one.
    enum class After { Nothing, Next, Later };
    Kind kind = Kind::Count;
    EntryMatch match;
    After after = After::Nothing;
    EntryMatch then;
    std::vector<std::string> traces;  // the files
};

// The answer: `report` is what the program prints on its standard output, `exitCode` its exit
// status: 0, or for Find 0 when found and 1 when not; 2 when a trace has text that is not a
// trace entry (listed in the report, as compare-traces lists them).
struct QueryResult {
    int exitCode = 0;
    std::string report;
};

// `traces`: each trace's name (for messages) and whole text, in the order of `query.traces`.
//   Count   the requests that match, over all traces: "N\n".
//   Timing  per command (the first three bytes of the CDB, "3C 01 F4"), the time taken of the
//           matching requests answered GOOD with a time measured: one line of JSON each, in
//           the form of bench/sgio_loop's, in the order of the bytes:
//           {"command":"3C 01 F4","count":N,"meanUs":M,"medianUs":M,"p90Us":P,"minUs":M}
//   Find    whether a request matches (and, with `after`, is followed as asked by one that
//           matches `then`), in one trace: the first such request(s) as "NAME:LINE: TEXT".
QueryResult RunQuery(const TraceQuery& query, const std::vector<std::pair<std::string, std::string>>& traces);

// The program's command line (after its name), or what is wrong with it.
std::variant<TraceQuery, std::string> ParseQueryArguments(const std::vector<std::string>& args);

inline constexpr const char* kQueryUsage =
    "usage: trace-query count [MATCH...] TRACE...\n"
    "       trace-query timing [MATCH...] TRACE...\n"
    "       trace-query find [MATCH...] [--next MATCH... | --then MATCH...] TRACE\n"
    "MATCH, all of which a request must meet (opens and media-change notifications never do):\n"
    "  --device NAME    of this device (\"?\" for one without a name)\n"
    "  --cdb HEX        whose CDB begins with these bytes (\"3C 02 F5\" or 3C02F5)\n"
    "  --status HEX     carried out with this status (00: GOOD)\n"
    "  --sense K/AS/AQ  carried out with this sense (6/29/00)\n"
    "  --fault TEXT     not carried out, for a reason that begins with TEXT\n"
    "  --got            carried out, with data received\n"
    "count: how many requests match. timing: per command (its CDB's first three bytes), the\n"
    "times of the matching ones answered GOOD, as JSON lines (count, meanUs, medianUs, p90Us,\n"
    "minUs). find: the first request that matches and, with --next, is followed at once by a\n"
    "request that meets the MATCH after it, or with --then by one at any later point; exit 0\n"
    "when found, 1 when not. Exit 2 when a trace cannot be read.\n";

}  // namespace vrx::realstack
