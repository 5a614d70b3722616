// Every READ BUFFER and WRITE BUFFER that the programs send goes through ReadVendorBuffer or
// WriteVendorBuffer, so their range check guards every real path.
//
// This binary is linked with the two functions wrapped (ld --wrap): every call from the
// command layer and discctl lands in the wrappers below, which note it and pass it on. With
// `g_pushOutOfRange` set they pass the offset with bit 24 set instead, which only the range
// check stands between and the wire.
#include <sstream>

#include "cli/discctl.h"
#include "cli/program_sim.h"
#include "sim_fixture.h"

namespace {

struct Call {
    bool write;
    std::uint8_t mode, bufferId;
    std::uint32_t offset, length;
    bool operator==(const Call&) const = default;
};
std::vector<Call> g_calls;
bool g_pushOutOfRange = false;

std::uint32_t Offset(std::uint32_t offset) { return g_pushOutOfRange ? offset | 0x1000000 : offset; }

}  // namespace

// The mangled names of vrx::ReadVendorBuffer(uint8_t, uint8_t, uint32_t, uint32_t, void*) and
// vrx::WriteVendorBuffer(uint8_t, uint8_t, uint32_t, uint32_t, const void*).
extern "C" {
bool __real__ZN3vrx16ReadVendorBufferEhhjjPv(std::uint8_t, std::uint8_t, std::uint32_t, std::uint32_t, void*);
bool __real__ZN3vrx17WriteVendorBufferEhhjjPKv(std::uint8_t, std::uint8_t, std::uint32_t, std::uint32_t,
                                               const void*);

bool __wrap__ZN3vrx16ReadVendorBufferEhhjjPv(std::uint8_t mode, std::uint8_t id, std::uint32_t offset,
                                             std::uint32_t length, void* buffer) {
    g_calls.push_back({false, mode, id, offset, length});
    return __real__ZN3vrx16ReadVendorBufferEhhjjPv(mode, id, Offset(offset), length, buffer);
}
bool __wrap__ZN3vrx17WriteVendorBufferEhhjjPKv(std::uint8_t mode, std::uint8_t id, std::uint32_t offset,
                                               std::uint32_t length, const void* buffer) {
    g_calls.push_back({true, mode, id, offset, length});
    return __real__ZN3vrx17WriteVendorBufferEhhjjPKv(mode, id, Offset(offset), length, buffer);
}
}

namespace vrx::testing {
namespace {

std::uint32_t Get24(const Cdb& c, std::size_t at) {
    return static_cast<std::uint32_t>(c[at]) << 16 | static_cast<std::uint32_t>(c[at + 1]) << 8 | c[at + 2];
}

struct PathCase {
    const char* name;
    std::function<bool()> run;  // the operation's own result
    bool reportsFailure;        // whether that result says so when nothing reached the drive
};

int Discctl(sim::Computer& computer, std::vector<std::string> args) {
    std::ostringstream out, err;
    std::istringstream in;
    cli::SimulatedComputer simulated(computer);
    cli::Console console{out, err, in, false, &simulated};
    const int code = cli::Run(cli::ParseArguments(args).options, console);
    OpenDrive('E');
    return code;
}

class VendorBuffers : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        OpenVrx('E');
        g_calls.clear();
        g_pushOutOfRange = false;
    }
    void TearDown() override {
        g_pushOutOfRange = false;
        SimTest::TearDown();
    }

    std::vector<PathCase> Cases() {
        return {
            {"ProbeDevice", [] { return ProbeDevice(DevicePath('E')).identityAnswered && OpenDrive('E'); }, true},
            {"FindSupportedDrives", [] { const bool found = !FindSupportedDrives().empty(); OpenDrive('E'); return found; },
             true},
            {"ReadFeatureState", [] { FeatureState s; return ReadFeatureState(s); }, true},
            {"GetQuietMode", [] { GetQuietMode(); return true; }, false},
            {"SetExactRipMode", [] { return SetExactRipMode(ExactRipMode::Master, true, false); }, true},
            {"SetEjectAtPowerOn", [] { return SetEjectAtPowerOn(true); }, true},
            {"RestoreFactoryDefaults", [] { return RestoreFactoryDefaults(); }, true},
            {"ApplySettings", [] { return ApplySettings({QuietMode::Off, ExactRipMode::Perfect, false, true}, true); },
             true},
            {"ReadErrorCounters", [] { ErrorCounters c; return ReadErrorCounters(c); }, true},
            {"ClearErrorCounters", [] { return ClearErrorCounters(); }, true},
            {"StartPowerTest", [] { return StartPowerTest(); }, true},
            {"ReadPowerTestResult", [] { std::uint32_t value; return ReadPowerTestResult(value); }, true},
            {"ForceEject", [] { return ForceEject(); }, true},
            {"discctl status", [this] { return Discctl(computer, {"--drive", "E", "status"}) == 0; }, true},
            {"discctl get", [this] { return Discctl(computer, {"--drive", "E", "get"}) == 0; }, true},
        };
    }
};

TEST_F(VendorBuffers, EveryBufferCommandOnTheWireWasSentThroughTheTwoFunctions) {
    for (const PathCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        computer.ClearTrace();
        EXPECT_TRUE(c.run());
        std::vector<Call> onTheWire;
        for (const sim::TraceEntry& e : computer.Commands())
            if (e.Is(0x3B) || e.Is(0x3C)) onTheWire.push_back({e.Is(0x3B), e.cdb[1], e.cdb[2], Get24(e.cdb, 3), Get24(e.cdb, 6)});
        EXPECT_FALSE(onTheWire.empty()) << "the path sends no vendor-buffer command";
        EXPECT_EQ(onTheWire.size(), g_calls.size());
        EXPECT_TRUE(onTheWire == g_calls) << "a READ BUFFER or WRITE BUFFER bypassed the two functions";
    }
}

TEST_F(VendorBuffers, AnOffsetBeyond24BitsIsStoppedOnEveryPath) {
    for (const PathCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        g_pushOutOfRange = false;
        OpenDrive('E');
        g_pushOutOfRange = true;
        computer.ClearTrace();
        const bool result = c.run();
        for (const sim::TraceEntry& e : computer.Trace())
            EXPECT_FALSE(e.Is(0x3B) || e.Is(0x3C)) << "sent anyway: " << sim::FormatTraceEntry(e);
        if (c.reportsFailure) {
            EXPECT_FALSE(result) << "the refused command was reported as done";
        }
    }
}

}  // namespace
}  // namespace vrx::testing
