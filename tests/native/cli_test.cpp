// discctl: its arguments, and its commands run in-process on the simulated drive.
#include <cstring>
#include <map>
#include <sstream>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#endif

#include "cli/discctl.h"
#include "cli/program.h"
#include "cli/program_sim.h"
#include "cli/standard_input.h"
#include "json_parse.h"
#include "pages/page_logic.h"
#include "sim_fixture.h"

namespace vrx::testing {
namespace {

using cli::Action;

// The simulated set-ups, as discctl-sim has them.
const std::vector<cli::Scenario>& Scenarios() {
    // Built on the first call and kept until the process ends, so the reference handed out stays
    // valid, and each call gets the same list.
    static const std::vector<cli::Scenario> scenarios = cli::ProgramScenarios();
    return scenarios;
}

// The arguments as discctl-sim parses them; the shipped discctl's parsing (no scenarios) is
// tested apart.
cli::ParseResult ParseArguments(const std::vector<std::string>& args) { return cli::ParseArguments(args, Scenarios()); }

// Options may stand before or after the command word: --json comes before "set" and --save after
// its settings. The drive is typed as "g:" and stored as 'G', so a trailing colon is dropped and
// the letter is put in upper case.
TEST(DiscctlArguments, Parsed) {
    auto p = ParseArguments({"--sim", "two", "-d", "g:", "--json", "set", "quiet=off", "exactrip=master",
                             "realtime=off", "eject-at-power-on=off", "--save"});
    // An ASSERT, since the option checks below say nothing useful once parsing has failed.
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.action, Action::Set);
    EXPECT_EQ(p.options.sim, "two");
    EXPECT_EQ(p.options.drive, 'G');
    EXPECT_TRUE(p.options.json);
    EXPECT_EQ(p.options.set.quiet, QuietMode::Off);
    EXPECT_EQ(p.options.set.exactRip, ExactRipMode::Master);
    EXPECT_EQ(p.options.set.realTime, false);
    EXPECT_EQ(p.options.set.ejectAtPowerOn, false);
    EXPECT_TRUE(p.options.set.save);

    // --help and --version replace the action of the command they follow, so "status --help"
    // prints help and does not touch a drive.
    EXPECT_EQ(ParseArguments({"status", "--help"}).options.action, Action::Help);
    EXPECT_EQ(ParseArguments({"force-eject", "--yes"}).options.yes, true);
    EXPECT_EQ(ParseArguments({"get", "--version"}).options.action, Action::Version);

    // A value after '=' is the same as the next argument.
    auto q = ParseArguments({"--timeout=5", "--device=/dev/sg1", "--trace=t.txt", "--sim=one", "status", "--watch",
                             "--count=3"});
    ASSERT_EQ(q.error, "");
    EXPECT_EQ(q.options.timeoutSeconds, 5);
    EXPECT_EQ(q.options.device, "/dev/sg1");
    EXPECT_EQ(q.options.traceFile, "t.txt");
    EXPECT_EQ(q.options.sim, "one");
    EXPECT_EQ(q.options.count, 3);
    EXPECT_EQ(ParseArguments({"--drive=g:", "get"}).options.drive, 'G');
    EXPECT_EQ(ParseArguments({"--trace", "t.txt", "get"}).error, "") << "the trace works on the real drives too";
}

// set takes the words that get prints: one table per mode, in the order of its enum.
TEST(DiscctlArguments, ModeWordsNameTheirModes) {
    // The word comes from NameOf and goes back in through set, so the loop proves the round trip
    // for each mode but not the spelling: a word changed in the table would still pass. The
    // literals after the loops pin some of the spellings.
    for (QuietMode m : {QuietMode::Off, QuietMode::Performance, QuietMode::Quiet, QuietMode::PersistentQuiet})
        EXPECT_EQ(ParseArguments({"set", std::string("quiet=") + NameOf(m).word}).options.set.quiet, m) << NameOf(m).word;
    for (ExactRipMode m : {ExactRipMode::Off, ExactRipMode::Perfect, ExactRipMode::Master})
        EXPECT_EQ(ParseArguments({"set", std::string("exactrip=") + NameOf(m).word}).options.set.exactRip, m)
            << NameOf(m).word;
    EXPECT_STREQ(NameOf(QuietMode::PersistentQuiet).word, "persistent");
    EXPECT_STREQ(NameOf(QuietMode::PersistentQuiet).text, "Persistent Quiet Mode");
    EXPECT_STREQ(NameOf(ExactRipMode::Master).text, "Master Mode");
}

// The shipped discctl carries no simulated drive: it knows neither --sim nor the command
// scenarios, and its --help names neither; discctl-sim's does.
TEST(DiscctlArguments, TheShippedProgramHasNoSimulatedDrive) {
    EXPECT_EQ(cli::ParseArguments({"--sim", "one", "get"}).error, "unknown option \"--sim\"");
    // An unknown option is quoted as it was typed, with its "=one" part, while the form with a
    // separate value quotes "--sim" alone.
    EXPECT_EQ(cli::ParseArguments({"--sim=one", "get"}).error, "unknown option \"--sim=one\"");
    EXPECT_EQ(cli::ParseArguments({"scenarios"}).error, "unknown command \"scenarios\" (see 'discctl --help')");
    EXPECT_EQ(cli::ParseArguments({"--json", "scenarios"}).error, "unknown command \"scenarios\" (see 'discctl --help')");
    const std::string shipped = cli::UsageText(), simulated = cli::UsageText(true);
    // Each word is looked for in both texts. The second check proves that the words are the ones
    // the simulator's help really uses, so their absence from the shipped help means something.
    for (const char* word : {"--sim", "scenario", "simulated"}) {
        EXPECT_EQ(shipped.find(word), std::string::npos) << word;
        EXPECT_NE(simulated.find(word), std::string::npos) << word;
    }
    // rfind with position 0 can match at the start alone, so this is a "starts with" test.
    EXPECT_EQ(shipped.rfind("Usage: discctl [options]", 0), 0u);
    EXPECT_EQ(simulated.rfind("Usage: discctl-sim [options]", 0), 0u);

    std::ostringstream out, err;
    std::istringstream in;
    // The members are stdout, stderr, stdin, whether a person can answer questions, and the
    // simulated computer. The last is null because help needs no drive.
    cli::Console console{out, err, in, false, nullptr};
    EXPECT_EQ(cli::Run(cli::ParseArguments({"--help"}).options, console), 0);
    EXPECT_EQ(out.str(), shipped) << "the help of a program without scenarios";
}

// Each row pairs arguments with a fragment of the error, not the whole text, so wording around it
// can change. Rows that differ in one detail keep neighbouring rules apart: "--timeout=" (empty)
// and "--timeout=0" (zero) are both refused, and "--verbose=1" is quoted whole.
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
        {{"--timeout=", "get"}, "--timeout needs a number"},
        {{"--timeout=0", "get"}, "--timeout needs a number"},
        {{"--json=yes", "get"}, "--json takes no value"},
        {{"--device=", "get"}, "--device needs a device path"},
        {{"--verbose=1", "get"}, "unknown option \"--verbose=1\""},
        {{"--verbose", "get"}, "unknown option"},
        // What was typed is quoted as plain text: the error stays one line.
        {{"get", "extra\nline"}, "unexpected argument \"extra?line\""},
        {{"\x1b[2J"}, "unknown command \"?[2J\""},
        {{"set", "quiet=\r"}, "bad value \"?\" for quiet"},
        // Real-time ExactRip needs the quiet-drive feature: asked together, the two contradict.
        {{"set", "quiet=off", "exactrip=perfect", "realtime=on"}, "quiet=off and realtime=on do not go together"},
        {{"--tsv", "list"}, "--tsv goes with doctor"},
        {{"--tsv", "--json", "doctor"}, "either --json or --tsv"},
        {{"--tsv=1", "doctor"}, "--tsv takes no value"},
    };
    for (const Case& c : cases) {
        const std::string error = ParseArguments(c.args).error;
        EXPECT_NE(error.find(c.error), std::string::npos) << "args: " << ::testing::PrintToString(c.args)
                                                          << ", error: " << error;
        // Checked for each row and not just for those with control characters typed in: carriage
        // return, newline and escape must not reach the terminal through an error text. For
        // example, "extra\nline" comes out as "extra?line".
        EXPECT_EQ(error.find_first_of("\r\n\x1b"), std::string::npos) << error;
    }
}

