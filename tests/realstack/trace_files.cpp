/*
 * Reads trace files whole and words the messages about entries that ReadTrace could not make sense
 * of. The callers collect one UnreadableEntry line for each and hand the list to UnreadableReport.
 */
#include "tests/realstack/trace_files.h"

#include <fstream>
#include <sstream>

namespace vrx::realstack {

std::optional<std::string> ReadTraceFile(const std::string& path) {
    // Binary, so that line ends reach the reader unchanged.
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream s;
    s << file.rdbuf();
    // An empty file is no failure: it gives an empty text.
    if (file.bad()) return std::nullopt;
    return s.str();
}

std::string UnreadableEntry(const std::string& traceName, const TraceRecord& record) {
    // Without a line break, find gives npos and substr keeps the whole text.
    return traceName + ":" + std::to_string(record.line) + ": " + record.text.substr(0, record.text.find('\n'));
}

std::string UnreadableReport(const std::string& verb, const std::vector<std::string>& unreadable) {
    // A few show what is wrong; a file that is no trace at all would list every line.
    constexpr std::size_t kShown = 10;
    std::string report = "cannot " + verb + ": " + std::to_string(unreadable.size()) +
                         (unreadable.size() == 1 ? " entry cannot" : " entries cannot") + " be read\n";
    for (std::size_t i = 0; i < unreadable.size() && i < kShown; ++i) report += unreadable[i] + "\n";
    return report;
}

}  // namespace vrx::realstack
