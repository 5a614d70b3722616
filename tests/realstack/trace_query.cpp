/*
 * Answers count, timing and find questions over the requests in command traces.
 * ParseQueryArguments turns the command line into a TraceQuery; RunQuery then gathers the requests
 * of all traces into one list and passes it to the part that answers. All three kinds of question
 * select requests through Matches, so a condition means the same in each. One unreadable entry in
 * any trace replaces the answer with a report and exit code 2.
 */
#include "tests/realstack/trace_query.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "command/trace_reader.h"
#include "tests/realstack/trace_files.h"

namespace vrx::realstack {

namespace {

// How many bytes of the CDB name a command in the timing.
constexpr std::size_t kCommandBytes = 3;

// Line and text are kept beside the entry so that Find can quote the request as it stands in its
// file.
struct Request {
    std::size_t line;
    std::string text;  // its first line
    TraceEntry entry;
};

// The requests of one trace added to `requests`, its unreadable entries to `unreadable` as
// "NAME:LINE: TEXT".
void Requests(const std::string& name, std::string_view text, std::vector<Request>& requests,
              std::vector<std::string>& unreadable) {
    for (TraceRecord& r : ReadTrace(text)) {
        if (!r.entry) {
            unreadable.push_back(UnreadableEntry(name, r));
            continue;
        }
        // Copied out first, as the entry itself is moved into the list below.
        const auto kind = r.entry->kind;
        if (kind == TraceEntry::Kind::Command || kind == TraceEntry::Kind::Failed)
            requests.push_back({r.line, r.text.substr(0, r.text.find('\n')), std::move(*r.entry)});
    }
}

// Groups the times by the first three CDB bytes, so requests that differ only in later bytes share
// one line. Without a matching time the report is empty.
std::string Timing(const std::vector<Request>& requests, const EntryMatch& match) {
    std::map<std::string, std::vector<long long>> times;  // in the order of the bytes
    for (const Request& r : requests) {
        const TraceEntry& e = r.entry;
        // Failed requests, those with a status other than GOOD and those without a time are left
        // out, so "count" can be lower than the answer to a count question.
        if (!Matches(match, e) || e.kind != TraceEntry::Kind::Command || e.status != 0 || !e.elapsed) continue;
        times[HexBytes(e.cdb.data(), kCommandBytes)].push_back(e.elapsed->count());
    }
    std::string report;
    for (auto& [command, us] : times) {
        std::sort(us.begin(), us.end());
        long double sum = 0;
        for (const long long t : us) sum += t;
        // Never 0, because a command enters the map only together with a time. Ranks count from 0
        // in the sorted list: with 10 times the median is us[5], the sixth smallest, and the 90th
        // percentile us[9], the largest; with one time all figures are that time.
        const std::size_t n = us.size();
        char line[200];
        // As bench/sgio_loop gives its figures: the median and 90th percentile by rank.
        std::snprintf(line, sizeof line,
                      "{\"command\":\"%s\",\"count\":%zu,\"meanUs\":%.1Lf,\"medianUs\":%lld,\"p90Us\":%lld,\"minUs\":%lld}\n",
                      command.c_str(), n, sum / n, us[n / 2], us[n * 9 / 10], us.front());
        report += line;
    }
    return report;
}

// The first request that matches and is followed as asked; the index of it and of the one
// that follows it (the same when nothing need follow).
std::optional<std::pair<std::size_t, std::size_t>> Find(const std::vector<Request>& requests, const TraceQuery& query) {
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (!Matches(query.match, requests[i].entry)) continue;
        switch (query.after) {
            case TraceQuery::After::Nothing: return std::pair{i, i};
            case TraceQuery::After::Next:
                if (i + 1 < requests.size() && Matches(query.then, requests[i + 1].entry)) return std::pair{i, i + 1};
                // Leaves the switch, not the loop: the search goes on with the next match. For
                // requests A B A C, asking for A with C next passes over the first A and gives
                // indexes 2 and 3; asking for C at any later point gives 0 and 3.
                break;
            case TraceQuery::After::Later:
                // A later match of the first condition has fewer requests after it: the first
                // one decides.
                for (std::size_t j = i + 1; j < requests.size(); ++j)
                    if (Matches(query.then, requests[j].entry)) return std::pair{i, j};
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// Gives the digit's value, or -1 for any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // Setting bit 0x20 turns A to F into a to f, so one range check covers both cases.
    const char lower = static_cast<char>(c | 0x20);
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return -1;
}

// Bytes as hex digits, two a byte, blanks between them allowed ("3C 02 F5", 3c02f5).
std::optional<std::vector<std::uint8_t>> HexArgument(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    int high = -1;  // the first digit of a byte begun
    for (const char c : text) {
        // A blank is skipped only between bytes. Inside one, as in "3 C", it falls through to
        // HexDigit and makes the argument invalid.
        if (c == ' ' && high < 0) continue;
        const int digit = HexDigit(c);
        if (digit < 0) return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            // For "3C", high is 3 and digit 12, which gives 0x3C.
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    // An empty argument and an odd number of digits, such as "3C0", are refused.
    if (bytes.empty() || high >= 0) return std::nullopt;
    return bytes;
}

// "6/29/00": the key as one hex digit, ASC and ASCQ as two each.
std::optional<SenseCode> SenseArgument(std::string_view text) {
    // The length and both slashes are fixed, so the key is at index 0, ASC at 2 and 3, ASCQ at 5
    // and 6. "06/29/00" is refused.
    if (text.size() != 7 || text[1] != '/' || text[4] != '/') return std::nullopt;
    const int key = HexDigit(text[0]);
    // Two characters yield either exactly one byte or nothing, so [0] below is the whole value.
    const auto asc = HexArgument(text.substr(2, 2)), ascq = HexArgument(text.substr(5, 2));
    if (key < 0 || !asc || !ascq) return std::nullopt;
    return SenseCode{static_cast<std::uint8_t>(key), (*asc)[0], (*ascq)[0]};
}

}  // namespace

bool Matches(const EntryMatch& match, const TraceEntry& e) {
    // Comes before the conditions, so that even an empty match, which accepts every request,
    // refuses the other kinds of entry.
    if (e.kind != TraceEntry::Kind::Command && e.kind != TraceEntry::Kind::Failed) return false;
    // Status, sense and received data count only for a request that was carried out, a fault only
    // for one that was not. Asking for a fault together with any of the others therefore matches
    // nothing.
    const bool carriedOut = e.kind == TraceEntry::Kind::Command;
    if (match.device && (e.device.empty() ? std::string("?") : e.device) != *match.device) return false;
    // The length check keeps the comparison within the CDB. An empty prefix matches every request.
    if (match.cdb.size() > e.cdb.size() || !std::equal(match.cdb.begin(), match.cdb.end(), e.cdb.begin())) return false;
    if (match.status && (!carriedOut || e.status != *match.status)) return false;
    // Status 00 rules a request out whatever its sense fields hold, so asking for 0/00/00 does not
    // find requests answered GOOD.
    if (match.sense && (!carriedOut || e.status == 0 || !(e.sense == *match.sense))) return false;
    // rfind from position 0 tests the beginning only; an empty text accepts any fault.
    if (match.fault && (carriedOut || e.fault.rfind(*match.fault, 0) != 0)) return false;
    if (match.got && (!carriedOut || e.dataIn.empty())) return false;
    return true;
}

QueryResult RunQuery(const TraceQuery& query, const std::vector<std::pair<std::string, std::string>>& traces) {
    std::vector<Request> requests;
    std::vector<std::string> unreadable;
    // The requests keep the order of the traces given and, within each, the order of its entries.
    for (const auto& [name, text] : traces) Requests(name, text, requests, unreadable);

    if (!unreadable.empty()) return {2, UnreadableReport("answer", unreadable)};

    QueryResult result;
    switch (query.kind) {
        case TraceQuery::Kind::Count:
            result.report = std::to_string(std::count_if(requests.begin(), requests.end(),
                                                         [&](const Request& r) { return Matches(query.match, r.entry); })) +
                            "\n";
            break;
        case TraceQuery::Kind::Timing: result.report = Timing(requests, query.match); break;
        case TraceQuery::Kind::Find: {
            const auto found = Find(requests, query);
            if (!found) {
                result.exitCode = 1;
                break;
            }
            // Find is asked of one trace, which ParseQueryArguments enforces, so the first name
            // holds for both requests.
            const std::string& name = traces.front().first;
            for (const std::size_t i : {found->first, found->second}) {
                result.report += name + ":" + std::to_string(requests[i].line) + ": " + requests[i].text + "\n";
                // Equal indexes mean that nothing had to follow, so the one request is printed
                // once.
                if (found->first == found->second) break;
            }
            break;
        }
    }
    return result;
}

std::variant<TraceQuery, std::string> ParseQueryArguments(const std::vector<std::string>& args) {
    TraceQuery query;
    if (args.empty()) return std::string("count, timing or find, please");
    if (args[0] == "count")
        query.kind = TraceQuery::Kind::Count;
    else if (args[0] == "timing")
        query.kind = TraceQuery::Kind::Timing;
    else if (args[0] == "find")
        query.kind = TraceQuery::Kind::Find;
    else
        return "unknown question " + args[0];

    // Conditions go to the first request until --next or --then points this at the second. "find
    // --cdb 3C --next --status 02" puts the CDB into `match` and the status into `then`.
    EntryMatch* match = &query.match;
    std::size_t i = 1;
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        const std::string& option = args[i];
        if (option == "--next" || option == "--then") {
            if (query.kind != TraceQuery::Kind::Find) return option + " is for find";
            // `after` also records that one of the two was already given, so a chain of three
            // requests cannot be asked for.
            if (query.after != TraceQuery::After::Nothing) return "one --next or --then, please";
            query.after = option == "--next" ? TraceQuery::After::Next : TraceQuery::After::Later;
            match = &query.then;
            continue;
        }
        if (option == "--got") {
            match->got = true;
            continue;
        }
        // Unknown names are refused before a value is looked for, so the message names the real
        // mistake even for the last argument.
        if (option != "--device" && option != "--cdb" && option != "--status" && option != "--sense" && option != "--fault")
            return "unknown option " + option;
        if (i + 1 >= args.size()) return option + " needs a value";
        // Taken as it stands, even if it begins with "--". When an option is repeated for the same
        // request, the last value holds.
        const std::string& value = args[++i];
        if (option == "--device") {
            match->device = value;
        } else if (option == "--fault") {
            match->fault = value;
        } else if (option == "--cdb") {
            const auto bytes = HexArgument(value);
            // A prefix longer than a CDB could match nothing, so it is refused here.
            if (!bytes || bytes->size() > Cdb{}.size()) return "--cdb takes up to 12 bytes in hex, not \"" + value + "\"";
            match->cdb = *bytes;
        } else if (option == "--status") {
            const auto bytes = HexArgument(value);
            if (!bytes || bytes->size() != 1) return "--status takes one byte in hex, not \"" + value + "\"";
            match->status = (*bytes)[0];
        } else {
            match->sense = SenseArgument(value);
            if (!match->sense) return "--sense takes K/AS/AQ in hex (6/29/00), not \"" + value + "\"";
        }
    }
    query.traces.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    if (query.traces.empty()) return std::string("a trace to read, please");
    // Requests of several traces lie in one list, where the last of one file would seem to be
    // followed by the first of the next.
    if (query.kind == TraceQuery::Kind::Find && query.traces.size() != 1) return std::string("find reads one trace");
    return query;
}

}  // namespace vrx::realstack