// Runs whole commands against the fixture's computer and keeps what they printed in out and err
// for the test to read. Tests that need a new computer for each case, or a terminal whose input is
// empty, build their own Console instead of calling Run.
class Discctl : public SimTest {
protected:
    // A non-empty answers text stands for a person at a terminal typing it; an empty one means
    // there is no terminal. So Run(args) takes the "nobody to ask" path, and Run(args, "n\n") the
    // path where the question is put and declined.
    int Run(std::vector<std::string> args, std::string answers = "") {
        out.str("");
        err.str("");
        // A run that read to the end leaves the stream's end and fail bits set, and str() does not
        // reset them. Without clear() the next run could not read its answers.
        in.clear();
        in.str(answers);
        const cli::ParseResult p = ParseArguments(args);
        // An EXPECT, because ASSERT macros return without a value and cannot be used in a function
        // that returns int.
        EXPECT_EQ(p.error, "");
        // The Console holds a pointer to this object, so it has to live until cli::Run has
        // returned.
        cli::SimulatedComputer simulated(computer);
        cli::Console console{out, err, in, !answers.empty(), &simulated};
        const int code = cli::Run(p.options, console);
        OpenDrive(0);
        return code;
    }
    std::ostringstream out, err;
    std::istringstream in;
};

TEST_F(Discctl, ListsTheSupportedDrives) {
    // This scenario also has a drive D: whose bridge is not supported. The list must leave it out
    // and show E and G.
    sim::LoadScenario(computer, "two");
    EXPECT_EQ(Run({"list"}), 0);
    EXPECT_EQ(out.str(), "E : TALVORENBD-RE VRX-K210  1.06K210-0001\nG : TALVORENBD-RE VRX-K210  1.06K210-0001\n");
    EXPECT_EQ(Run({"list", "--json"}), 0);
    // The first 23 characters reach up to the opening quote of the label's value, so this checks
    // the array, the drive letter and the order of the keys, but not the label.
    EXPECT_EQ(out.str().substr(0, 23), "[{\"drive\":\"E\",\"label\":\"");
}

TEST_F(Discctl, SetSendsTheSettingSequenceAndReadsBack) {
    sim::LoadScenario(computer, "one");
    // A first command after power-on meets the unit attention. This get takes it, and clearing the
    // trace afterwards leaves just what set itself sends.
    EXPECT_EQ(Run({"get"}), 0);
    computer.ClearTrace();
    EXPECT_EQ(Run({"--json", "set", "quiet=persistent", "realtime=on", "--save"}), 0);
    EXPECT_EQ(out.str(),
              "{\"drive\":\"E\",\"quiet\":\"persistent\",\"exactrip\":\"off\",\"realtime\":true,"
              "\"realtimeSupported\":true,\"ejectAtPowerOn\":false,\"alsoChanged\":[]}\n");
    const std::vector<std::string> cdbs = CdbsSent();
    // The last seven commands are compared, so what is sent while the drive is being opened does
    // not matter. The order does: the state is read first, the quiet mode is set and saved, the
    // three pages follow, and a final read gives the values that are printed.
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
    // The three page writes have the same CDB, so only their data tells them apart. Of the seven
    // commands at the tail the ExactRip page is the fourth, which is index size - 7 + 3, or size -
    // 4.
    const sim::TraceEntry& exactRip = sent[sent.size() - 4];
    EXPECT_EQ(HexBytes(exactRip.dataOut.data(), 7), "01 80 00 00 00 01 01");
}

// The quiet mode asked for in the same command could have been set on its own. The command is
// refused as a whole before the first write, so no half of the request is carried out.
TEST_F(Discctl, RealTimeOnADriveWithoutItChangesNothing) {
    sim::LoadScenario(computer, "no-realtime");
    EXPECT_EQ(Run({"set", "realtime=on", "quiet=performance"}), cli::kExitUsage);
    EXPECT_NE(err.str().find("no real-time ExactRip"), std::string::npos);
    // 0xBB and 0x3B are the operation codes that set uses to change the drive; reads are allowed,
    // since the program has to ask the drive whether it has the feature.
    for (const sim::TraceEntry& e : computer.Commands()) EXPECT_FALSE(e.Is(0xBB) || e.Is(0x3B)) << HexBytes(e.cdb);
}

