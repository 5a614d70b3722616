// The tracing layer at the storage seam: it sees what the drive answered exactly as the drive
// (here the simulated one) saw the request, and writes it in the simulated drive's form.
#include <regex>
#include <sstream>

#include "cli/discctl.h"
#include "cli/program_sim.h"
#include "command/trace.h"
#include "sim_fixture.h"

namespace vrx::testing {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class Tracing : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        UseInTest(tracer);
    }
    std::ostringstream written;
    TracingStorage tracer{computer, written};
};

// Every request in the layer's trace, the time taken and the sense bytes set aside, reads as
// the simulated drive's own trace of it; the opens come on top.
TEST_F(Tracing, SeesWhatTheDriveSaw) {
    sim::LoadScenario(computer, "ripping");
    computer.RefuseRequests('C');
    for (std::vector<std::string> args : {std::vector<std::string>{"get"}, {"set", "quiet=performance", "--save"},
                                          {"status"}, {"--yes", "power-test"}}) {
        std::ostringstream out, err;
        std::istringstream in;
        cli::SimulatedComputer simulated(computer);
        cli::Console console{out, err, in, false, &simulated};
        EXPECT_EQ(cli::Run(cli::ParseArguments(args).options, console), 0) << args[0] << ": " << err.str();
        OpenDrive(0);
        ResumeMediaNotification();
    }
    std::vector<std::string> expected;
    for (const sim::TraceEntry& e : computer.Trace())
        for (const std::string& line : Lines(sim::FormatTraceEntry(e))) expected.push_back(line);

    const std::regex elapsed("  \\([0-9]+\\.[0-9]{3} ms\\)");
    std::vector<std::string> seen;
    int opens = 0, timed = 0, senses = 0;
    for (const std::string& line : Lines(written.str())) {
        if (line.find(": opened ") != std::string::npos || line.find(": not opened: ") != std::string::npos) {
            ++opens;
            continue;
        }
        if (line.rfind("    sense: ", 0) == 0) {
            EXPECT_EQ(line.size(), 11u + 18 * 3 - 1) << "18 sense bytes: " << line;
            ++senses;
            continue;
        }
        timed += std::regex_search(line, elapsed);
        seen.push_back(std::regex_replace(line, elapsed, ""));
    }
    // The computer refuses requests to C itself: it traces them as not carried out, and the
    // layer as a request the system did not carry out.
    for (std::string& line : expected)
        line = std::regex_replace(line, std::regex("not carried out: the system refused the request"),
                                  "not carried out: the system did not carry out the request");
    EXPECT_EQ(seen, expected);
    EXPECT_GT(opens, 4);
    EXPECT_EQ(timed, static_cast<int>(computer.Trace().size())) << "every request with its time";
    EXPECT_GT(senses, 0) << "the unit attentions";
}

TEST(TraceFormat, Lines) {
    TraceEntry command;
    command.device = "/dev/sg1";
    command.cdb = request::ReadPowerTestResult().cdb;
    command.direction = DataDirection::In;
    command.length = 8;
    command.status = 2;
    command.sense = {5, 0x20, 0x00};
    command.senseBytes = {0x70, 0, 5, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x20, 0, 0, 0, 0, 0};
    command.elapsed = std::chrono::microseconds(1234);
    EXPECT_EQ(FormatTraceEntry(command),
              "/dev/sg1: 3C 02 E6 01 00 00 00 00 08 00 00 00  in 8  -> status 02 sense 5/20/00  (1.234 ms)\n"
              "    sense: 70 00 05 00 00 00 00 0A 00 00 00 00 20 00 00 00 00 00");
    command.elapsed.reset();
    command.senseBytes.clear();
    EXPECT_EQ(FormatTraceEntry(command),
              "/dev/sg1: 3C 02 E6 01 00 00 00 00 08 00 00 00  in 8  -> status 02 sense 5/20/00")
        << "as the simulated drive has always written it";

    TraceEntry open;
    open.kind = TraceEntry::Kind::Open;
    open.device = "/dev/sg1";
    EXPECT_EQ(FormatTraceEntry(open), "/dev/sg1: opened for reading and writing");
    open.fault = "permission denied (error 13)";
    EXPECT_EQ(FormatTraceEntry(open), "/dev/sg1: not opened: permission denied (error 13)");
}

#ifndef _WIN32
// In front of the system's own storage: why a node did not open is in the trace.
TEST(TracingOnTheSystem, OpenThatFailed) {
    std::ostringstream written;
    TracingStorage tracer(PlatformStorage(), written);
    EXPECT_EQ(tracer.Open("/dev/null", DeviceAccess::ReadWrite), kNoHandle);
    EXPECT_EQ(tracer.Open("/nonexistent/sg9", DeviceAccess::ReadWrite), kNoHandle);
    const std::vector<std::string> lines = Lines(written.str());
    ASSERT_EQ(lines.size(), 2u) << written.str();
    EXPECT_EQ(lines[0].rfind("/dev/null: not opened: not a device that takes SCSI commands (error ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "/nonexistent/sg9: not opened: no such device (error 2)");
}
#endif

}  // namespace
}  // namespace vrx::testing
