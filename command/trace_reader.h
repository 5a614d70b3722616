// Reading the command trace's text back (command/trace.h writes it): for the tools and tests
// that compare and query traces, and for traces people send with reports. The shipped programs
// only write traces and never link this (scripts/check-discctl looks).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/trace.h"

namespace vrx {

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

}  // namespace vrx