TEST_F(Discctl, StatusShowsGradeAndTimeCode) {
    sim::LoadScenario(computer, "ripping");
    EXPECT_EQ(Run({"status"}), 0);
    EXPECT_NE(out.str().find("Grade:                3 of 8, Not Good"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Last sector:          22:13:25"), std::string::npos) << out.str();
    // The same drive is asked again after clear, so the zeros in the second status show that the
    // counters were reset in the drive: the grade goes from 3 to 0 and the time from 22:13:25 to
    // 00:00:00.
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
        // A new computer for each case, so that neither the trace nor the clock carries over. The
        // StorageScope makes it the one that storage calls reach until the end of the iteration.
        sim::Computer fresh;
        StorageScope scope(fresh);
        sim::LoadScenario(fresh, c.scenario);
        std::ostringstream o, e;
        std::istringstream i;
        cli::SimulatedComputer simulated(fresh);
        cli::Console console{o, e, i, false, &simulated};
        // All three verdicts end with exit code 0: a weak supply is a result of the test and not a
        // failure of the command. --yes is needed because this console has no person to answer.
        EXPECT_EQ(cli::Run(ParseArguments({"--yes", "power-test"}).options, console), 0) << c.scenario;
        EXPECT_NE(o.str().find(c.verdict), std::string::npos) << c.scenario << ": " << o.str();
        // The media notification has to be on again when the command returns, whatever the
        // verdict.
        EXPECT_FALSE(fresh.MediaNotificationOff('E')) << c.scenario << ": notification left off";
        EXPECT_TRUE(fresh.Violations().empty()) << c.scenario;
    }
}

TEST_F(Discctl, ConfirmationsGuardForcedEjectAndDefaults) {
    sim::LoadScenario(computer, "one");
    // Two ways to end without consent: the first run has no terminal to ask at, the second asks
    // and gets "n". Both give the same exit code, and the loop below checks that neither has
    // written to the drive.
    EXPECT_EQ(Run({"force-eject"}), cli::kExitCancelled);
    EXPECT_EQ(Run({"defaults"}, "n\n"), cli::kExitCancelled);
    for (const sim::TraceEntry& e : computer.Commands())
        EXPECT_FALSE(e.Is(0xBB) || e.Is(0x3B)) << "sent without confirmation: " << HexBytes(e.cdb);
    EXPECT_EQ(Run({"force-eject", "--yes"}), 0);
    EXPECT_EQ(computer.Vrx('E')->ForcedEjects(), 1);
    // Now() is the simulated clock. The two cancelled runs before this one did not move it, so the
    // whole 1000 ms belongs to the forced eject that was carried out.
    EXPECT_EQ(computer.Now(), std::chrono::milliseconds(1000)) << "the pause after a forced eject";
}

TEST_F(Discctl, NoDriveAndUnsupportedDrive) {
    sim::LoadScenario(computer, "two");
    EXPECT_EQ(Run({"--drive", "D", "get"}), cli::kExitNoDrive);
    EXPECT_EQ(err.str(), "discctl: drive D: not supported: its bridge identity \"XLB 2209 USB3\" is neither "
                         "QRB 3306KM27 nor QRB 3306GENERAL\n");
    // Naming G must act on G alone. E would be the first supported drive, so a command that
    // ignored the option would open E's tray, which the check after next would show.
    EXPECT_EQ(Run({"--drive", "G", "eject"}), 0);
    EXPECT_TRUE(computer.Vrx('G')->TrayOpen());
    EXPECT_FALSE(computer.Vrx('E')->TrayOpen());

    sim::Computer empty;
    // While this scope is in place storage calls reach the empty computer, although Run still
    // builds its SimulatedComputer from the fixture's. The scope is declared after the computer it
    // refers to, so it ends first.
    StorageScope scope(empty);
    EXPECT_EQ(Run({"get"}), cli::kExitNoDrive);
    EXPECT_EQ(err.str(), "discctl: no supported drive found (discctl doctor says why)\n");
}

TEST_F(Discctl, DriveThatStopsAnsweringIsAOneLineError) {
    sim::VrxConfig config;
    config.dropsOffInPowerTest = true;
    // With a delay of zero the drive is off the bus as soon as the power test starts, so no
    // waiting is needed before the command under test.
    config.dropOffAfter = std::chrono::milliseconds(0);
    computer.AttachVrx('E', config);
    ASSERT_TRUE(OpenDrive('E'));
    // Started directly and not through the program, so that the get below is the first command to
    // meet the missing drive. It must end in a single line with exit code kExitNoDrive.
    StartPowerTest();  // gone from now on
    EXPECT_EQ(Run({"--drive", "E", "get"}), cli::kExitNoDrive);
    EXPECT_EQ(err.str(), "discctl: drive E: no such device\n");
}


// The VRX-K210 refusing some commands (by the start of their CDB) with the sense given. Like a
// kernel's bounce buffer, it leaves stale bytes in the data-in buffer of what it refuses.
class RefusingDrive final : public sim::Device {
public:
    // Each key is the start of a CDB in the form HexBytes prints, such as "3B 02 E6 01":
    // upper-case bytes with a space between them. Written in any other way a key would match
    // nothing, and the drive would refuse nothing.
    explicit RefusingDrive(std::map<std::string, sim::Sense> refusals) : refusals_(std::move(refusals)) {}
    // Looks for a refusal first and passes the command to the real simulated drive if there is
    // none. A refused command does not reach drive_, so the drive's state stays as if it had not
    // been sent.
    sim::Outcome Execute(const sim::Command& c) override {
        const std::string cdb = HexBytes(c.cdb);
        // The map is walked in sorted order and the first key that matches decides. With
        // overlapping keys the shorter one comes first: "3B" would win over "3B 02".
        for (const auto& [start, sense] : refusals_) {
            if (cdb.rfind(start, 0) != 0) continue;
            // Only a read that has a buffer is filled. A program that used the data without
            // looking at the status would take these bytes for an answer, which is what the tests
            // with refused reads would catch.
            if (c.direction == DataDirection::In && c.data) std::memset(c.data, 0xF9, c.length);
            return sim::Outcome::Check(sense.key, sense.asc, sense.ascq);
        }
        return drive_.Execute(c);
    }
    // Presence on the bus and closing are left to the inner drive, so this device differs from it
    // in the refused commands alone.
    bool OnBus(std::chrono::milliseconds now) const override { return drive_.OnBus(now); }
    void Closed(std::chrono::milliseconds now) override { drive_.Closed(now); }

private:
    std::map<std::string, sim::Sense> refusals_;
    sim::VrxDrive drive_{sim::VrxConfig{}};
};

// Tells whether a command starting with these bytes went out at all, also one that the drive
// refused. A short start is a wider question: "1B" covers each tray command, "1B 00 00 00 02" the
// eject alone.
bool Sent(const sim::Computer& computer, const std::string& cdbStart) {
    for (const sim::TraceEntry& e : computer.Commands())
        if (HexBytes(e.cdb).rfind(cdbStart, 0) == 0) return true;
    return false;
}

// A test that did not run gives no verdict: a refused start or result read is an error that
// names the drive's answer, also when stale bytes came back with the refusal.
TEST_F(Discctl, PowerTestThatDidNotRunIsAnError) {
    // The two rows stop the test at different points. In the first the start is refused, so no
    // test runs. In the second the test starts and the countdown passes, but the read of the
    // result is refused and returns stale bytes.
    struct Case {
        const char* refused;
        const char* says;
    } cases[] = {
        {"3B 02 E6 01", "discctl: drive E: did not start the power test; the drive refused: illegal request, invalid "
                        "command operation code (5/20/00)\n"},
        {"3C 02 E6 01", "discctl: drive E: did not report the power test's result; the drive refused: illegal "
                        "request, invalid command operation code (5/20/00)\n"},
    };
    for (const Case& c : cases) {
        sim::Computer fresh;
        StorageScope scope(fresh);
        // The sense is key 5, ASC 0x20 and ASCQ 0x00. The message shows the same three in
        // hexadecimal as 5/20/00.
        fresh.AttachDevice('E', std::make_unique<RefusingDrive>(std::map<std::string, sim::Sense>{
                                    {c.refused, {5, 0x20, 0x00}}}));
        std::ostringstream o, e;
        std::istringstream i;
        cli::SimulatedComputer simulated(fresh);
        cli::Console console{o, e, i, false, &simulated};
        EXPECT_EQ(cli::Run(ParseArguments({"--json", "--yes", "power-test"}).options, console), cli::kExitDriveFailed)
            << c.refused;
        EXPECT_EQ(e.str(), c.says);
        const auto json = ParseJson(o.str());
        ASSERT_TRUE(json) << o.str();
        // A script that reads the JSON must be able to tell "not tested" from "not enough": a
        // failed run has an error and an exit code, but no verdict key at all.
        EXPECT_FALSE(json->Has("verdict")) << o.str();
        EXPECT_EQ((*json)["exitCode"].number, 1);
        // The way out after a failure has to turn the notification on again just as the way out
        // after a verdict does.
        EXPECT_FALSE(fresh.MediaNotificationOff('E')) << c.refused;
        // Only the refused start can be checked against the clock, because the other case has been
        // through the countdown by the time its read is refused.
        if (std::string(c.refused) == "3B 02 E6 01") {
            EXPECT_LT(fresh.Now(), std::chrono::seconds(5)) << "no countdown for a test that did not start";
        }
    }
}

// Nobody at a terminal can put a disc in: without --yes nothing is sent at all, and the disc
// stays in the closed tray. With --yes the disc in the drive is used and the tray left alone.
TEST_F(Discctl, PowerTestWithoutATerminal) {
    sim::LoadScenario(computer, "one");
    EXPECT_EQ(Run({"power-test"}), cli::kExitCancelled);
    EXPECT_NE(err.str().find("give --yes"), std::string::npos) << err.str();
    // Nothing at all may be in the trace, reads included, so the missing --yes has to be noticed
    // before the drive is asked for anything.
    EXPECT_TRUE(computer.Trace().empty()) << "sent before refusing";
    EXPECT_TRUE(computer.Vrx('E')->DiscInTray());
    EXPECT_FALSE(computer.Vrx('E')->TrayOpen());

    EXPECT_EQ(Run({"--yes", "power-test"}), 0);
    EXPECT_EQ(out.str(), "Power supply is enough.\n");
    // 1B is START STOP UNIT, and with 02 in its fifth byte it ejects. The trace still covers the
    // refused run too, so neither of the two runs ejected.
    EXPECT_FALSE(Sent(computer, "1B 00 00 00 02")) << "ejected with --yes";
    EXPECT_FALSE(computer.Vrx('E')->TrayOpen());

    sim::Computer empty;
    StorageScope scope(empty);
    // With --yes and no disc there is nothing to test and nobody to put a disc in, so the command
    // must fail. It must neither move the tray nor start a test.
    sim::LoadScenario(empty, "no-disc");
    std::ostringstream o, e;
    std::istringstream i;
    cli::SimulatedComputer simulated(empty);
    cli::Console console{o, e, i, false, &simulated};
    EXPECT_EQ(cli::Run(ParseArguments({"--yes", "power-test"}).options, console), cli::kExitDriveFailed);
    EXPECT_EQ(e.str(), "discctl: No disc is found.\n");
    EXPECT_FALSE(Sent(empty, "1B")) << "the tray was touched";
    EXPECT_FALSE(Sent(empty, "3B 02 E6")) << "a test was started without a disc";
}

// At a terminal the prompt and the countdown go to stderr, so that stdout holds the verdict alone.
TEST_F(Discctl, PowerTestPromptsOnStandardError) {
    sim::LoadScenario(computer, "one");
    // The lone newline does two things: being non-empty it makes Run's console a terminal, and it
    // is the Enter that says the disc is in.
    EXPECT_EQ(Run({"--json", "power-test"}, "\n"), 0);
    const auto json = ParseJson(out.str());
    // That stdout parses as JSON already proves that the prompt and the countdown did not go
    // there, as either would break it.
    ASSERT_TRUE(json) << out.str();
    EXPECT_EQ((*json)["verdict"].string, "enough");
    EXPECT_NE(err.str().find("Please insert a disc.  Any kind of a disc will do.\n"), std::string::npos);
    EXPECT_NE(err.str().find("Checking now, rest 0 sec."), std::string::npos);
    EXPECT_TRUE(Sent(computer, "1B 00 00 00 02")) << "the disc in the drive is ejected first";
}

// At a terminal, end-of-input (or text without Enter before it) answers no: at "Press Enter
// when the disc is in" nothing more is sent after the eject and the tray stays open; at a
// confirmation nothing is written.
TEST_F(Discctl, EndOfInputAtAQuestionIsNo) {
    struct Case {
        const char* scenario;
        std::vector<std::string> args;
        // "in" and "y" have no newline behind them. Even a "y" counts as no until Enter has been
        // pressed.
        const char* input;     // all that standard input holds
        const char* says;      // the last line on stderr
        // "51 00" in the no-disc row means that the look for a disc was the last thing sent: the
        // tray was already empty, so there was no eject, and it stays closed.
        const char* lastSent;  // the start of the last command sent; nullptr: not looked at
        bool trayOpen;
    } cases[] = {
        {"one", {"power-test"}, "", "discctl: cancelled; the tray is open and no test was run\n", "1B 00 00 00 02",
         true},
        {"one", {"power-test"}, "in", "discctl: cancelled; the tray is open and no test was run\n", "1B 00 00 00 02",
         true},
        {"no-disc", {"power-test"}, "", "discctl: cancelled; no test was run\n", "51 00", false},
        {"one", {"defaults"}, "", "discctl: cancelled; nothing was changed\n", nullptr, false},
        {"one", {"defaults"}, "y", "discctl: cancelled; nothing was changed\n", nullptr, false},
        {"one", {"force-eject"}, "", "discctl: cancelled; nothing was changed\n", nullptr, false},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.scenario) + " " + c.args[0] + " < \"" + c.input + "\"";
        sim::Computer fresh;
        StorageScope scope(fresh);
        sim::LoadScenario(fresh, c.scenario);
        std::ostringstream o, e;
        std::istringstream i(c.input);
        cli::SimulatedComputer simulated(fresh);
        // The flag is true even when the input is empty. Run cannot set up this case, since it
        // takes an empty text to mean that there is no terminal.
        cli::Console console{o, e, i, true, &simulated};
        EXPECT_EQ(cli::Run(ParseArguments(c.args).options, console), cli::kExitCancelled) << name;
        // The question's line is ended before the message, as the person's Enter would have.
        const std::string err = e.str();
        // Takes the last line with its newline. The search starts at size - 2 to step over the
        // final newline: in "q\nmsg\n" (6 characters) it starts at 4, finds the newline at 1, and
        // the line begins at 2. If there is no earlier newline, rfind gives npos, npos + 1 wraps
        // to 0, and the whole text is taken.
        EXPECT_EQ(err.substr(err.rfind('\n', err.size() - 2) + 1), c.says) << name << ": " << err;
        // This covers the start of the power test as well as the settings, since both go out with
        // operation code 0x3B.
        for (const sim::TraceEntry& t : fresh.Commands())
            EXPECT_FALSE(t.Is(0x3B) || t.Is(0xBB)) << name << ": sent " << HexBytes(t.cdb);
        if (c.lastSent) {
            ASSERT_FALSE(fresh.Commands().empty()) << name;
            EXPECT_EQ(HexBytes(fresh.Commands().back().cdb).rfind(c.lastSent, 0), 0u)
                << name << ": sent after it: " << HexBytes(fresh.Commands().back().cdb);
        }
        EXPECT_EQ(fresh.Vrx('E')->TrayOpen(), c.trayOpen) << name;
    }
}

