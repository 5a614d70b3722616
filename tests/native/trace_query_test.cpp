// The questions the real-stack checks and benches put to command traces (trace-query): which
// requests match, what follows what, and the times per command. Each case is a small trace, as
// the drive's log or discctl's --trace writes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/realstack/trace_query.h"

namespace vrx::realstack {
namespace {

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

QueryResult Ask(const std::string& commandLine, const std::vector<std::string>& trace) {
    std::vector<std::string> args;
    for (std::size_t at = 0; at < commandLine.size();) {
        std::size_t end = commandLine.find(' ', at);
        if (end == std::string::npos) end = commandLine.size();
        if (end > at) args.push_back(commandLine.substr(at, end - at));
        at = end + 1;
    }
    args.push_back("drive.trace");
    const auto parsed = ParseQueryArguments(args);
    if (const auto* wrong = std::get_if<std::string>(&parsed)) return {99, *wrong};
    return RunQuery(std::get<TraceQuery>(parsed), {{"drive.trace", Lines(trace)}});
}

const std::string kFeatures = "emu: 3C 01 F4 00 00 00 00 01 00 00 00 00  in 256  -> GOOD";
const std::string kFeaturesData = "    got:  05 01 (+254 zero bytes)";
const std::string kRefused = "emu: 3C 01 F4 00 00 00 00 01 00 00 00 00  in 256  -> status 02 sense 0/00/00";
const std::string kRequestSense = "emu: 03 00 00 00 12 00 00 00 00 00 00 00  in 18  -> GOOD";
const std::string kHeld = "emu: 3C 01 F4 00 00 00 00 01 00 00 00 00  in 256  -> not carried out: held: never answered";
const std::string kAttention = "emu: 00 00 00 00 00 00 00 00 00 00 00 00  none 0  -> status 02 sense 6/29/00";
const std::string kReady = "emu: 00 00 00 00 00 00 00 00 00 00 00 00  none 0  -> GOOD";
const std::string kCounters = "E: 3C 02 F5 00 00 00 00 00 10 00 00 00  in 16  -> status 02 sense 5/24/00";

TEST(TraceQuery, WhatFollowsWhat) {
    struct Case {
        const char* name;
        std::string question;
        std::vector<std::string> trace;
        int exitCode;
        std::string report;
    };
    const std::string refusalThenSense = "find --status 02 --sense 0/00/00 --next --cdb 03";
    const std::string heldThenReset = "find --fault held: --then --sense 6/29/00";
    const Case cases[] = {
        {"the kernel's REQUEST SENSE right after the refusal", refusalThenSense,
         {kFeatures, kFeaturesData, kRefused, kRequestSense}, 0,
         "drive.trace:3: " + kRefused + "\ndrive.trace:4: " + kRequestSense + "\n"},
        {"after the second refusal, not the first", refusalThenSense, {kRefused, kReady, kRefused, kRequestSense}, 0,
         "drive.trace:3: " + kRefused + "\ndrive.trace:4: " + kRequestSense + "\n"},
        {"a request in between is not 'next'", refusalThenSense, {kRefused, kReady, kRequestSense}, 1, ""},
        {"a REQUEST SENSE before the refusal is not after it", refusalThenSense, {kRequestSense, kRefused}, 1, ""},
        {"the refusal's data lines are no request", refusalThenSense,
         {kRefused, "    sense: 70 00 00 00 00 00 00 0A", kRequestSense}, 0,
         "drive.trace:1: " + kRefused + "\ndrive.trace:3: " + kRequestSense + "\n"},
        {"another sense is no such refusal", refusalThenSense, {kAttention, kRequestSense}, 1, ""},
        {"6/29/00 some requests after the held command", heldThenReset, {kFeatures, kHeld, kReady, kAttention, kReady}, 0,
         "drive.trace:2: " + kHeld + "\ndrive.trace:4: " + kAttention + "\n"},
        {"6/29/00 only before the held command", heldThenReset, {kAttention, kHeld, kReady}, 1, ""},
        {"no held command", heldThenReset, {kFeatures, kAttention}, 1, ""},
        {"a held command answered late is held too", heldThenReset,
         {"emu: 00 00 00 00 00 00 00 00 00 00 00 00  none 0  -> not carried out: held: answered late", kAttention}, 0,
         "drive.trace:1: emu: 00 00 00 00 00 00 00 00 00 00 00 00  none 0  -> not carried out: held: answered late\n"
         "drive.trace:2: " + kAttention + "\n"},
        {"the attention anywhere", "find --sense 6/29/00", {kFeatures, kAttention}, 0, "drive.trace:2: " + kAttention + "\n"},
        {"an empty trace has none", "find --sense 6/29/00", {}, 1, ""},
        {"text that is no entry is not taken for none", "find --sense 6/29/00", {kFeatures, "emu: 3c 01"}, 2,
         "cannot answer: 1 entry cannot be read\ndrive.trace:2: emu: 3c 01\n"},
    };
    for (const Case& c : cases) {
        const QueryResult r = Ask(c.question, c.trace);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.report;
        EXPECT_EQ(r.report, c.report) << c.name;
    }
}

// Each condition of a match on its own, against requests it must and must not take.
TEST(TraceQuery, WhichRequestsMatch) {
    const std::vector<std::string> trace = {
        "E: opened for reading and writing",
        "E: media-change notification off  (0.004 ms)",
        kCounters,
        "E: 3C 02 F5 00 00 00 00 00 10 00 00 00  in 16  -> GOOD",
        "    got:  01 02",
        "E: 3C 02 F1 00 00 00 00 00 30 00 00 00  in 48  -> GOOD",
        "/dev/sg1: 3C 02 F5 00 00 00 00 00 10 00 00 00  in 16  -> not carried out: the device is gone",
        "?: 12 00 00 00 24 00 00 00 00 00 00 00  in 36  -> GOOD",
    };
    const struct {
        std::string question;
        std::string count;
    } cases[] = {
        {"count", "5\n"},  // every request, no open, no notification
        {"count --device E", "3\n"},
        {"count --device ?", "1\n"},
        {"count --cdb 3C02F5", "3\n"},
        {"count --cdb 3C_02", "--cdb takes up to 12 bytes in hex, not \"3C_02\""},
        {"count --cdb 3c02", "4\n"},
        {"count --status 00", "3\n"},  // GOOD only; a request not carried out has no status
        {"count --status 02 --sense 5/24/00", "1\n"},
        {"count --sense 0/00/00", "0\n"},  // GOOD is no sense
        {"count --got", "1\n"},
        {"count --cdb 3C02F5 --got", "1\n"},
        {"count --fault the", "1\n"},
        {"count --fault device", "0\n"},  // the reason begins with it, or it is another
        {"count --device E --fault the", "0\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Ask(c.question, trace).report, c.count) << c.question;
}

TEST(TraceQuery, TimingPerCommand) {
    std::vector<std::string> trace;
    // Feature state: ten times, 1.000 to 10.000 ms, in no order.
    for (const int ms : {7, 1, 10, 3, 5, 2, 9, 4, 8, 6})
        trace.push_back(kFeatures + "  (" + std::to_string(ms) + ".000 ms)");
    trace.push_back(kFeaturesData);
    trace.push_back("emu: 3C 02 F1 00 00 00 00 00 30 00 00 00  in 48  -> GOOD  (0.250 ms)");
    trace.push_back(kRefused + "  (99.000 ms)");  // not answered GOOD: no measure of the command
    trace.push_back(kHeld + "  (3000.000 ms)");
    trace.push_back(kReady);  // no time taken
    const QueryResult all = Ask("timing", trace);
    EXPECT_EQ(all.exitCode, 0);
    EXPECT_EQ(all.report,
              "{\"command\":\"3C 01 F4\",\"count\":10,\"meanUs\":5500.0,\"medianUs\":6000,\"p90Us\":10000,\"minUs\":1000}\n"
              "{\"command\":\"3C 02 F1\",\"count\":1,\"meanUs\":250.0,\"medianUs\":250,\"p90Us\":250,\"minUs\":250}\n");
    EXPECT_EQ(Ask("timing --cdb 3C02", trace).report,
              "{\"command\":\"3C 02 F1\",\"count\":1,\"meanUs\":250.0,\"medianUs\":250,\"p90Us\":250,\"minUs\":250}\n");
    EXPECT_EQ(Ask("timing", {kReady, kHeld}).report, "");
}

TEST(TraceQuery, CommandLine) {
    const struct {
        std::vector<std::string> args;
        std::string error;  // "" when it is taken
    } cases[] = {
        {{"find", "--cdb", "03", "t"}, ""},
        {{"count", "t1", "t2"}, ""},
        {{"find", "t1", "t2"}, "find reads one trace"},
        {{}, "count, timing or find, please"},
        {{"grep", "t"}, "unknown question grep"},
        {{"count"}, "a trace to read, please"},
        {{"count", "--next", "t"}, "--next is for find"},
        {{"find", "--next", "--then", "t"}, "one --next or --then, please"},
        {{"find", "--cdb"}, "--cdb needs a value"},
        {{"find", "--cdb", "3C 01 F4 00 00 00 00 01 00 00 00 00 00", "t"}, "--cdb takes up to 12 bytes in hex, not \"3C 01 F4 00 00 00 00 01 00 00 00 00 00\""},
        {{"find", "--status", "2", "t"}, "--status takes one byte in hex, not \"2\""},
        {{"find", "--sense", "6/29/0", "t"}, "--sense takes K/AS/AQ in hex (6/29/00), not \"6/29/0\""},
        {{"find", "--sense", "6-29-00", "t"}, "--sense takes K/AS/AQ in hex (6/29/00), not \"6-29-00\""},
        {{"find", "--held", "t"}, "unknown option --held"},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseQueryArguments(c.args);
        const auto* error = std::get_if<std::string>(&parsed);
        EXPECT_EQ(error ? *error : "", c.error) << ::testing::PrintToString(c.args);
    }
}

}  // namespace
}  // namespace vrx::realstack
