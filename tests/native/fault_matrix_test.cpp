// discctl's rows of the fault matrix: each run as main() runs it, on a fresh simulated computer
// set up by the scenario; the exit code, the line it says and the drive's trace.
#include <algorithm>
#include <sstream>

#include "cli/discctl.h"
#include "cli/program_sim.h"
#include "sim_fixture.h"
#include "tests/fault_matrix.h"

namespace vrx::testing {
namespace {

// Runs each discctl case of the fault matrix from its action text to its final trace. The action
// is split at white space and parsed, the scenario is loaded into a new simulated computer, and
// the command runs with its output caught in strings. The exit code, the output, the requests sent
// and the handles left open are then compared with the case. The suite at the end makes one test
// per case and names it after the case.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class DiscctlFaults : public ::testing::TestWithParam<faults::Case> {};

TEST_P(DiscctlFaults, EndsAsItMust) {
    const faults::Case& c = GetParam();
    SCOPED_TRACE(std::string(c.fault) + " (scenario " + c.scenario + ", discctl " + c.action + ")");
    const cli::ParseResult parsed = cli::ParseArguments(Words(c.action));
    ASSERT_EQ(parsed.error, "");
    sim::Computer computer;
    ASSERT_TRUE(sim::LoadScenario(computer, c.scenario));
    std::ostringstream out, err;
    // Declared outside the block so that it outlives it: the storage scope and the console's
    // computer are destroyed before the trace and the open handles are examined.
    int code;
    {
        StorageScope scope(computer);
        std::istringstream in;
        cli::SimulatedComputer simulated(computer);
        cli::Console console{out, err, in, false, &simulated};
        code = cli::Run(parsed.options, console);
    }

    EXPECT_EQ(code, c.exitCode);
    const std::string says = c.says;
    // The prefix picks the stream. A text starting with "discctl: " must be the whole of stderr,
    // while any other text must equal one full line of stdout, with stderr empty.
    if (says.rfind("discctl: ", 0) == 0) {
        EXPECT_EQ(err.str(), says + "\n") << "one line on stderr";
    } else {
        const std::vector<std::string> lines = Lines(out.str());
        EXPECT_NE(std::find(lines.begin(), lines.end(), says), lines.end()) << out.str();
        EXPECT_EQ(err.str(), "");
    }
    std::vector<std::string> trace;
    for (const sim::TraceEntry& e : computer.Trace()) trace.push_back(sim::FormatTraceEntry(e));
    for (const faults::Sent& s : c.sent)
        EXPECT_EQ(faults::CountSent(trace, s.text), s.times) << "\"" << s.text << "\" in the trace:\n"
                                                             << ::testing::PrintToString(trace);
    EXPECT_EQ(computer.Violations(), std::vector<std::string>{}) << "malformed requests";
    EXPECT_EQ(computer.OpenHandles(), 0) << "a handle was left open";
}

INSTANTIATE_TEST_SUITE_P(Matrix, DiscctlFaults, ::testing::ValuesIn(faults::CasesFor(faults::Program::Discctl)),
                         [](const ::testing::TestParamInfo<faults::Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vrx::testing