// A person answers only at a console (Windows) or a terminal (Linux). On Windows the null device
// is a character device as a console is (_isatty is true for both), and only a console has a
// console mode; on Linux /dev/null is a character device but no terminal.
TEST(StandardInput, OnlyAConsoleOrTerminalIsAPerson) {
    struct Case {
        const char* name;
        cli::InputFacts facts;
        bool person;
    } cases[] = {
        {"Windows console", {.console = true, .characterDevice = true}, true},
        {"Windows NUL", {.console = false, .characterDevice = true}, false},
        {"Windows pipe", {.console = false, .characterDevice = false}, false},
        {"Windows file", {.console = false, .characterDevice = false}, false},
        {"Linux terminal", {.console = true, .characterDevice = true}, true},
        {"Linux /dev/null", {.console = false, .characterDevice = true}, false},
        {"Linux pipe", {.console = false, .characterDevice = false}, false},
        {"Linux file", {.console = false, .characterDevice = false}, false},
        {"nothing known (standard input closed)", {}, false},
    };
    // The rows with characterDevice true and console false are the ones that matter: a rule that
    // looked at the character device would take a null device for a person and wait for an answer
    // that cannot come.
    for (const Case& c : cases) EXPECT_EQ(cli::PersonAnswers(c.facts), c.person) << c.name;
}

