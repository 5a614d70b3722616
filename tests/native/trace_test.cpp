// The tracing layer at the storage seam: it sees what the drive answered exactly as the drive
// (here the simulated one) saw the request, and writes it in the simulated drive's form.
#include <algorithm>
#include <sstream>

#include "cli/discctl.h"
#include "cli/program_sim.h"
#include "command/trace_reader.h"
#include "command/tracing_storage.h"
#include "sim_fixture.h"

namespace vrx::testing {
namespace {

class Tracing : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        UseInTest(tracer);
    }
    std::ostringstream written;
    TracingStorage tracer{computer, written};
};

// Every request in the layer's trace, read back with the time taken and the sense bytes set
// aside, reads as the simulated drive's own trace of it; the opens come on top.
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
    for (const sim::TraceEntry& e : computer.Trace()) {
        TraceEntry seen = e;
        // The computer refuses requests to C itself: it traces them as not carried out, and the
        // layer as a request the system did not carry out.
        if (seen.fault == "the system refused the request") seen.fault = "the system did not carry out the request";
        expected.push_back(FormatTraceEntry(seen));
    }

    // The layer's trace read back; every entry must read.
    std::vector<std::string> seen;
    int opens = 0, timed = 0, senses = 0;
    for (const TraceRecord& r : ReadTrace(written.str())) {
        ASSERT_TRUE(r.entry) << "line " << r.line << ": " << r.text;
        TraceEntry e = *r.entry;
        if (e.kind == TraceEntry::Kind::Open) {
            ++opens;
            continue;
        }
        if (!e.senseBytes.empty()) {
            EXPECT_EQ(e.senseBytes.size(), 18u) << r.text;
            ++senses;
        }
        timed += e.elapsed.has_value();
        e.elapsed.reset();
        e.senseBytes.clear();
        seen.push_back(FormatTraceEntry(e));
    }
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

// --- reading a trace back ----------------------------------------------------------------

// Every field the text shows, one by one.
void ExpectSameEntry(const TraceEntry& got, const TraceEntry& want, const std::string& name) {
    EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(want.kind)) << name;
    EXPECT_EQ(got.letter, want.letter) << name;
    EXPECT_EQ(got.device, want.device) << name;
    EXPECT_EQ(HexBytes(got.cdb), HexBytes(want.cdb)) << name;
    EXPECT_EQ(static_cast<int>(got.direction), static_cast<int>(want.direction)) << name;
    EXPECT_EQ(got.length, want.length) << name;
    EXPECT_EQ(got.timeoutSeconds, want.timeoutSeconds) << name;
    EXPECT_EQ(got.dataOut, want.dataOut) << name;
    EXPECT_EQ(got.dataIn, want.dataIn) << name;
    EXPECT_EQ(got.status, want.status) << name;
    EXPECT_EQ(got.sense, want.sense) << name;
    EXPECT_EQ(got.senseBytes, want.senseBytes) << name;
    EXPECT_EQ(got.mediaNotificationOff, want.mediaNotificationOff) << name;
    EXPECT_EQ(got.fault, want.fault) << name;
    EXPECT_EQ(static_cast<int>(got.access), static_cast<int>(want.access)) << name;
    EXPECT_EQ(got.elapsed.has_value(), want.elapsed.has_value()) << name;
    if (got.elapsed && want.elapsed) {
        EXPECT_EQ(got.elapsed->count(), want.elapsed->count()) << name;
    }
}

struct NamedEntry {
    std::string name;
    TraceEntry entry;
};

