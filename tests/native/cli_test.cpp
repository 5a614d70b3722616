// discctl: its arguments, and its commands run in-process on the simulated drive.
#include <sstream>

#include "cli/discctl.h"
#include "sim_fixture.h"

namespace vrx::testing {
namespace {

using cli::Action;
using cli::ParseArguments;

TEST(DiscctlArguments, Parsed) {
    auto p = ParseArguments({"--sim", "two", "-d", "g:", "--json", "set", "quiet=off", "exactrip=master",
                             "realtime=on", "eject-at-power-on=off", "--save"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.action, Action::Set);
    EXPECT_EQ(p.options.sim, "two");
    EXPECT_EQ(p.options.drive, 'G');
    EXPECT_TRUE(p.options.json);
    EXPECT_EQ(p.options.set.quiet, QuietMode::Off);
    EXPECT_EQ(p.options.set.exactRip, ExactRipMode::Master);
    EXPECT_EQ(p.options.set.realTime, true);
    EXPECT_EQ(p.options.set.ejectAtPowerOn, false);
    EXPECT_TRUE(p.options.set.save);

    EXPECT_EQ(ParseArguments({"status", "--help"}).options.action, Action::Help);
    EXPECT_EQ(ParseArguments({"force-eject", "--yes"}).options.yes, true);
}

TEST(DiscctlArguments, Refused) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{}, "no command"},
        {{"frobnicate"}, "unknown command"},
        {{"get", "extra"}, "unexpected argument"},
        {{"set"}, "at least one setting"},
        {{"set", "quiet=loud"}, "bad value \"loud\""},
        {{"set", "volume=3"}, "unknown setting"},
        {{"set", "quiet"}, "unknown argument"},
        {{"--drive", "B", "get"}, "bad drive letter"},
        {{"--drive", "EF", "get"}, "bad drive letter"},
        {{"--drive"}, "needs a drive letter"},
        {{"--sim", "moon", "get"}, "unknown scenario"},
        {{"--sim"}, "needs a scenario"},
        {{"--trace", "t.txt", "get"}, "with --sim only"},
        {{"--verbose", "get"}, "unknown option"},
        // What was typed is quoted as plain text: the error stays one line.
        {{"get", "extra\nline"}, "unexpected argument \"extra?line\""},
        {{"\x1b[2J"}, "unknown command \"?[2J\""},
        {{"set", "quiet=\r"}, "bad value \"?\" for quiet"},
    };
    for (const Case& c : cases) {
        const std::string error = ParseArguments(c.args).error;
        EXPECT_NE(error.find(c.error), std::string::npos) << "args: " << ::testing::PrintToString(c.args)
                                                          << ", error: " << error;
        EXPECT_EQ(error.find_first_of("\r\n\x1b"), std::string::npos) << error;
    }
}

class Discctl : public SimTest {
protected:
    int Run(std::vector<std::string> args, std::string answers = "") {
        out.str("");
        err.str("");
        in.clear();
        in.str(answers);
        const cli::ParseResult p = ParseArguments(args);
        EXPECT_EQ(p.error, "");
        cli::Console console{out, err, in, !answers.empty(), &computer};
        const int code = cli::Run(p.options, console);
        OpenDrive(0);
        return code;
    }
    std::ostringstream out, err;
    std::istringstream in;
};

TEST_F(Discctl, ListsTheSupportedDrives) {
    sim::LoadScenario(computer, "two");
    EXPECT_EQ(Run({"list"}), 0);
    EXPECT_EQ(out.str(), "E : TALVORENBD-RE VRX-K210  1.06K210-0001\nG : TALVORENBD-RE VRX-K210  1.06K210-0001\n");
    EXPECT_EQ(Run({"list", "--json"}), 0);
    EXPECT_EQ(out.str().substr(0, 23), "[{\"drive\":\"E\",\"label\":\"");
}

TEST_F(Discctl, SetSendsTheSettingSequenceAndReadsBack) {
    sim::LoadScenario(computer, "one");
    EXPECT_EQ(Run({"get"}), 0);
    computer.ClearTrace();
    EXPECT_EQ(Run({"--json", "set", "quiet=persistent", "realtime=on", "--save"}), 0);
    EXPECT_EQ(out.str(),
              "{\"drive\":\"E\",\"quiet\":\"persistent\",\"exactrip\":\"off\",\"realtime\":true,"
              "\"realtimeSupported\":true,\"ejectAtPowerOn\":false}\n");
    const std::vector<std::string> cdbs = CdbsSent();
    const std::vector<std::string> tail(cdbs.end() - 7, cdbs.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "3C 01 F4 00 00 00 00 01 00 00 00 00",  // the state the change starts from
                        "BB 00 00 00 FE 00 00 00 00 00 82 00",  // alternate code of PersistentQuiet
                        "BB 00 00 00 FE 00 00 00 00 00 C3 00",  // saved
                        "3B 01 FA 00 00 00 00 01 00 00 00 00",  // ExactRip page
                        "3B 01 FA 00 00 00 00 01 00 00 00 00",  // zero page
                        "3B 01 FA 00 00 00 00 01 00 00 00 00",  // eject-at-power-on page
                        "3C 01 F4 00 00 00 00 01 00 00 00 00",  // read back
                    }));
    const std::vector<sim::TraceEntry> sent = computer.Commands();
    const sim::TraceEntry& exactRip = sent[sent.size() - 4];
    EXPECT_EQ(HexBytes(exactRip.dataOut.data(), 7), "01 80 00 00 00 01 01");
}