#ifndef _WIN32
// Standard input replaced by the descriptor for one probe, and put back.
cli::InputFacts FactsWithStandardInput(int fd) {
    // The duplicate keeps the original input open while descriptor 0 points elsewhere. It has to
    // be made before dup2, which closes what descriptor 0 referred to. The caller's fd stays open
    // and is still the caller's to close.
    const int saved = ::dup(STDIN_FILENO);
    EXPECT_GE(saved, 0);
    EXPECT_EQ(::dup2(fd, STDIN_FILENO), STDIN_FILENO);
    const cli::InputFacts facts = cli::StandardInputFacts();
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    return facts;
}

// What this system reports for each kind of standard input: the terminal alone is a person.
TEST(StandardInput, ProbedOnThisSystem) {
    const int null = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(null, 0);
    // The facts are returned by value, so the descriptor can be closed before they are checked.
    const cli::InputFacts nullFacts = FactsWithStandardInput(null);
    ::close(null);
    EXPECT_FALSE(nullFacts.console);
    EXPECT_TRUE(nullFacts.characterDevice);
    EXPECT_FALSE(cli::PersonAnswers(nullFacts)) << "/dev/null";

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The read end becomes standard input. Nothing is read from it, so the probe cannot block on
    // the empty pipe.
    const cli::InputFacts pipeFacts = FactsWithStandardInput(ends[0]);
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_FALSE(pipeFacts.console || pipeFacts.characterDevice) << "pipe";

    // A temporary file stands for input redirected from a file; the system removes it when it is
    // closed.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const cli::InputFacts fileFacts = FactsWithStandardInput(::fileno(file));
    std::fclose(file);
    EXPECT_FALSE(fileFacts.console || fileFacts.characterDevice) << "file";

    // grantpt and unlockpt have to succeed before the other side can be opened. O_NOCTTY keeps the
    // new terminal from becoming the controlling terminal of the test process. Where there are no
    // pseudo-terminals the rest is skipped, but the checks above have already run.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        GTEST_SKIP() << "no pseudo-terminal here to stand for a terminal";
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // The side opened by name is what a program sees as its terminal. The master has to stay open
    // during the probe, as closing it hangs the terminal up.
    const cli::InputFacts terminalFacts = FactsWithStandardInput(terminal);
    ::close(terminal);
    ::close(master);
    EXPECT_TRUE(cli::PersonAnswers(terminalFacts)) << "a terminal";
}
#endif

