// discctl's command line from any arguments (the input split at zero bytes): either an error
// and nothing else, or options that hold together.
#include <string>
#include <vector>

#include "cli/options.h"
#include "fuzz/fuzzed_drive.h"
#include "sim/sim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vrx;
    using namespace vrx::cli;
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) args.emplace_back();
        else args.back() += static_cast<char>(data[i]);
    }
    if (size == 0) args.clear();
    const ParseResult r = ParseArguments(args);
    if (!r.error.empty()) {
        FUZZ_CHECK(r.error.find('\n') == std::string::npos);  // one line
        return 0;
    }
    const Options& o = r.options;
    FUZZ_CHECK(static_cast<int>(o.action) <= static_cast<int>(Action::Defaults));
    FUZZ_CHECK(o.drive == 0 || (o.drive >= 'C' && o.drive <= 'Z'));
    FUZZ_CHECK(o.timeoutSeconds >= 0 && o.timeoutSeconds <= 99999);
    FUZZ_CHECK(o.sim.empty() || !sim::ScenarioDescription(o.sim).empty());
    // --help and --version end the parsing: what came before them is checked, what goes
    // together is not.
    if (o.action == Action::Help || o.action == Action::Version) return 0;
    FUZZ_CHECK(o.drive == 0 || o.device.empty());
    FUZZ_CHECK(!(o.set.quiet == QuietMode::Off && o.set.realTime == true));
    FUZZ_CHECK(o.count >= -1 && (o.count == -1 || o.watch));
    FUZZ_CHECK(!o.watch || o.action == Action::Status);
    if (o.action == Action::Set)
        FUZZ_CHECK(o.set.quiet || o.set.exactRip || o.set.realTime || o.set.ejectAtPowerOn || o.set.save);
    return 0;
}