// Entries of every kind, with the fields their text shows (and only those) set.
std::vector<NamedEntry> EntriesOfEveryKind() {
    using std::chrono::microseconds;
    std::vector<NamedEntry> all;
    auto add = [&all](std::string name, TraceEntry::Kind kind, std::string device) -> TraceEntry& {
        TraceEntry e;
        e.kind = kind;
        e.device = device;
        if (device.size() == 1) e.letter = device[0];
        all.push_back({std::move(name), std::move(e)});
        return all.back().entry;
    };
    const Cdb readResult = request::ReadPowerTestResult().cdb;

    TraceEntry* e = &add("a read with data, zeros inside and at the end", TraceEntry::Kind::Command, "E");
    e->cdb = readResult, e->direction = DataDirection::In, e->length = 8;
    e->dataIn = {0x01, 0x00, 0xA0, 0x04, 0x00, 0x00, 0x00, 0x00};
    e->elapsed = microseconds(1234);

    e = &add("a read of zeros only", TraceEntry::Kind::Command, "/dev/sg1");
    e->cdb = {0x12, 0, 0, 0, 0xFE}, e->direction = DataDirection::In, e->length = 254;
    e->dataIn.assign(254, 0);
    e->elapsed = microseconds(0);

    e = &add("a write, leading zeros kept", TraceEntry::Kind::Command, "E");
    e->cdb = {0x3B, 0x02, 0xE6, 0x02, 0, 0, 0, 0, 0x04}, e->direction = DataDirection::Out, e->length = 4;
    e->dataOut = {0x00, 0x00, 0x07, 0xFF};

    e = &add("a write of one zero byte", TraceEntry::Kind::Command, "E");
    e->cdb = {0x3B, 0x02, 0xF5}, e->direction = DataDirection::Out, e->length = 1;
    e->dataOut = {0x00};

    e = &add("a CHECK CONDITION with its sense area", TraceEntry::Kind::Command, "/dev/sg1");
    e->cdb = readResult, e->direction = DataDirection::In, e->length = 8;
    e->status = 0x02, e->sense = {0x05, 0x20, 0x00};
    e->senseBytes = {0x70, 0, 5, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x20, 0, 0, 0, 0, 0};
    e->elapsed = microseconds(987654);

    e = &add("data both ways, another status, a two-digit key", TraceEntry::Kind::Command, "emu");
    e->cdb = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    e->direction = DataDirection::Out, e->length = 4294967295u;
    e->dataOut = {0xFF}, e->dataIn = {0x00, 0x01};
    e->status = 0x08, e->sense = {0x1F, 0xFF, 0x01};
    e->senseBytes = {0x72};
    e->elapsed = microseconds(123456789012345678);

    e = &add("no data, a device without a name", TraceEntry::Kind::Command, "");
    e->cdb = {0x1B, 0x01, 0, 0, 0x02}, e->direction = DataDirection::None, e->length = 0;

    e = &add("GOOD with a sense area", TraceEntry::Kind::Command, "E");
    e->cdb = {0x00}, e->direction = DataDirection::None;
    e->senseBytes = {0x70, 0x00, 0x06};

    e = &add("not carried out", TraceEntry::Kind::Failed, "/dev/sg1");
    e->cdb = readResult, e->direction = DataDirection::In, e->length = 8;
    e->fault = "the system did not carry out the request";
    e->elapsed = microseconds(15000001);

    e = &add("not carried out, a direction of none of the three, untimed", TraceEntry::Kind::Failed, "C");
    e->cdb = {0x3C}, e->direction = kUnknownDirection, e->length = 12;
    e->fault = "data direction 7: none of out, in and none: (not: ) -> GOOD";

    e = &add("not carried out, a reason with parentheses", TraceEntry::Kind::Failed, "E");
    e->direction = DataDirection::None, e->fault = "unknown control code 002D4C00 (1.5 ms)";
    e->elapsed = microseconds(1);

    e = &add("media-change notification off, timed", TraceEntry::Kind::MediaNotification, "E");
    e->mediaNotificationOff = true, e->elapsed = microseconds(50);
    add("media-change notification on, a device without a name", TraceEntry::Kind::MediaNotification, "");

    add("opened for reading and writing", TraceEntry::Kind::Open, "/dev/sg2");
    add("opened without access rights", TraceEntry::Kind::Open, "D").access = DeviceAccess::NoAccess;
    add("not opened", TraceEntry::Kind::Open, "/dev/sg9").fault = "permission denied (error 13)";
    add("not opened, a path with blanks", TraceEntry::Kind::Open, "\\\\?\\usb stor#cdrom").fault = "no such device";
    return all;
}

// What is written reads back to the same entry, field by field, alone and in a whole trace.
TEST(TraceText, ReadsBackWhatWasWritten) {
    const std::vector<NamedEntry> all = EntriesOfEveryKind();
    std::string trace = "# a trace of every kind of entry\r\n";
    std::vector<std::size_t> firstLines;
    std::size_t line = 2;
    for (const NamedEntry& c : all) {
        const std::string text = FormatTraceEntry(c.entry);
        const std::optional<TraceEntry> back = ParseTraceEntry(text);
        ASSERT_TRUE(back) << c.name << ":\n" << text;
        ExpectSameEntry(*back, c.entry, c.name + ":\n" + text);
        EXPECT_EQ(FormatTraceEntry(*back), text) << c.name;
        firstLines.push_back(line);
        trace += text + "\n\n";
        line += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 2;
    }
    const std::vector<TraceRecord> records = ReadTrace(trace);
    ASSERT_EQ(records.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(records[i].line, firstLines[i]) << all[i].name;
        EXPECT_EQ(records[i].text, FormatTraceEntry(all[i].entry)) << all[i].name;
        ASSERT_TRUE(records[i].entry) << all[i].name;
        ExpectSameEntry(*records[i].entry, all[i].entry, all[i].name + " (in the whole trace)");
    }
}