// The Setting page's rule: real-time ExactRip needs the quiet-drive feature. set keeps it and
// says what it changed beyond what was asked.
TEST_F(Discctl, SetKeepsTheSettingPagesRule) {
    // Each row gives the drive's state before, the setting asked for, and what must hold
    // afterwards. In the first, quiet code 0 with realtime=on ends as quiet code 2 with real-time
    // on, and "quiet" is reported as also changed. In the last, quiet is already on with code 3
    // and must stay 3: the rule turns quiet on where it is off and does not reset it to 2.
    struct Case {
        const char* name;
        sim::DriveSettingsState drive;
        std::vector<std::string> args;
        int exit;
        const char* alsoChanged;  // JSON array
        std::uint8_t quietCode;   // as the drive holds it afterwards
        bool realTime;
    } cases[] = {
        {"real-time on while quiet is off: quiet comes on", {0, 1, 0xFE, 0x01, false}, {"realtime=on"}, 0,
         "[\"quiet\"]", 2, true},
        {"quiet off while real-time is on: real-time goes off", {2, 1, 0xFE, 0x01, true}, {"quiet=off"}, 0,
         "[\"realtime\"]", 0, false},
        {"quiet off alone", {2, 1, 0xFE, 0x01, false}, {"quiet=off"}, 0, "[]", 0, false},
        {"real-time on with quiet on", {3, 1, 0xFE, 0x01, false}, {"realtime=on"}, 0, "[]", 3, true},
    };
    for (const Case& c : cases) {
        sim::Computer fresh;
        StorageScope scope(fresh);
        fresh.AttachVrx('E').SetCurrent(c.drive);
        std::vector<std::string> args = {"--json", "set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::ostringstream o, e;
        std::istringstream i;
        cli::SimulatedComputer simulated(fresh);
        cli::Console console{o, e, i, false, &simulated};
        EXPECT_EQ(cli::Run(ParseArguments(args).options, console), c.exit) << c.name << ": " << e.str();
        EXPECT_NE(o.str().find(std::string("\"alsoChanged\":") + c.alsoChanged), std::string::npos)
            << c.name << ": " << o.str();
        // The drive's own state is read back, so the report in the JSON and what was really
        // written are checked apart from each other.
        EXPECT_EQ(fresh.Vrx('E')->Current().quietCode, c.quietCode) << c.name;
        EXPECT_EQ(fresh.Vrx('E')->Current().realTime, c.realTime) << c.name;
    }

    sim::LoadScenario(computer, "one");
    computer.Vrx('E')->SetCurrent({0, 1, 0xFE, 0x01, false});
    EXPECT_EQ(Run({"set", "realtime=on"}), 0);
    // The same change without --json: the note about the additional setting has to be the first
    // line printed, so the text is cut at the first newline.
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')),
              "Real-time ExactRip needs the quiet-drive feature: the quiet drive was set to Quiet Mode as well.");
}

