#include <cstdio>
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
#include "sim/sim.h"

int main(int argc, char** argv) {
    using namespace vrx;
    const cli::ParseResult parsed = cli::ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "discctl: " << parsed.error << '\n';
        return cli::kExitUsage;
    }
    const cli::Options& options = parsed.options;

    std::unique_ptr<sim::Computer> computer;
    if (!options.sim.empty()) {
        computer = std::make_unique<sim::Computer>();
        sim::LoadScenario(*computer, options.sim);
        if (!options.traceFile.empty() && !computer->TraceToFile(options.traceFile)) {
            std::cerr << "discctl: cannot write the trace to " << options.traceFile << '\n';
            return cli::kExitUsage;
        }
        UseStorage(computer.get());
    }
    cli::Console console{std::cout, std::cerr, std::cin, VRX_ISATTY(VRX_FILENO(stdin)) != 0, computer.get(),
                         [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }};
    const int code = cli::Run(options, console);
    CloseDrive();
    ResumeMediaNotification();
    UseStorage(nullptr);
    return code;
}
