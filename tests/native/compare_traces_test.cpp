// The real-stack checks' comparison of two command traces: what the drive received behind the
// kernel's target against the simulated drive's trace or discctl's own. Each case is a small
// pair of traces, as the check hands them over.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/realstack/compare_traces.h"

namespace vrx::realstack {
namespace {

// Lines of a trace; "DEV" becomes the side's device name.
std::string Trace(std::vector<std::string> lines, const std::string& device) {
    std::string text;
    // The vector came in by value, so the device name is written into this copy and the shared
    // constants below keep their "DEV".
    for (std::string& line : lines) {
        // Only a line that starts with "DEV: " is renamed, and substr(3) keeps the colon: with
        // "emu", "DEV: 12 00" becomes "emu: 12 00". Indented data and sense lines, "# nothing" and
        // entries with a fixed letter such as "C: 12" or "E: opened" pass through unchanged, which
        // lets a case mix several devices in one trace.
        if (line.rfind("DEV: ", 0) == 0) line = device + line.substr(3);
        text += line + "\n";
    }
    return text;
}

// An entry is the device, twelve CDB bytes, direction and length, then the outcome after the
// arrow. Indented lines under it belong to that entry and are not commands of their own.
const std::string kInquiry = "DEV: 12 00 00 00 24 00 00 00 00 00 00 00  in 36  -> GOOD";
// Five bytes written out and 31 counted zeros make the 36 bytes that kInquiry asks for. A change
// to one number needs the other changed too.
const std::string kInquiryData = "    got:  05 80 00 32 1F (+31 zero bytes)";
const std::string kIdentity = "DEV: 3C 02 F1 00 00 00 00 00 30 00 00 00  in 48  -> GOOD";
const std::string kResult = "DEV: 3C 02 E6 01 00 00 00 00 08 00 00 00  in 8  -> GOOD";
const std::string kPoll = "DEV: 00 00 00 00 00 00 00 00 00 00 00 00  none 0  -> status 02 sense 2/04/01";
const std::string kFeatures = "DEV: 3C 01 F4 00 00 00 00 01 00 00 00 00  in 256  -> status 02 sense 5/24/00";
// The same sense as in kFeatures, as raw bytes: key 5 in byte 2 and code 24 in byte 12. Byte 7
// holds 0A, ten further bytes after the first eight, hence 18 in all.
const std::string kFeaturesSense = "    sense: 70 00 05 00 00 00 00 0A 00 00 00 00 24 00 00 00 00 00";
const std::string kKernelRequestSense = "DEV: 03 00 00 00 60 00 00 00 00 00 00 00  in 96  -> GOOD";
// Thirteen bytes and 83 zeros fill the 96 requested. The start equals kFeaturesSense, so this
// reply can stand in for the sense area that the host saw, although one is 96 bytes long and the
// other 18.
const std::string kKernelSenseData = "    got:  70 00 05 00 00 00 00 0A 00 00 00 00 24 (+83 zero bytes)";

// One pair of traces with the options to compare them under. The exit code is 0 for equal, 1 for a
// difference and 2 when a trace cannot be read. Only the first line of the report is checked here;
// ShowsTheFirstDifference covers the rest.
struct Case {
    const char* name;
    std::vector<std::string> drive, other;  // the drive's log ("emu") and the other trace ("E")
    std::string flags;
    int exitCode;
    std::string firstLine;
};

// The options of a command line, as the check gives them ("--collapse --kernel 03").
CompareOptions Options(const std::string& flags) {
    // Going through the real parser, instead of filling CompareOptions by hand, means each case
    // also tests that its flags are accepted together.
    std::vector<std::string> args;
    for (std::size_t at = 0; at < flags.size();) {
        // find gives npos after the last word, and min turns that into the end of the text. For
        // "--kernel 03" the words are cut at 0 to 8 and 9 to 11; then at is 12, past the size, and
        // the loop ends.
        const std::size_t end = std::min(flags.find(' ', at), flags.size());
        // Skips the empty word between two spaces. An empty option value therefore cannot be
        // written in a case's flags; the CommandLine test passes one directly.
        if (end > at) args.push_back(flags.substr(at, end - at));
        at = end + 1;
    }
    // The parser insists on exactly two trace names. They are there to satisfy it, since only the
    // options are returned.
    args.insert(args.end(), {"drive.trace", "other.trace"});
    const auto line = ParseCompareArguments(args);
    // ASSERT_TRUE needs a function that returns void, so a bad flag string is reported here
    // without stopping. The next line must then test the variant again, because std::get on the
    // error text would throw; default options are used instead.
    EXPECT_TRUE(std::holds_alternative<CompareCommandLine>(line)) << flags;
    return std::holds_alternative<CompareCommandLine>(line) ? std::get<CompareCommandLine>(line).options : CompareOptions{};
}

// Differences are numbered from 1 after all filtering, and a missing entry counts as one: traces
// of 2 and 3 commands that agree so far differ at command 3. Openings, notifications, "#" lines
// and the times in brackets are neither compared nor counted.
TEST(CompareTraces, Pairs) {
    // The changed byte is the tenth of twelve, beyond the six that INQUIRY uses. It must still
    // count as a difference, so the comparison cannot stop at the command's own length.
    const std::string inquiryOtherByte = "DEV: 12 00 00 00 24 00 00 00 00 01 00 00  in 36  -> GOOD";
    // --kernel removes the listed opcodes from the drive's side only. After a CHECK CONDITION the
    // removed reply becomes the sense area of the command before it; after GOOD it is merely
    // counted. This has to come before --collapse: in the case with kFeatures twice, each followed
    // by REQUEST SENSE, the two become neighbours only once the kernel's entries are gone, and
    // then count as 1 command. --device drops other devices' entries from the other trace together
    // with their data lines.
    const Case cases[] = {
        {"equal; device names, times, opens and notifications aside",
         {kInquiry + "  (0.120 ms)", kInquiryData, kIdentity},
         {"E: opened for reading and writing", kInquiry + "  (1.500 ms)", kInquiryData,
          "E: media-change notification off  (0.003 ms)", kIdentity},
         "", 0, "equal: 2 commands"},
        {"nothing on either side", {}, {"# nothing"}, "", 0, "equal: 0 commands"},
        {"one CDB byte differs", {kInquiry, kInquiryData, kIdentity}, {inquiryOtherByte, kInquiryData, kIdentity}, "", 1,
         "differ at command 1 (the drive received 2, the other trace has 2)"},
        {"the length differs", {kResult}, {"DEV: 3C 02 E6 01 00 00 00 00 08 00 00 00  in 9  -> GOOD"}, "", 1,
         "differ at command 1 (the drive received 1, the other trace has 1)"},
        {"the data differs", {kInquiry, "    got:  05 80 00 32 1F (+30 zero bytes)"}, {kInquiry, kInquiryData}, "", 1,
         "differ at command 1 (the drive received 1, the other trace has 1)"},
        {"the sense differs", {kIdentity, kFeatures}, {kIdentity, "DEV: 3C 01 F4 00 00 00 00 01 00 00 00 00  in 256  -> status 02 sense 5/26/00"},
         "", 1, "differ at command 2 (the drive received 2, the other trace has 2)"},
        {"a request not carried out on one side", {kResult}, {"DEV: 3C 02 E6 01 00 00 00 00 08 00 00 00  in 8  -> not carried out: gone"},
         "", 1, "differ at command 1 (the drive received 1, the other trace has 1)"},
        {"one command more on the other side", {kInquiry, kIdentity}, {kInquiry, kIdentity, kResult}, "", 1,
         "differ at command 3 (the drive received 2, the other trace has 3)"},
        {"the sense areas differ", {kFeatures, kFeaturesSense},
         {kFeatures, "    sense: 70 00 05 00 00 00 00 0A 00 00 00 00 24 01 00 00 00 00"}, "", 1,
         "differ at command 1 (the drive received 1, the other trace has 1)"},
        {"the sense areas differ, left out", {kFeatures, kFeaturesSense}, {kFeatures}, "--no-sense-bytes", 0,
         "equal: 1 commands"},

        // The kernel's REQUEST SENSE after a CHECK CONDITION that came without sense data.
        {"the kernel's REQUEST SENSE counted as a command without --kernel", {kFeatures, kKernelRequestSense, kKernelSenseData},
         {kFeatures, kFeaturesSense}, "", 1, "differ at command 1 (the drive received 2, the other trace has 1)"},
        {"the kernel's REQUEST SENSE gives the sense area the host saw", {kFeatures, kKernelRequestSense, kKernelSenseData, kResult},
         {kFeatures, kFeaturesSense, kResult}, "--kernel 03", 0, "equal: 2 commands, and 1 of the kernel's own"},
        {"the kernel's REQUEST SENSE carried other sense", {kFeatures, kKernelRequestSense, "    got:  70 00 05 00 00 00 00 0A 00 00 00 00 26 (+83 zero bytes)"},
         {kFeatures, kFeaturesSense}, "--kernel 03", 1, "differ at command 1 (the drive received 1, the other trace has 1)"},
        {"the host saw no sense area where the kernel fetched one", {kFeatures, kKernelRequestSense, kKernelSenseData},
         {kFeatures}, "--kernel 03", 1, "differ at command 1 (the drive received 1, the other trace has 1)"},
        {"the kernel's REQUEST SENSE after a GOOD command only counted", {kResult, kKernelRequestSense, kKernelSenseData},
         {kResult}, "--kernel 03", 0, "equal: 1 commands, and 1 of the kernel's own"},
        {"the kernel's REQUEST SENSE with sense areas left out", {kFeatures, kKernelRequestSense, kKernelSenseData},
         {kFeatures}, "--no-sense-bytes --kernel 03", 0, "equal: 1 commands, and 1 of the kernel's own"},
        {"--kernel leaves the other trace alone", {kFeatures, kKernelRequestSense, kKernelSenseData},
         {kFeatures, kFeaturesSense, kKernelRequestSense, kKernelSenseData}, "--kernel 03", 1,
         "differ at command 2 (the drive received 1, the other trace has 2)"},

        // Polling loops whose length depends on the wall clock.
        {"runs of different length", {kPoll, kPoll, kResult}, {kPoll, kPoll, kPoll, kResult}, "", 1,
         "differ at command 3 (the drive received 3, the other trace has 4)"},
        {"runs of different length, collapsed", {kPoll, kPoll, kResult}, {kPoll, kPoll, kPoll, kResult}, "--collapse", 0,
         "equal: 2 commands"},
        {"collapsed, a run broken on one side only", {kPoll, kResult, kPoll}, {kPoll, kPoll, kResult}, "--collapse", 1,
         "differ at command 3 (the drive received 3, the other trace has 2)"},
        {"collapsed after the kernel's commands left out", {kFeatures, kKernelRequestSense, kKernelSenseData, kFeatures,
                                                            kKernelRequestSense, kKernelSenseData},
         {kFeatures, kFeaturesSense}, "--collapse --kernel 03", 0, "equal: 1 commands, and 2 of the kernel's own"},

        // Of the other trace only one device's entries.
        {"another drive's commands", {kInquiry, kIdentity}, {kInquiry, "C: 12 00 00 00 24 00 00 00 00 00 00 00  in 36  -> GOOD", kIdentity},
         "", 1, "differ at command 2 (the drive received 2, the other trace has 3)"},
        {"another drive's commands, left out", {kInquiry, kIdentity},
         {"C: 12 00 00 00 24 00 00 00 00 00 00 00  in 36  -> GOOD", "    got:  01", kInquiry, kIdentity,
          "C: 3C 02 F1 00 00 00 00 00 30 00 00 00  in 48  -> not carried out: the system refused the request"},
         "--device E", 0, "equal: 2 commands"},
        {"only another drive's commands", {kInquiry}, {kInquiry}, "--device D", 1,
         "differ at command 1 (the drive received 1, the other trace has 0)"},

        // What is not a trace is no verdict on the commands.
        {"a line that is not an entry", {kInquiry, "E: 12 00 00 00 24  in 36  -> GOOD"}, {kInquiry}, "", 2,
         "cannot compare: 1 entry cannot be read"},
    };
    for (const Case& c : cases) {
        // The sides get different device names in every case, so an "equal" result also shows that
        // names are ignored. "E" is also the name that the --device cases select by.
        const Comparison result =
            CompareTraces(Trace(c.drive, "emu"), Trace(c.other, "E"), Options(c.flags), "drive.trace", "other.trace");
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.report;
        // If the report had no line break, find would give npos and substr the whole text, so a
        // one-line report is compared correctly as well.
        EXPECT_EQ(result.report.substr(0, result.report.find('\n')), c.firstLine) << c.name << "\n" << result.report;
    }
}

// The first difference with two entries before it and three after it, on each side.
TEST(CompareTraces, ShowsTheFirstDifference) {
    std::vector<std::string> drive, other;
    // Eight reads that differ only in the last byte of the block address, so the printed window
    // shows exactly which entries were picked. The digit is appended after a "0", which gives a
    // valid byte only while i stays below 10.
    for (int i = 0; i < 8; ++i) {
        const std::string line = "DEV: 28 00 00 00 00 0" + std::to_string(i) + " 00 00 01 00 00 00  in 2048  -> GOOD";
        drive.push_back(line);
        // Index 4 is command 5. The sense line pushed after it belongs to the same entry, so the
        // other trace still has 8 commands, not 9.
        other.push_back(i == 4 ? kFeatures : line);
        if (i == 4) other.push_back(kFeaturesSense);
    }
    // Default options and no trace names: the names matter only for entries that cannot be read.
    const Comparison result = CompareTraces(Trace(drive, "emu"), Trace(other, "/dev/sg1"), {});
    EXPECT_EQ(result.exitCode, 1);
    // The window runs from 5 - 2 = 3 to 5 + 3 = 8. Device names are left out so that the two sides
    // can be compared by eye, the differing entry is marked with ">" in place of a space, and a
    // sense line is printed under its command without a number.
    EXPECT_EQ(result.report,
              "differ at command 5 (the drive received 8, the other trace has 8)\n"
              "--- drive received:\n"
              "  3: 28 00 00 00 00 02 00 00 01 00 00 00  in 2048  -> GOOD\n"
              "  4: 28 00 00 00 00 03 00 00 01 00 00 00  in 2048  -> GOOD\n"
              "> 5: 28 00 00 00 00 04 00 00 01 00 00 00  in 2048  -> GOOD\n"
              "  6: 28 00 00 00 00 05 00 00 01 00 00 00  in 2048  -> GOOD\n"
              "  7: 28 00 00 00 00 06 00 00 01 00 00 00  in 2048  -> GOOD\n"
              "  8: 28 00 00 00 00 07 00 00 01 00 00 00  in 2048  -> GOOD\n"
              "--- other trace:\n"
              "  3: 28 00 00 00 00 02 00 00 01 00 00 00  in 2048  -> GOOD\n"
              "  4: 28 00 00 00 00 03 00 00 01 00 00 00  in 2048  -> GOOD\n"
              "> 5: 3C 01 F4 00 00 00 00 01 00 00 00 00  in 256  -> status 02 sense 5/24/00\n"
              "    sense: 70 00 05 00 00 00 00 0A 00 00 00 00 24 00 00 00 00 00\n"
              "  6: 28 00 00 00 00 05 00 00 01 00 00 00  in 2048  -> GOOD\n"
              "  7: 28 00 00 00 00 06 00 00 01 00 00 00  in 2048  -> GOOD\n"
              "  8: 28 00 00 00 00 07 00 00 01 00 00 00  in 2048  -> GOOD\n");

    // The command lines are fine here; the data line below each makes its entry unreadable. Both
    // sides are read to the end before giving up, so the report lists both entries, each by the
    // position and full text of its command line, device name included.
    const Comparison unreadable =
        CompareTraces(Trace({kInquiry, "    got:  05 80 00 32 1F 00 00"}, "emu"), Trace({kInquiry, "    got:"}, "E"), {},
                      "drive.trace", "other.trace");
    EXPECT_EQ(unreadable.exitCode, 2);
    EXPECT_EQ(unreadable.report,
              "cannot compare: 2 entries cannot be read\n"
              "drive.trace:1: emu: 12 00 00 00 24 00 00 00 00 00 00 00  in 36  -> GOOD\n"
              "other.trace:1: E: 12 00 00 00 24 00 00 00 00 00 00 00  in 36  -> GOOD\n");
}

TEST(CompareTraces, CommandLine) {
    const auto full = ParseCompareArguments(
        {"--collapse", "--kernel", "03", "--kernel", "a0", "--no-sense-bytes", "--device", "E", "drive.trace", "sim.trace"});
    // ASSERT, because the std::get below would throw on the error text. The message after << is
    // evaluated only on failure, when the variant does hold the string.
    ASSERT_TRUE(std::holds_alternative<CompareCommandLine>(full)) << std::get<std::string>(full);
    const auto& line = std::get<CompareCommandLine>(full);
    EXPECT_TRUE(line.options.collapse);
    EXPECT_FALSE(line.options.senseBytes);
    // --kernel may be repeated and adds to the list in the order given. Values are hexadecimal in
    // either case: "a0" gives 0xA0.
    EXPECT_EQ(line.options.kernel, (std::vector<std::uint8_t>{0x03, 0xA0}));
    EXPECT_EQ(line.options.device, "E");
    EXPECT_EQ(line.driveTrace, "drive.trace");
    EXPECT_EQ(line.otherTrace, "sim.trace");

    const auto plain = ParseCompareArguments({"a", "b"});
    ASSERT_TRUE(std::holds_alternative<CompareCommandLine>(plain));
    // Sense bytes are compared unless switched off, and without --device the other trace is not
    // filtered.
    EXPECT_TRUE(std::get<CompareCommandLine>(plain).options.senseBytes);
    EXPECT_FALSE(std::get<CompareCommandLine>(plain).options.device);

    // Too few or too many names, options without their value, and an unknown option. The opcode
    // must fit one byte in hex digits: "3C0" is too long, and "xy", the empty string and "-1" are
    // not hex numbers. In the last row a flag does not count towards the two names.
    const std::vector<std::vector<std::string>> wrong = {
        {}, {"a"}, {"a", "b", "c"}, {"--kernel"}, {"--device"}, {"--kernel", "3C0", "a", "b"}, {"--kernel", "xy", "a", "b"},
        {"--kernel", "", "a", "b"}, {"--kernel", "-1", "a", "b"}, {"--quiet", "a", "b"}, {"--collapse", "a"},
    };
    for (const auto& args : wrong) {
        std::string joined;
        // The brackets make an empty argument visible in the failure message: " [--kernel] [] [a]
        // [b]".
        for (const std::string& a : args) joined += " [" + a + "]";
        EXPECT_TRUE(std::holds_alternative<std::string>(ParseCompareArguments(args))) << joined;
    }
}

}  // namespace
}  // namespace vrx::realstack