// set and the Setting page decide through the same code: for the same change from the same
// drive state they send the same commands.
TEST_F(Discctl, SetSendsWhatTheSettingPageSends) {
    // The same wish is written down twice: as arguments for set and as the state of the page's
    // controls after the click. When a row is changed, both have to be changed together, or the
    // comparison is between two different requests.
    struct Case {
        sim::DriveSettingsState drive;
        std::vector<std::string> args;
        pages::SettingClick click;  // the page's controls after the equivalent click
    } cases[] = {
        {{0, 1, 0xFE, 0x01, false}, {"realtime=on"}, {{false}, {true, true, false}, true, false, false, false, false}},
        {{2, 1, 0xFE, 0x01, true}, {"quiet=off"}, {{false}, {true, true, false}, true, false, false, true, true}},
        {{1, 0, 0, 0, false}, {"exactrip=master", "--save"},
         {{true, false, false, true}, {true, false, true}, false, true, false, true, false}},
    };
    for (const Case& c : cases) {
        // The settings commands the drive carried out (the power-on unit attention falls on
        // whichever command comes first).
        const auto commandsOf = [&](const std::function<void(sim::Computer&)>& act) {
            sim::Computer fresh;
            StorageScope scope(fresh);
            fresh.AttachVrx('E').SetCurrent(c.drive);
            act(fresh);
            std::vector<std::string> sent;
            // Only writes that ended with status 0 are kept. A write that met the unit attention
            // and was sent again would otherwise count twice on one side, and the reads may differ
            // between the program and the page.
            for (const sim::TraceEntry& e : fresh.Commands())
                if ((e.Is(0xBB) || e.Is(0x3B)) && e.status == 0) sent.push_back(sim::FormatTraceEntry(e));
            return sent;
        };
        const auto bySet = commandsOf([&](sim::Computer& fresh) {
            std::vector<std::string> args = {"set"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            std::ostringstream o, e;
            std::istringstream i;
            cli::SimulatedComputer simulated(fresh);
            cli::Console console{o, e, i, false, &simulated};
            EXPECT_EQ(cli::Run(ParseArguments(args).options, console), 0) << e.str();
        });
        // The page may ask whether to turn quiet on or real-time off as well. Passing the result
        // of each AsksTo function as its answer stands for a person who says yes to what is asked.
        // That matches set, which makes the additional change without asking.
        const auto byPage = commandsOf([&](sim::Computer&) {
            OpenDrive('E');
            SendSettingWrites(pages::WritesFor(c.click, pages::AsksToEnableQuiet(c.click),
                                               pages::AsksToDisableRealTime(c.click)));
        });
        EXPECT_EQ(bySet, byPage) << ::testing::PrintToString(c.args);
        // Two empty lists would be equal too, so this shows that something was really sent and
        // compared.
        EXPECT_FALSE(bySet.empty());
    }
}

// The drive's answer in words with its sense key, ASC and ASCQ: an unknown command and a
// locked tray are told apart.
TEST_F(Discctl, MessagesNameTheDrivesAnswer) {
    // The two eject rows refuse the same command with different sense data, so the difference in
    // their messages can only come from the drive's answer. The last row has an ASC without a text
    // of its own (0x99): the message then names the sense key in words and leaves the rest to the
    // numbers.
    struct Case {
        std::vector<std::string> args;
        const char* refused;
        sim::Sense sense;
        const char* says;
    } cases[] = {
        {{"eject"}, "1B 01", {5, 0x20, 0x00},
         "drive E: did not eject; the drive refused: illegal request, invalid command operation code (5/20/00)"},
        {{"eject"}, "1B 01", {5, 0x53, 0x02},
         "drive E: did not eject; the drive refused: illegal request, medium removal prevented (5/53/02)"},
        {{"--yes", "force-eject"}, "3B 02 E6 02", {2, 0x3A, 0x01},
         "drive E: did not eject; the drive refused: not ready, medium not present, tray closed (2/3A/01)"},
        {{"clear"}, "3B 02 F5", {4, 0x44, 0x00},
         "drive E: did not clear its counters; the drive refused: hardware error, internal target failure (4/44/00)"},
        {{"get"}, "3C 01 F4", {3, 0x99, 0x01},
         "drive E: did not report its settings; the drive refused: medium error (3/99/01)"},
    };
    // The refusal is the drive's own answer, so each case ends with kExitDriveFailed, and the
    // message tells both what was not done and why.
    for (const Case& c : cases) {
        sim::Computer fresh;
        StorageScope scope(fresh);
        fresh.AttachDevice('E', std::make_unique<RefusingDrive>(std::map<std::string, sim::Sense>{{c.refused, c.sense}}));
        std::ostringstream o, e;
        std::istringstream i;
        cli::SimulatedComputer simulated(fresh);
        cli::Console console{o, e, i, false, &simulated};
        EXPECT_EQ(cli::Run(ParseArguments(c.args).options, console), cli::kExitDriveFailed) << c.says;
        EXPECT_EQ(e.str(), std::string("discctl: ") + c.says + "\n");
    }
}

TEST_F(Discctl, ConfirmationWithoutATerminalNamesYes) {
    sim::LoadScenario(computer, "one");
    EXPECT_EQ(Run({"defaults"}), cli::kExitCancelled);
    EXPECT_EQ(err.str(), "discctl: defaults asks first, and there is no terminal to answer: give --yes to go ahead; "
                         "nothing was changed\n");
    EXPECT_EQ(Run({"force-eject"}, "n\n"), cli::kExitCancelled);
    // The message follows the question on the same line, because the newline a person types is
    // shown by the terminal and is not part of what the program writes. Input that ends without
    // Enter is different: there the program ends the line itself.
    EXPECT_EQ(err.str(), "If the drive is under operation, incompleted task will be discarded. Do you continue to "
                         "eject the disc? [y/N] discctl: cancelled; nothing was changed\n");
    // Both runs leave stdout empty. Run clears it each time, so this looks at the second one,
    // which did ask.
    EXPECT_EQ(out.str(), "") << "the question goes to stderr";
}

TEST_F(Discctl, TimeoutAppliesToEveryCommand) {
    const std::vector<std::vector<std::string>> commands = {
        {"list"}, {"doctor"}, {"get"}, {"set", "quiet=performance"}, {"status"}, {"clear"}, {"eject"},
        {"--yes", "force-eject"}, {"--yes", "power-test"}, {"--yes", "defaults"}};
    // A new computer for each command, as an eject or a forced eject would change what the next
    // one finds. The exit code is not looked at: this is about the timeout on each command sent,
    // also those sent while finding and opening the drive.
    for (const auto& command : commands) {
        sim::Computer fresh;
        StorageScope scope(fresh);
        sim::LoadScenario(fresh, "one");
        std::vector<std::string> args = {"--timeout=7"};
        args.insert(args.end(), command.begin(), command.end());
        std::ostringstream o, e;
        std::istringstream i;
        cli::SimulatedComputer simulated(fresh);
        cli::Console console{o, e, i, false, &simulated};
        cli::Run(ParseArguments(args).options, console);
        // The loop below would pass without checking anything if no command had been sent.
        ASSERT_FALSE(fresh.Commands().empty()) << command[0];
        for (const sim::TraceEntry& t : fresh.Commands())
            EXPECT_EQ(t.timeoutSeconds, 7u) << ::testing::PrintToString(command) << ": " << sim::FormatTraceEntry(t);
    }
}

TEST(DiscctlArguments, ErrorsAreJsonWithJson) {
    // The first list spells out its type so that the compiler can work out the element type of the
    // outer list. One case has settings that contradict each other, the other a bad option value;
    // both must be reported as JSON, although neither gives a command to run.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--json", "set", "quiet=off", "realtime=on"}, {"--json", "--timeout=x", "get"}}) {
        std::ostringstream out, err;
        std::istringstream in;
        cli::Console console{out, err, in, false, nullptr};
        const cli::ParseResult p = ParseArguments(args);
        ASSERT_NE(p.error, "");
        EXPECT_EQ(cli::ArgumentError(args, p.error, console), cli::kExitUsage);
        const auto json = ParseJson(out.str());
        ASSERT_TRUE(json) << out.str();
        EXPECT_EQ((*json)["error"].string, p.error);
        EXPECT_EQ((*json)["exitCode"].number, cli::kExitUsage);
        // The error is told twice: as JSON on stdout for the script, and as the usual single line
        // on stderr.
        EXPECT_EQ(err.str(), "discctl: " + p.error + "\n");
    }
}

