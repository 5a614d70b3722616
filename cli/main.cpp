/*
 * Parses the arguments first, and an error ends the run before a trace file is opened or a storage
 * system chosen. Then it picks one storage system, which is the simulated computer, the tracing
 * layer or the platform's own, and a StorageScope holds it while cli::Run carries out the command
 * and supplies the exit code.
 */
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/discctl.h"
#include "command/doctor.h"
#include "cli/program.h"
#include "cli/standard_input.h"
#include "command/tracing_storage.h"

int main(int argc, char** argv) {
    using namespace vrx;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool interactive = cli::PersonAnswers(cli::StandardInputFacts());
    const std::vector<cli::Scenario> scenarios = cli::ProgramScenarios();
    const cli::ParseResult parsed = cli::ParseArguments(args, scenarios);
    if (!parsed.error.empty()) {
        cli::Console console{std::cout, std::cerr, std::cin, interactive, nullptr};
        return cli::ArgumentError(args, parsed.error, console);
    }
    const cli::Options& options = parsed.options;

    // The simulated drive keeps its own trace of what it receives; on the real drives the
    // tracing layer in front of the system's storage writes what they answered.
    std::unique_ptr<cli::SimulatedRun> simulation;
    // Declared before tracer, which writes to it: locals are destroyed in reverse order, so the
    // stream outlives the tracer, and both outlive scope.
    std::ofstream traceFile;
    std::unique_ptr<TracingStorage> tracer;
    // Help and version leave the trace file alone, so a trace from an earlier run is not
    // overwritten by them.
    const bool tracing = !options.traceFile.empty() && options.action != cli::Action::Help &&
                         options.action != cli::Action::Version;
    if (!options.sim.empty()) {
        simulation = cli::StartSimulation(options.sim, tracing ? options.traceFile : std::string());
        if (!simulation) {
            std::cerr << "discctl: cannot write the trace to " << options.traceFile << '\n';
            return cli::kExitUsage;
        }
    } else if (tracing) {
        traceFile.open(options.traceFile, std::ios::out | std::ios::trunc);
        if (!traceFile) {
            std::cerr << "discctl: cannot write the trace to " << options.traceFile << '\n';
            return cli::kExitUsage;
        }
        // VersionText ends in a newline, which is cut off here so that the arguments follow on the
        // same line.
        traceFile << "# " << cli::VersionText().substr(0, cli::VersionText().size() - 1) << ", discctl";
        for (const std::string& a : args) traceFile << ' ' << PrintableText(a);
        // The flush puts the header in the file before the first request is made.
        traceFile << std::endl;
        tracer = std::make_unique<TracingStorage>(PlatformStorage(), traceFile);
    }
    StorageSystem& drives = simulation ? simulation->Drives() : tracer ? *tracer : PlatformStorage();
    // On leaving, whatever the run left open is closed and media-change notification resumed.
    const StorageScope scope(drives);
    cli::Console console{std::cout, std::cerr, std::cin, interactive, simulation.get(),
                         [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }, nullptr, scenarios};
    return cli::Run(options, console);
}
