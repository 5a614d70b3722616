// trace-query: see trace_query.h and kQueryUsage.
#include <cstdio>
#include <utility>

#include "tests/realstack/trace_files.h"
#include "tests/realstack/trace_query.h"

int main(int argc, char** argv) {
    using namespace vrx::realstack;
    // The first argument is the program's own name, so parsing starts at the second.
    const auto parsed = ParseQueryArguments(std::vector<std::string>(argv + 1, argv + argc));
    // The parser returns either an error text or a finished query, and the text means nothing has
    // been read yet.
    if (const auto* wrong = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "trace-query: %s\n%s", wrong->c_str(), kQueryUsage);
        return 2;
    }
    const TraceQuery& query = std::get<TraceQuery>(parsed);
    std::vector<std::pair<std::string, std::string>> traces;
    // All traces are loaded before the query runs, so one unreadable file gives exit code 2 and no
    // report.
    for (const std::string& path : query.traces) {
        auto text = ReadTraceFile(path);
        if (!text) {
            std::fprintf(stderr, "trace-query: cannot read %s\n", path.c_str());
            return 2;
        }
        traces.emplace_back(path, std::move(*text));
    }
    const QueryResult result = RunQuery(query, traces);
    std::fwrite(result.report.data(), 1, result.report.size(), stdout);
    return result.exitCode;
}