// Every command's --json output is JSON on stdout, also when it fails; the shapes are those the
// manual page documents.
TEST_F(Discctl, EveryJsonOutputIsJson) {
    // Lines is for status --watch, which prints one JSON value on each line, so its output as a
    // whole is not a single JSON value and has to be parsed line by line.
    enum Shape { Object, Array, Lines };
    struct Case {
        const char* scenario;  // "" for a computer without any device
        std::vector<std::string> args;
        const char* answers;   // read as from a terminal when not empty
        // The numbers are written out because scripts depend on them: 1 is a failed drive, 3 is no
        // drive, and 4 is cancelled. Changing the value of a constant makes this table fail.
        int exit;
        Shape shape;
        // The keys that must be there; others may be there too. For an array, an empty list means
        // that the array itself must be empty.
        std::vector<std::string> keys;  // of the object, or of every element or line
    } cases[] = {
        {"two", {"list"}, "", 0, Array, {"drive", "label"}},
        {"none", {"list"}, "", 3, Array, {}},
        {"two", {"doctor"}, "", 0, Array, {"drive", "path", "supported", "verdict"}},
        {"", {"doctor"}, "", 3, Array, {}},
        {"one", {"get"}, "", 0, Object, {"drive", "quiet", "exactrip", "realtime", "realtimeSupported", "ejectAtPowerOn"}},
        {"one", {"set", "quiet=performance"}, "", 0, Object, {"drive", "quiet", "exactrip", "realtime", "alsoChanged"}},
        {"ripping", {"status"}, "", 0, Object,
         {"drive", "realtimeSupported", "grade", "word", "errors", "sectors", "lastSectorTime"}},
        {"no-realtime", {"status"}, "", 0, Object, {"drive", "realtimeSupported"}},
        {"ripping", {"status", "--watch", "--count", "3"}, "", 0, Lines, {"drive", "grade"}},
        {"gone-while-polling", {"status", "--watch", "--count", "5"}, "", 1, Lines, {"drive"}},
        {"one", {"clear"}, "", 0, Object, {"drive", "done"}},
        {"one", {"eject"}, "", 0, Object, {"drive", "done"}},
        {"one", {"--yes", "force-eject"}, "", 0, Object, {"drive", "done"}},
        {"one", {"force-eject"}, "", 4, Object, {"drive", "error", "exitCode"}},
        {"one", {"force-eject"}, "y\n", 0, Object, {"drive", "done"}},
        {"one", {"--yes", "power-test"}, "", 0, Object, {"drive", "verdict", "value", "driveAnswers"}},
        {"one", {"power-test"}, "\n", 0, Object, {"drive", "verdict", "value", "driveAnswers"}},
        {"one", {"power-test"}, "", 4, Object, {"error", "exitCode"}},
        {"no-disc", {"--yes", "power-test"}, "", 1, Object, {"drive", "error", "exitCode"}},
        {"one", {"--yes", "defaults"}, "", 0, Object, {"drive", "quiet", "exactrip"}},
        {"one", {"defaults"}, "y\n", 0, Object, {"drive", "quiet", "exactrip"}},
        {"one", {"scenarios"}, "", 0, Array, {"name", "description"}},
        {"none", {"get"}, "", 3, Object, {"error", "exitCode"}},
        {"two", {"--drive", "D", "get"}, "", 3, Object, {"drive", "error", "exitCode"}},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.scenario) + " " + ::testing::PrintToString(c.args);
        sim::Computer fresh;
        StorageScope scope(fresh);
        if (*c.scenario) sim::LoadScenario(fresh, c.scenario);
        std::vector<std::string> args = {"--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::ostringstream o, e;
        std::istringstream i(c.answers);
        cli::SimulatedComputer simulated(fresh);
        // This console needs more than the others: a callback that is given a duration and returns
        // at once, so that it spends no real time, and the list that the scenarios command prints.
        cli::Console console{o, e, i, *c.answers != 0, &simulated, [](std::chrono::milliseconds) {}, nullptr,
                             Scenarios()};
        EXPECT_EQ(cli::Run(ParseArguments(args).options, console), c.exit) << name << ": " << e.str();
        std::vector<Json> values;
        if (c.shape == Lines) {
            std::istringstream lines(o.str());
            for (std::string line; std::getline(lines, line);) {
                const auto v = ParseJson(line);
                ASSERT_TRUE(v) << name << ": not JSON: " << line;
                values.push_back(*v);
            }
            // At least two lines prove that polling went on after the first. For the drive that
            // goes away while polling, they leave room for a reading and the error that ends the
            // run.
            EXPECT_GE(values.size(), 2u) << name;
        } else {
            const auto v = ParseJson(o.str());
            ASSERT_TRUE(v) << name << ": not JSON: " << o.str();
            EXPECT_EQ(v->type, c.shape == Array ? Json::Type::Array : Json::Type::Object) << name;
            // An array is checked element by element and an object as a single value, so the key
            // check below is the same for all three shapes.
            if (c.shape == Array) values = v->array;
            else values.push_back(*v);
            // With no keys to look for, the loop below checks nothing, so the emptiness of the
            // array is tested on its own.
            if (c.shape == Array && c.keys.empty()) {
                EXPECT_TRUE(values.empty()) << name << ": " << o.str();
            }
        }
        // When a watch fails, a line with an error may lack the expected keys, such as the grade.
        // The exception holds for Lines with a non-zero exit code; in the other shapes a failing
        // command must have each key its row names.
        for (const Json& v : values)
            for (const std::string& key : c.keys)
                EXPECT_TRUE(v.Has(key) || (c.exit != 0 && c.shape == Lines && v.Has("error")))
                    << name << ": no \"" << key << "\" in " << o.str();
    }
}

}  // namespace
}  // namespace vrx::testing
