// compare-traces: see compare_traces.h and kCompareUsage.
#include <cstdio>
#include <utility>

#include "tests/realstack/compare_traces.h"
#include "tests/realstack/trace_files.h"

int main(int argc, char** argv) {
    using namespace vrx::realstack;
    const auto parsed = ParseCompareArguments(std::vector<std::string>(argv + 1, argv + argc));
    // A bad command line and a file that cannot be read both exit with 2, as an unreadable entry
    // does, so 1 is left to mean a real difference.
    if (const auto* wrong = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "compare-traces: %s\n%s", wrong->c_str(), kCompareUsage);
        return 2;
    }
    const auto& line = std::get<CompareCommandLine>(parsed);
    std::string drive, other;
    // The pairs hold pointers, so the loop body fills `drive` and `other` themselves.
    for (const auto& [path, text] : {std::pair{&line.driveTrace, &drive}, std::pair{&line.otherTrace, &other}}) {
        auto read = ReadTraceFile(*path);
        if (!read) {
            std::fprintf(stderr, "compare-traces: cannot read %s\n", path->c_str());
            return 2;
        }
        *text = std::move(*read);
    }
    // The paths serve as the traces' names in messages.
    const Comparison result = CompareTraces(drive, other, line.options, line.driveTrace, line.otherTrace);
    std::fwrite(result.report.data(), 1, result.report.size(), stdout);
    return result.exitCode;
}
