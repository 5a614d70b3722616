#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define VRX_ISATTY _isatty
#define VRX_FILENO _fileno
#else
#include <unistd.h>
#define VRX_ISATTY isatty
#define VRX_FILENO fileno
#endif

#include "cli/discctl.h"
#include "cli/doctor.h"
#include "command/trace.h"
#include "sim/sim.h"

int main(int argc, char** argv) {
    using namespace vrx;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool interactive = VRX_ISATTY(VRX_FILENO(stdin)) != 0;
    const cli::ParseResult parsed = cli::ParseArguments(args);
    if (!parsed.error.empty()) {
        cli::Console console{std::cout, std::cerr, std::cin, interactive, nullptr};
        return cli::ArgumentError(args, parsed.error, console);
    }
    const cli::Options& options = parsed.options;

    // The simulated drive keeps its own trace of what it receives; on the real drives the
    // tracing layer in front of the system's storage writes what they answered.
    std::unique_ptr<sim::Computer> computer;
    std::ofstream traceFile;
    std::unique_ptr<TracingStorage> tracer;
    const bool tracing = !options.traceFile.empty() && options.action != cli::Action::Help &&
                         options.action != cli::Action::Version;
    if (!options.sim.empty()) {
        computer = std::make_unique<sim::Computer>();
        sim::LoadScenario(*computer, options.sim);
        if (tracing && !computer->TraceToFile(options.traceFile)) {
            std::cerr << "discctl: cannot write the trace to " << options.traceFile << '\n';
            return cli::kExitUsage;
        }
        UseStorage(computer.get());
    } else if (tracing) {
        traceFile.open(options.traceFile, std::ios::out | std::ios::trunc);
        if (!traceFile) {
            std::cerr << "discctl: cannot write the trace to " << options.traceFile << '\n';
            return cli::kExitUsage;
        }
        traceFile << "# " << cli::VersionText().substr(0, cli::VersionText().size() - 1) << ", discctl";
        for (const std::string& a : args) traceFile << ' ' << cli::PrintableText(a);
        traceFile << std::endl;
        tracer = std::make_unique<TracingStorage>(PlatformStorage(), traceFile);
        UseStorage(tracer.get());
    }
    cli::Console console{std::cout, std::cerr, std::cin, interactive, computer.get(),
                         [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }};
    const int code = cli::Run(options, console);
    CloseDrive();
    ResumeMediaNotification();
    UseStorage(nullptr);
    return code;
}