TEST_F(Discctl, RealTimeOnADriveWithoutItChangesNothing) {
    sim::LoadScenario(computer, "no-realtime");
    EXPECT_EQ(Run({"set", "realtime=on", "quiet=off"}), cli::kExitUsage);
    EXPECT_NE(err.str().find("no real-time ExactRip"), std::string::npos);
    for (const sim::TraceEntry& e : computer.Commands()) EXPECT_FALSE(e.Is(0xBB) || e.Is(0x3B)) << HexBytes(e.cdb);
}

TEST_F(Discctl, StatusShowsGradeAndTimeCode) {
    sim::LoadScenario(computer, "ripping");
    EXPECT_EQ(Run({"status"}), 0);
    EXPECT_NE(out.str().find("Grade:                3 of 8, Not Good"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Last sector:          22:13:25"), std::string::npos) << out.str();
    EXPECT_EQ(Run({"clear"}), 0);
    EXPECT_EQ(Run({"status", "--json"}), 0);
    EXPECT_EQ(out.str(), "{\"drive\":\"E\",\"realtimeSupported\":true,\"grade\":0,\"word\":\"Perfect\",\"errors\":0,"
                         "\"sectors\":0,\"lastSectorTime\":\"00:00:00\"}\n");
}

TEST_F(Discctl, PowerTestVerdicts) {
    struct Case {
        const char* scenario;
        const char* verdict;
    } cases[] = {{"one", "Power supply is enough."},
                 {"weak-power", "Power supply is slightly not enough."},
                 {"no-power", "Power supply is not enough."}};
    for (const Case& c : cases) {
        sim::Computer fresh;
        UseStorage(&fresh);
        sim::LoadScenario(fresh, c.scenario);
        std::ostringstream o, e;
        std::istringstream i;
        cli::Console console{o, e, i, false, &fresh};
        EXPECT_EQ(cli::Run(ParseArguments({"power-test"}).options, console), 0) << c.scenario;
        EXPECT_NE(o.str().find(c.verdict), std::string::npos) << c.scenario << ": " << o.str();
        EXPECT_FALSE(fresh.MediaNotificationOff('E')) << c.scenario << ": notification left off";
        OpenDrive(0);
        ResumeMediaNotification();
        EXPECT_TRUE(fresh.Violations().empty()) << c.scenario;
    }
    UseStorage(&computer);
}

TEST_F(Discctl, ConfirmationsGuardForcedEjectAndDefaults) {
    sim::LoadScenario(computer, "one");
    EXPECT_EQ(Run({"force-eject"}), cli::kExitCancelled);
    EXPECT_EQ(Run({"defaults"}, "n\n"), cli::kExitCancelled);
    for (const sim::TraceEntry& e : computer.Commands())
        EXPECT_FALSE(e.Is(0xBB) || e.Is(0x3B)) << "sent without confirmation: " << HexBytes(e.cdb);
    EXPECT_EQ(Run({"force-eject", "--yes"}), 0);
    EXPECT_EQ(computer.Vrx('E')->ForcedEjects(), 1);
    EXPECT_EQ(computer.Now(), std::chrono::milliseconds(1000)) << "the pause after a forced eject";
}

TEST_F(Discctl, NoDriveAndUnsupportedDrive) {
    sim::LoadScenario(computer, "two");
    EXPECT_EQ(Run({"--drive", "D", "get"}), cli::kExitNoDrive);
    EXPECT_EQ(err.str(), "discctl: drive D: is not a supported drive (discctl doctor says why)\n");
    EXPECT_EQ(Run({"--drive", "G", "eject"}), 0);
    EXPECT_TRUE(computer.Vrx('G')->TrayOpen());
    EXPECT_FALSE(computer.Vrx('E')->TrayOpen());

    sim::Computer empty;
    UseStorage(&empty);
    EXPECT_EQ(Run({"get"}), cli::kExitNoDrive);
    EXPECT_EQ(err.str(), "discctl: no supported drive found (discctl doctor says why)\n");
    UseStorage(&computer);
}

TEST_F(Discctl, DriveThatStopsAnsweringIsAOneLineError) {
    sim::VrxConfig config;
    config.dropsOffInPowerTest = true;
    config.dropOffAfter = std::chrono::milliseconds(0);
    computer.AttachVrx('E', config);
    ASSERT_TRUE(OpenDrive('E'));
    StartPowerTest();  // gone from now on
    EXPECT_EQ(Run({"--drive", "E", "get"}), cli::kExitNoDrive);
    EXPECT_EQ(err.str(), "discctl: drive E: is not a supported drive (discctl doctor says why)\n");
}

}  // namespace
}  // namespace vrx::testing