TEST(TraceText, ZeroRunsExpanded) {
    const auto e = ParseTraceEntry("E: 12 00 00 00 24 00 00 00 00 00 00 00  in 36  -> GOOD\n"
                                   "    got:  05 80 (+34 zero bytes)");
    ASSERT_TRUE(e);
    std::vector<std::uint8_t> want(36, 0);
    want[0] = 0x05, want[1] = 0x80;
    EXPECT_EQ(e->dataIn, want);
    const auto zeros = ParseTraceEntry("E: 3B 02 F5 00 00 00 00 00 03 00 00 00  out 3  -> GOOD\n    sent: (+3 zero bytes)");
    ASSERT_TRUE(zeros);
    EXPECT_EQ(zeros->dataOut, std::vector<std::uint8_t>(3, 0));
}

// Text FormatTraceEntry never writes is no entry (each case is one change to a valid text).
TEST(TraceText, MalformedTextIsNoEntry) {
    const std::string good = "E: 3C 02 E6 01 00 00 00 00 08 00 00 00  in 8  -> status 02 sense 5/20/00  (1.234 ms)";
    const std::string cdb = "E: 3C 02 E6 01 00 00 00 00 08 00 00 00  in 8  -> ";
    ASSERT_TRUE(ParseTraceEntry(good));
    ASSERT_TRUE(ParseTraceEntry(cdb + "GOOD\n    got:  01 (+7 zero bytes)\n    sense: 70"));
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"nothing", ""},
        {"only a device", "E:"},
        {"no device", ": 3C 02 E6 01 00 00 00 00 08 00 00 00  in 8  -> GOOD"},
        {"no colon after the device", "E 3C 02 E6 01 00 00 00 00 08 00 00 00  in 8  -> GOOD"},
        {"a first line indented", "    E: opened for reading and writing"},
        {"an 11-byte CDB", "E: 3C 02 E6 01 00 00 00 00 08 00 00  in 8  -> GOOD"},
        {"a 13-byte CDB", "E: 3C 02 E6 01 00 00 00 00 08 00 00 00 00  in 8  -> GOOD"},
        {"lower-case hex", "E: 3c 02 E6 01 00 00 00 00 08 00 00 00  in 8  -> GOOD"},
        {"two blanks between bytes", "E: 3C  02 E6 01 00 00 00 00 08 00 00 00  in 8  -> GOOD"},
        {"a direction of no name", cdb.substr(0, cdb.find("in 8")) + "sideways 8  -> GOOD"},
        {"no length", cdb.substr(0, cdb.find("8  ->")) + " -> GOOD"},
        {"a length with a leading zero", cdb.substr(0, cdb.find("8  ->")) + "08  -> GOOD"},
        {"a length beyond 32 bits", cdb.substr(0, cdb.find("8  ->")) + "4294967296  -> GOOD"},
        {"a negative length", cdb.substr(0, cdb.find("8  ->")) + "-8  -> GOOD"},
        {"no arrow", cdb.substr(0, cdb.find("  ->")) + "  GOOD"},
        {"no outcome", cdb},
        {"status 00, which is written GOOD", cdb + "status 00 sense 0/00/00"},
        {"a status of one digit", cdb + "status 2 sense 5/20/00"},
        {"a sense key with a leading zero", cdb + "status 02 sense 05/20/00"},
        {"an ASC of one digit", cdb + "status 02 sense 5/2/00"},
        {"a sense cut short", cdb + "status 02 sense 5/20"},
        {"text after GOOD", cdb + "GOOD!"},
        {"a time with two decimals", cdb + "GOOD  (1.23 ms)"},
        {"a time with a leading zero", cdb + "GOOD  (01.230 ms)"},
        {"a negative time", cdb + "GOOD  (-1.000 ms)"},
        {"a time in seconds", cdb + "GOOD  (1.000 s)"},
        {"a newline at the end", good + "\n"},
        {"a carriage return at the end", good + "\r"},
        {"an empty line under a command", cdb + "GOOD\n\n    sense: 70"},
        {"a data line under an open", "E: opened for reading and writing\n    got:  01"},
        {"a data line under a request not carried out", cdb + "not carried out: gone\n    got:  01"},
        {"a data line under a media-change notification", "E: media-change notification on\n    sense: 70"},
        {"data lines out of order", cdb + "GOOD\n    got:  01\n    sent: 01"},
        {"the sense before the data", cdb + "GOOD\n    sense: 70\n    got:  01"},
        {"a data line twice", cdb + "GOOD\n    got:  01\n    got:  01"},
        {"a data line of no known name", cdb + "GOOD\n    recv: 01"},
        {"got: with one blank", cdb + "GOOD\n    got: 01"},
        {"an empty data line", cdb + "GOOD\n    got:  "},
        {"an empty sense line", cdb + "GOOD\n    sense: "},
        {"a zero byte written out at the end", cdb + "GOOD\n    got:  01 00"},
        {"zero bytes only, written out", cdb + "GOOD\n    got:  00 00"},
        {"a zero run of none", cdb + "GOOD\n    got:  01 (+0 zero bytes)"},
        {"a zero run with a leading zero", cdb + "GOOD\n    got:  01 (+07 zero bytes)"},
        {"a zero run after a zero byte", cdb + "GOOD\n    got:  01 00 (+6 zero bytes)"},
        {"a zero run without its blank", cdb + "GOOD\n    got:  01(+7 zero bytes)"},
        {"a zero run after a blank alone", cdb + "GOOD\n    got:   (+7 zero bytes)"},
        {"a zero run in the sense area", cdb + "status 02 sense 5/20/00\n    sense: 70 (+17 zero bytes)"},
        {"a zero run beyond the bound", cdb + "GOOD\n    got:  (+" + std::to_string(kMaxTraceData + 1) + " zero bytes)"},
        {"a zero run of 2^64", cdb + "GOOD\n    got:  01 (+18446744073709551616 zero bytes)"},
        {"not opened, no reason", "E: not opened: "},
        {"opened, and more", "E: opened for reading and writing  (1.000 ms)"},
        {"opened, somehow", "E: opened somehow"},
        {"a media-change notification neither on nor off", "E: media-change notification maybe"},
        {"a media-change notification, and more", "E: media-change notification on off"},
    };
    for (const auto& c : cases) EXPECT_FALSE(ParseTraceEntry(c.text)) << c.name << ":\n" << c.text;
}

