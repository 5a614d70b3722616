// discctl's work on the command layer, apart from main() so that tests run it in-process.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "command/candidates.h"
#include "cli/options.h"

namespace vrx::cli {

// The simulated computer that discctl-sim works on with --sim, as discctl sees it: the
// simulated user's hands, and the time-out its drives are to expect. The shipped discctl has
// none.
class Simulation {
public:
    virtual ~Simulation() = default;
    // The simulated user puts a disc into the drive at the letter and closes the tray.
    virtual void InsertDisc(char letter) = 0;
    // Every request from now on carries this time-out.
    virtual void ExpectTimeout(std::chrono::seconds timeout) = 0;
};

// What discctl needs from its surroundings: where it prints, where it reads answers to its
// prompts, and, on the simulated drive, the simulated computer (so that the simulated user
// can put a disc in when the power test asks for one).
struct Console {
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    bool interactive;        // a person answers prompts on `in`
    Simulation* simulated;   // null on real drives
    std::function<void(std::chrono::milliseconds)> wait = nullptr;  // between the lines of status --watch
    // The devices to look at; when empty, the system's (or the simulated computer's letters).
    std::function<std::vector<Candidate>()> candidates = nullptr;
    // The program's simulated set-ups (discctl-sim's), for the command scenarios and --help.
    std::span<const Scenario> scenarios = {};
};

// Runs one parsed command on the storage system in use; returns the exit code. With --json,
// everything on `out` is JSON (an object, an array, or for status --watch one object per
// line), also when the command fails: {"error": message, "exitCode": code}; questions and
// progress go to `err`.
int Run(const Options& options, Console& console);

// Reports arguments that ParseArguments refused, as JSON too when --json is among them;
// returns the exit code.
int ArgumentError(const std::vector<std::string>& args, const std::string& error, Console& console);

// A JSON string of the bytes (anything but printable ASCII escaped).
std::string JsonString(const std::string& text);

}  // namespace vrx::cli
