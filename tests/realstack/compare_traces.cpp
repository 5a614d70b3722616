/*
 * Reduces two traces to lists of text lines and reports the first place where they part. Commands
 * picks the entries that count, WithoutKernel takes the kernel's traffic out of the drive's side,
 * and Texts turns what is left into comparable lines. CompareTraces runs them in that order, but
 * gives up with exit code 2 before comparing if either trace has an unreadable entry.
 * ParseCompareArguments fills the options that steer these steps.
 */
#include "tests/realstack/compare_traces.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "command/trace_reader.h"
#include "tests/realstack/trace_files.h"

namespace vrx::realstack {

namespace {

struct Side {
    std::vector<TraceEntry> commands;
    std::vector<std::string> unreadable;  // "NAME:LINE: TEXT"
};

// Unreadable entries are gathered before the device filter, since their device cannot be known:
// one of them stops the comparison even when a single device was asked for.
Side Commands(std::string_view text, const std::string& name, const std::optional<std::string>& device) {
    Side side;
    for (const TraceRecord& r : ReadTrace(text)) {
        if (!r.entry) {
            side.unreadable.push_back(UnreadableEntry(name, r));
            continue;
        }
        const TraceEntry& e = *r.entry;
        if (device && (e.device.empty() ? std::string("?") : e.device) != *device) continue;
        if (e.kind == TraceEntry::Kind::Open || e.kind == TraceEntry::Kind::MediaNotification) continue;
        side.commands.push_back(e);
    }
    return side;
}

// The drive's entries without the kernel's own, and how many those were.
std::vector<TraceEntry> WithoutKernel(const std::vector<TraceEntry>& drive, const CompareOptions& options, int& count) {
    std::vector<TraceEntry> kept;
    for (const TraceEntry& e : drive) {
        // Only the operation code decides, so the sense data below is moved only if 03 is among
        // the kernel's codes.
        if (std::find(options.kernel.begin(), options.kernel.end(), e.cdb[0]) == options.kernel.end()) {
            kept.push_back(e);
            continue;
        }
        ++count;
        constexpr std::uint8_t kRequestSense = 0x03;
        constexpr std::size_t kFixedSenseSize = 18;
        // kept.back() is the last entry that is not the kernel's, so the data still reaches its
        // command when other kernel entries lie between. Status 02 is CHECK CONDITION; after any
        // other status the data is dropped.
        if (options.senseBytes && e.kind == TraceEntry::Kind::Command && e.cdb[0] == kRequestSense && !e.dataIn.empty() &&
            !kept.empty() && kept.back().kind == TraceEntry::Kind::Command && kept.back().status == 0x02) {
            // At most the 18 bytes of fixed-format sense data are taken: an answer of 96 bytes
            // gives 18, one of 8 gives 8.
            const std::size_t n = std::min(e.dataIn.size(), kFixedSenseSize);
            kept.back().senseBytes.assign(e.dataIn.begin(), e.dataIn.begin() + static_cast<std::ptrdiff_t>(n));
        }
    }
    return kept;
}

// What is compared of an entry, and shown: its text without device name and time taken.
std::vector<std::string> Texts(std::vector<TraceEntry> entries, const CompareOptions& options) {
    std::vector<std::string> texts;
    for (TraceEntry& e : entries) {
        e.device.clear();
        e.letter = 0;
        e.elapsed.reset();
        if (!options.senseBytes) e.senseBytes.clear();
        // With the device cleared the text begins with "?: ", three characters that would be the
        // same on every line.
        texts.push_back(FormatTraceEntry(e).substr(3));  // after "?: "
    }
    // Done on the finished texts, so entries that differed only in device or time collapse too.
    // Only neighbours merge: A A B A becomes A B A.
    if (options.collapse) texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

}  // namespace

Comparison CompareTraces(std::string_view driveTrace, std::string_view otherTrace, const CompareOptions& options,
                         const std::string& driveName, const std::string& otherName) {
    Side drive = Commands(driveTrace, driveName, std::nullopt);
    Side other = Commands(otherTrace, otherName, options.device);

    std::vector<std::string> unreadable = drive.unreadable;
    unreadable.insert(unreadable.end(), other.unreadable.begin(), other.unreadable.end());
    if (!unreadable.empty()) return {2, UnreadableReport("compare", unreadable)};

    Comparison result;
    int kernelCount = 0;
    // The kernel's codes are taken out of the drive's side only; in the other trace such entries
    // stay and count as differences.
    const std::vector<std::string> a = Texts(WithoutKernel(drive.commands, options, kernelCount), options);
    const std::vector<std::string> b = Texts(other.commands, options);
    if (a == b) {
        result.report = "equal: " + std::to_string(a.size()) + " commands" +
                        (kernelCount ? ", and " + std::to_string(kernelCount) + " of the kernel's own" : "") + "\n";
        return result;
    }
    // The search covers the shorter length only. If 5 lines all equal the first 5 of 7, n is 5 and
    // the report says command 6, which one list lacks.
    const std::size_t n = static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), b.size())), b.begin()).first - a.begin());
    result.exitCode = 1;
    result.report = "differ at command " + std::to_string(n + 1) + " (the drive received " + std::to_string(a.size()) +
                    ", the other trace has " + std::to_string(b.size()) + ")\n";
    for (const auto& [title, items] : {std::pair{"drive received", &a}, std::pair{"other trace", &b}}) {
        result.report += std::string("--- ") + title + ":\n";
        // Shows up to two lines before the difference and three after it: n = 5 gives commands 4
        // to 9, with 6 marked. A list that ends sooner shows fewer lines, or none.
        for (std::size_t i = n < 2 ? 0 : n - 2; i < items->size() && i < n + 4; ++i)
            result.report += std::string(i == n ? ">" : " ") + " " + std::to_string(i + 1) + ": " + (*items)[i] + "\n";
    }
    return result;
}

std::variant<CompareCommandLine, std::string> ParseCompareArguments(const std::vector<std::string>& args) {
    CompareCommandLine line;
    std::size_t i = 0;
    // Options end at the first argument without "--", so they have to stand before the two files.
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        const std::string& option = args[i];
        if (option == "--collapse") {
            line.options.collapse = true;
        } else if (option == "--no-sense-bytes") {
            line.options.senseBytes = false;
        } else if (option == "--kernel" || option == "--device") {
            if (i + 1 >= args.size()) return option + " needs a value";
            const std::string& value = args[++i];
            if (option == "--device") {
                line.options.device = value;
                continue;
            }
            char* end = nullptr;
            const unsigned long opcode = std::strtoul(value.c_str(), &end, 16);
            // strtoul alone would accept a sign, leading blanks or trailing text. The
            // first-character check refuses "+3", the end check refuses "0x", and two digits at
            // most keep the value within one byte.
            if (value.empty() || value.size() > 2 || *end != '\0' || !std::isxdigit(static_cast<unsigned char>(value[0])))
                return "--kernel takes an operation code in hex (00 to FF), not \"" + value + "\"";
            line.options.kernel.push_back(static_cast<std::uint8_t>(opcode));
        } else {
            return "unknown option " + option;
        }
    }
    if (args.size() - i != 2) return "two traces to compare, please";
    line.driveTrace = args[i];
    line.otherTrace = args[i + 1];
    return line;
}

}  // namespace vrx::realstack
