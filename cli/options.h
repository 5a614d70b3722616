// discctl's command line, parsed into a plain value before anything touches a drive.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command/commands.h"

namespace vrx::cli {

enum class Action { Help, Version, Scenarios, List, Doctor, Get, Set, Status, Clear, Eject, ForceEject, PowerTest, Defaults };

// Changes asked for by `set`; what is not given stays as the drive has it.
struct SettingChanges {
    std::optional<QuietMode> quiet;
    std::optional<ExactRipMode> exactRip;
    std::optional<bool> realTime;
    std::optional<bool> ejectAtPowerOn;
    bool save = false;
};

struct Options {
    Action action = Action::Help;
    std::string sim;        // discctl-sim: scenario of the simulated drive; empty = the real drives
    std::string traceFile;  // where every request to the drives and its answer is traced
    bool json = false;
    bool tsv = false;       // doctor: one tab-separated line per drive, for scripts
    bool yes = false;       // answers the confirmations of force-eject and defaults; for power-test:
                            // a disc is in the drive, go on
    char drive = 0;         // 'C' to 'Z'; 0 = the first supported drive
    std::string device;     // a device path instead of a letter ("/dev/sg1")
    int timeoutSeconds = 0; // of every command; 0 = the usual 360 s
    bool watch = false;     // status: again every second
    long count = -1;        // status --watch: this many times; -1 = until interrupted
    SettingChanges set;
};

// Exit codes, as --help documents them.
enum ExitCode : int {
    kExitOk = 0,
    kExitDriveFailed = 1,  // a command failed or the drive did not answer
    kExitUsage = 2,        // bad argument; nothing was sent
    kExitNoDrive = 3,      // no supported drive (or the one asked for is not supported)
    kExitCancelled = 4,    // a confirmation was not given
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the arguments are sound
};

// A simulated set-up that --sim names, as discctl-sim lists it.
struct Scenario {
    std::string_view name;
    std::string_view description;
};

// Options take their value as the next argument or after '=' ("--timeout=5"). `scenarios` are
// those of the program: discctl-sim's; the shipped discctl has none, and knows neither --sim
// nor the command scenarios.
ParseResult ParseArguments(const std::vector<std::string>& args, std::span<const Scenario> scenarios = {});
// --help; `simulated`: with the command scenarios and the option --sim (discctl-sim).
std::string UsageText(bool simulated = false);
// "discctl 1.0.0.6"
std::string VersionText();

}  // namespace vrx::cli
