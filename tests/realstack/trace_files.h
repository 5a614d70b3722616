// What the trace tools (compare-traces, trace-query) share: a trace file read whole, and the
// entries they cannot read, named and reported alike.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command/trace_reader.h"

namespace vrx::realstack {

// A trace file's whole text, or nothing when it cannot be read.
std::optional<std::string> ReadTraceFile(const std::string& path);

// An entry that cannot be read, as a report names it: "NAME:LINE: ITS FIRST LINE".
std::string UnreadableEntry(const std::string& traceName, const TraceRecord& record);

// "cannot VERB: N entries cannot be read", then the first ten of them, a line each.
std::string UnreadableReport(const std::string& verb, const std::vector<std::string>& unreadable);

}  // namespace vrx::realstack
