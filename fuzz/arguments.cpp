// discctl's command line from any arguments (the input split at zero bytes): the parser gives
// an error exactly when the grammar below refuses the arguments, and otherwise exactly the
// options the grammar reads from them; as discctl-sim parses them, and as the shipped discctl
// does, which knows neither --sim nor scenarios.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/program.h"
#include "fuzz/fuzzed_drive.h"
#include "sim/sim.h"

namespace {

using namespace vrx;
using namespace vrx::cli;

// The grammar of `discctl --help`, written out again without the parser's code: options may
// stand anywhere and take the next argument where they need one (never an empty one); the
// first other word is the command; after `set` come SETTING=VALUE words; --help, -h or
// --version ends it all. A long option's value may also follow an '=' in the same word (never
// an empty one; a flag takes none). Empty when the grammar refuses the arguments. Without
// `simulated`, --sim and scenarios are unknown words.
std::optional<Options> Grammar(const std::vector<std::string>& args, bool simulated) {
    struct Named {
        const char* word;
        Action action;
    };
    static const Named kCommands[] = {
        {"list", Action::List},     {"doctor", Action::Doctor},          {"get", Action::Get},
        {"set", Action::Set},       {"status", Action::Status},          {"clear", Action::Clear},
        {"eject", Action::Eject},   {"force-eject", Action::ForceEject}, {"power-test", Action::PowerTest},
        {"defaults", Action::Defaults}, {"scenarios", Action::Scenarios}, {"help", Action::Help},
    };
    static const char* const kQuiet[] = {"off", "performance", "quiet", "persistent"};  // QuietMode order
    static const char* const kExactRip[] = {"off", "perfect", "master"};                 // ExactRipMode order
    const auto digits = [](const std::string& s, std::size_t most) {
        if (s.empty() || s.size() > most) return false;
        for (char c : s)
            if (c < '0' || c > '9') return false;
        return true;
    };

    Options o;
    bool command = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::optional<std::string> joined;
        if (a.size() > 2 && a[0] == '-' && a[1] == '-' && a.find('=') != std::string::npos) {
            joined = a.substr(a.find('=') + 1);
            a = a.substr(0, a.find('='));
        }
        const bool isFlag = a == "--help" || a == "-h" || a == "--version" || a == "--json" || a == "--yes" ||
                            a == "-y" || a == "--save" || a == "--watch";
        if (isFlag && joined) return std::nullopt;
        bool hasValue = i + 1 < args.size() && !args[i + 1].empty();
        std::string next = hasValue ? args[i + 1] : std::string();
        if (joined) hasValue = !joined->empty(), next = *joined;
        if (a == "--help" || a == "-h" || a == "--version") {
            o.action = a == "--version" ? Action::Version : Action::Help;
            return o;
        }
        if (a == "--json") { o.json = true; continue; }
        if (a == "--yes" || a == "-y") { o.yes = true; continue; }
        if (a == "--save") { o.set.save = true; continue; }
        if (a == "--watch") { o.watch = true; continue; }
        if (a == "--sim" && !simulated) return std::nullopt;
        if (a == "--sim" || a == "--trace" || a == "--device" || a == "--timeout" || a == "--count" ||
            a == "--drive" || a == "-d") {
            if (!hasValue) return std::nullopt;
            if (!joined) ++i;
            if (a == "--sim") {
                if (sim::ScenarioDescription(next).empty()) return std::nullopt;
                o.sim = next;
            } else if (a == "--trace") {
                o.traceFile = next;
            } else if (a == "--device") {
                o.device = next;
            } else if (a == "--timeout") {
                if (!digits(next, 5) || std::stol(next) == 0) return std::nullopt;
                o.timeoutSeconds = static_cast<int>(std::stol(next));
            } else if (a == "--count") {
                if (!digits(next, 9)) return std::nullopt;
                o.count = std::stol(next);
            } else {  // a letter C to Z in either case, with or without its colon
                if (next.size() != 1 && !(next.size() == 2 && next[1] == ':')) return std::nullopt;
                char letter = next[0];
                if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
                if (letter < 'C' || letter > 'Z') return std::nullopt;
                o.drive = letter;
            }
            continue;
        }
        if (a.rfind("-", 0) == 0) return std::nullopt;
        if (!command) {
            command = true;
            bool known = false;
            for (const Named& c : kCommands)
                if (a == c.word && (simulated || c.action != Action::Scenarios)) o.action = c.action, known = true;
            if (!known) return std::nullopt;
            continue;
        }
        if (o.action != Action::Set) return std::nullopt;
        const std::size_t eq = a.find('=');
        if (eq == std::string::npos) return std::nullopt;
        const std::string key = a.substr(0, eq), value = a.substr(eq + 1);
        bool known = false;
        if (key == "quiet") {
            for (int m = 0; m < 4; ++m)
                if (value == kQuiet[m]) o.set.quiet = static_cast<QuietMode>(m), known = true;
        } else if (key == "exactrip") {
            for (int m = 0; m < 3; ++m)
                if (value == kExactRip[m]) o.set.exactRip = static_cast<ExactRipMode>(m), known = true;
        } else if (key == "realtime" || key == "eject-at-power-on") {
            std::optional<bool>& flag = key == "realtime" ? o.set.realTime : o.set.ejectAtPowerOn;
            if (value == "on") flag = true, known = true;
            if (value == "off") flag = false, known = true;
        }
        if (!known) return std::nullopt;
    }
    if (!command) return std::nullopt;
    if (o.action == Action::Set && !o.set.quiet && !o.set.exactRip && !o.set.realTime && !o.set.ejectAtPowerOn &&
        !o.set.save)
        return std::nullopt;
    if (o.set.quiet == QuietMode::Off && o.set.realTime == true) return std::nullopt;
    if (o.drive != 0 && !o.device.empty()) return std::nullopt;
    if ((o.watch || o.count >= 0) && o.action != Action::Status) return std::nullopt;
    if (o.count >= 0 && !o.watch) return std::nullopt;
    return o;
}

void CheckParsing(const std::vector<std::string>& args, std::span<const Scenario> scenarios) {
    const ParseResult r = ParseArguments(args, scenarios);
    const std::optional<Options> expected = Grammar(args, !scenarios.empty());
    FUZZ_CHECK(r.error.empty() == expected.has_value());
    if (!r.error.empty()) {
        FUZZ_CHECK(r.error.find_first_of("\r\n") == std::string::npos);  // one line
        return;
    }
    const Options& o = r.options;
    const Options& e = *expected;
    FUZZ_CHECK(o.action == e.action);
    FUZZ_CHECK(o.sim == e.sim && o.traceFile == e.traceFile && o.device == e.device);
    FUZZ_CHECK(o.json == e.json && o.yes == e.yes && o.drive == e.drive);
    FUZZ_CHECK(o.timeoutSeconds == e.timeoutSeconds && o.watch == e.watch && o.count == e.count);
    FUZZ_CHECK(o.set.quiet == e.set.quiet && o.set.exactRip == e.set.exactRip);
    FUZZ_CHECK(o.set.realTime == e.set.realTime && o.set.ejectAtPowerOn == e.set.ejectAtPowerOn);
    FUZZ_CHECK(o.set.save == e.set.save);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) args.emplace_back();
        else args.back() += static_cast<char>(data[i]);
    }
    if (size == 0) args.clear();
    static const std::vector<Scenario> scenarios = ProgramScenarios();
    CheckParsing(args, scenarios);
    CheckParsing(args, {});
    return 0;
}
