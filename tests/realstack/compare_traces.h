// Comparing two command traces (the text form every trace of this project shares): what the
// virtual drive received behind the kernel's SCSI target, against the simulated drive's trace
// of the same action, or against what discctl itself saw through SG_IO. The program
// compare-traces around it serves the real-stack checks; the native tests reach it here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vrx::realstack {

// Entries are compared without their device name and time taken, and only commands count (no
// opens, no media-change notifications).
struct CompareOptions {
    // A run of identical consecutive entries counts once (polling loops whose length depends
    // on the wall clock).
    bool collapse = false;
    // False: the whole sense area is left out (the simulated drive's trace records only key,
    // ASC and ASCQ).
    bool senseBytes = true;
    // Operation codes of the kernel's own traffic among the drive's entries (REQUEST SENSE,
    // which the kernel sends after a CHECK CONDITION that came without sense data, and which
    // discctl never sends): counted and left out. The sense data a kernel REQUEST SENSE (03)
    // fetched becomes the sense area of the CHECK CONDITION before it, as the host saw it.
    std::vector<std::uint8_t> kernel;
    // Of the other trace, only the entries of this device ("?" for one without a name).
    std::optional<std::string> device;
};

// One comparison's outcome: `report` is what the program prints on its standard output
// (first line "equal: N commands..." or "differ at command N ...", then both lists around the
// first difference; or the entries it could not read); `exitCode` 0 when equal, 1 when they
// differ, 2 when either trace has text that is not a trace entry.
struct Comparison {
    int exitCode = 0;
    std::string report;
};

// `driveTrace` and `otherTrace` are the traces' whole texts; the names are the files' names,
// for messages.
Comparison CompareTraces(std::string_view driveTrace, std::string_view otherTrace, const CompareOptions& options,
                         const std::string& driveName = "drive trace", const std::string& otherName = "other trace");

// The program's command line (after its name):
//   [--collapse] [--no-sense-bytes] [--kernel OPCODE]... [--device NAME] DRIVE-TRACE OTHER-TRACE
// with OPCODE in hex. The options and the two files, or what is wrong with it.
struct CompareCommandLine {
    CompareOptions options;
    std::string driveTrace, otherTrace;
};
std::variant<CompareCommandLine, std::string> ParseCompareArguments(const std::vector<std::string>& args);

inline constexpr const char* kCompareUsage =
    "usage: compare-traces [--collapse] [--no-sense-bytes] [--kernel OPCODE]... [--device NAME]\n"
    "                      DRIVE-TRACE OTHER-TRACE\n"
    "Compares the commands of two traces, without device names and times taken. Of OTHER-TRACE\n"
    "only the entries of device NAME count (default: every device). --collapse counts a run of\n"
    "identical consecutive entries once; --no-sense-bytes leaves out the whole sense area;\n"
    "--kernel OPCODE (hex): DRIVE-TRACE's entries with that operation code are the kernel's own\n"
    "traffic, counted and left out, and the data of a kernel REQUEST SENSE becomes the sense area\n"
    "of the command before it. Exit 0 when equal, 1 when they differ (the first difference and both\n"
    "lists around it on stdout), 2 when a trace cannot be read.\n";

}  // namespace vrx::realstack