// A whole trace: indented lines belong to the entry above them; what cannot be read is a record
// of its own without an entry, and the entries after it are still read.
TEST(TraceText, WholeTrace) {
    const std::vector<TraceRecord> records = ReadTrace(
        "    got:  01\n"
        "E: 00 00 00 00 00 00 00 00 00 00 00 00  none 0  -> GOOD\n"
        "# a remark between entries\n"
        "E: 12 00 00 00 24 00 00 00 00 00 00 00  in 36  -> GOOD\n"
        "    got:  05\n"
        "E: 12 00 00 00 24 00 00 00 00 00 00 00  in 36  -> maybe\n"
        "    got:  05\n"
        "E: media-change notification off");
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].line, 1u);
    EXPECT_FALSE(records[0].entry) << "an indented line before any entry";
    EXPECT_TRUE(records[1].entry);
    EXPECT_EQ(records[2].line, 4u);
    ASSERT_TRUE(records[2].entry);
    EXPECT_EQ(records[2].entry->dataIn, std::vector<std::uint8_t>{0x05});
    EXPECT_EQ(records[3].line, 6u);
    EXPECT_EQ(records[3].text, "E: 12 00 00 00 24 00 00 00 00 00 00 00  in 36  -> maybe\n    got:  05");
    EXPECT_FALSE(records[3].entry);
    ASSERT_TRUE(records[4].entry);
    EXPECT_TRUE(records[4].entry->mediaNotificationOff);
    EXPECT_TRUE(ReadTrace("").empty());
    EXPECT_TRUE(ReadTrace("\n\r\n# nothing\n").empty());
}

// A few characters stand for many zero bytes: the data of a whole trace is bounded, and the
// entries beyond the bound are not read.
TEST(TraceText, DataOfAWholeTraceBounded) {
    const std::string entry = "E: 3C 02 E6 01 00 00 00 00 08 00 00 00  in 8  -> GOOD\n    got:  (+100 zero bytes)\n";
    const std::vector<TraceRecord> records = ReadTrace(entry + entry + entry, 250);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(records[0].entry && records[1].entry);
    EXPECT_FALSE(records[2].entry);
}

#ifndef _WIN32
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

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
