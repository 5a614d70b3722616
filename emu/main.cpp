// vrx-emu: the simulated VRX-K210 served to the Linux kernel through one of two front doors,
// so that the kernel attaches srN and sgN to it:
// - the kernel's SCSI target: the command ring of a userspace backstore on /dev/uioN (exported
//   to this machine by the loopback fabric);
// - USB: a Bulk-Only mass-storage function on FunctionFS, which the machine's usb-storage
//   enumerates through a USB device controller.
// Run as root, after emu/vrx-lun has made the backstore or the gadget (it starts this program).
//
// Signals: SIGUSR1 power-cycles the drive (unsaved settings lost, the power-on unit attention
// pending again); SIGHUP replaces it, between two commands, with a drive fresh from power-on
// made with the options in the --options-file (the door stays: over USB the device is not
// plugged in anew); SIGTERM and SIGINT end it. The first two are acknowledged in files beside
// the --pid-file (FILE.power-cycled, FILE.renewed), which vrx-lun waits on. Exit status: 0
// after a signal to end, 2 for bad arguments, 1 when the door's device fails.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>
#include <memory>

#include "emu/file.h"
#include "emu/ring_door.h"
#include "emu/trace_log.h"
#include "emu/translator.h"
#include "emu/uio_ring.h"
#include "emu/usb_door.h"
#include "sim/sim.h"

namespace {

using namespace vrx;
using Clock = std::chrono::steady_clock;

volatile sig_atomic_t g_powerCycle = 0, g_renew = 0, g_stop = 0;

void OnSignal(int signal) {
    if (signal == SIGUSR1)
        g_powerCycle = 1;
    else if (signal == SIGHUP)
        g_renew = 1;
    else
        g_stop = 1;
}

struct Options {
    std::string uio, find, usb, udcFile, scenario = "one", log, lunLink, pidFile, optionsFile;
    emu::UsbSubclass subclass = emu::UsbSubclass::TransparentScsi;
    char letter = 'E';
    emu::FaultKnobs knobs;
    std::optional<long> powerTestMs;
};

std::uint8_t Hex8(const std::string& text) {
    std::size_t used = 0;
    const unsigned long v = std::stoul(text, &used, 16);
    if (used != text.size() || v > 0xFF) throw std::invalid_argument("not an operation code: " + text);
    return static_cast<std::uint8_t>(v);
}

// "3C" or "3C/F4": an operation code and, where given, CDB byte 2.
std::pair<std::uint8_t, std::optional<std::uint8_t>> CommandMatch(const std::string& text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return {Hex8(text), std::nullopt};
    return {Hex8(text.substr(0, slash)), Hex8(text.substr(slash + 1))};
}

void SetHang(Options& o, const std::string& value) {
    std::stringstream parts(value);
    std::string op, nth, ms;
    std::getline(parts, op, ':');
    std::getline(parts, nth, ':');
    std::getline(parts, ms, ':');
    std::tie(o.knobs.hangOpcode, o.knobs.hangByte2) = CommandMatch(op);
    if (!nth.empty()) o.knobs.hangNth = std::stoi(nth);
    if (!ms.empty()) o.knobs.hangFor = std::chrono::milliseconds(std::stol(ms));
    if (o.knobs.hangNth < 1) throw std::invalid_argument("--hang: N counts from 1");
}

void SetRefuse(Options& o, const std::string& value) {
    const std::size_t colon = value.find(':');
    if (colon == std::string::npos) throw std::invalid_argument("--refuse takes OP[/B]:K/ASC/ASCQ");
    std::tie(o.knobs.refuseOpcode, o.knobs.refuseByte2) = CommandMatch(value.substr(0, colon));
    std::stringstream parts(value.substr(colon + 1));
    std::string key, asc, ascq;
    std::getline(parts, key, '/');
    std::getline(parts, asc, '/');
    std::getline(parts, ascq, '/');
    o.knobs.refuseSense = {Hex8(key), Hex8(asc), Hex8(ascq)};
}

// Every option takes a value. The door's options say where the drive is served; the drive's
// make the drive, and are what an options file holds and what vrx-lun passes on
// (--list-options).
struct OptionRow {
    const char* name;
    const char* value;  // the value's name in the usage
    bool drive;         // one of the drive's options
    const char* help;   // its lines after the first indented to the column of the first
    void (*set)(Options&, const std::string&);
};

const OptionRow kOptions[] = {
    {"--uio", "/dev/uioN", false, "the kernel target's ring of a user backstore",
     [](Options& o, const std::string& v) { o.uio = v; }},
    {"--find", "NAME", false, "the ring of the user backstore called NAME",
     [](Options& o, const std::string& v) { o.find = v; }},
    {"--usb", "FOLDER", false, "a USB mass-storage device on the FunctionFS instance mounted there",
     [](Options& o, const std::string& v) { o.usb = v; }},
    {"--subclass", "06|02", false, "with --usb: transparent SCSI (default) or ATAPI (CDBs padded to 12)",
     [](Options& o, const std::string& v) {
         if (v == "06") o.subclass = emu::UsbSubclass::TransparentScsi;
         else if (v == "02") o.subclass = emu::UsbSubclass::Atapi;
         else throw std::invalid_argument("--subclass takes 06 or 02");
     }},
    {"--udc-file", "FILE", false,
     "with --usb: the gadget's UDC attribute, emptied when the drive drops\n"
     "off the bus",
     [](Options& o, const std::string& v) { o.udcFile = v; }},
    {"--scenario", "NAME", true, "a named set-up of the simulated drive (default: one)",
     [](Options& o, const std::string& v) { o.scenario = v; }},
    {"--letter", "X", true, "the device of the scenario at this letter (default: E)",
     [](Options& o, const std::string& v) {
         if (v.size() != 1 || v[0] < 'C' || v[0] > 'Z') throw std::invalid_argument("--letter takes C to Z");
         o.letter = v[0];
     }},
    {"--log", "FILE", true, "one trace entry per command received, appended",
     [](Options& o, const std::string& v) { o.log = v; }},
    {"--hang", "OP[/B][:N[:MS]]", true,
     "hold the N-th command with operation code OP (hex; and CDB byte 2\n"
     "B, the buffer of READ and WRITE BUFFER): answer it after MS\n"
     "milliseconds, or never",
     SetHang},
    {"--check-with-data", "OP[/B]", true, "answer those commands with CHECK CONDITION and a full data buffer",
     [](Options& o, const std::string& v) {
         std::tie(o.knobs.checkWithDataOpcode, o.knobs.checkWithDataByte2) = CommandMatch(v);
     }},
    {"--empty-answer", "OP[/B]", true, "answer those commands GOOD with no data",
     [](Options& o, const std::string& v) {
         std::tie(o.knobs.emptyAnswerOpcode, o.knobs.emptyAnswerByte2) = CommandMatch(v);
     }},
    {"--refuse", "OP[/B]:K/ASC/ASCQ", true, "answer those commands CHECK CONDITION with that sense (hex)", SetRefuse},
    {"--power-test-ms", "MS", true, "the bus-power test takes this long (default: the drive's 25000)",
     [](Options& o, const std::string& v) { o.powerTestMs = std::stol(v); }},
    {"--lun-link", "PATH", false, "remove this LUN link when the drive drops off the bus",
     [](Options& o, const std::string& v) { o.lunLink = v; }},
    {"--pid-file", "FILE", false,
     "write the process id there once the door is served; each SIGUSR1\n"
     "adds a line to FILE.power-cycled once it is done: \"power-cycled\",\n"
     "or why nothing was",
     [](Options& o, const std::string& v) { o.pidFile = v; }},
    {"--options-file", "FILE", false,
     "the drive's options (one a line) for a new drive at SIGHUP; each\n"
     "SIGHUP adds a line to the --pid-file's FILE.renewed: \"renewed\", or\n"
     "why there is no new drive",
     [](Options& o, const std::string& v) { o.optionsFile = v; }},
};

std::string Usage() {
    constexpr std::size_t kHelpColumn = 25;
    std::string usage =
        "usage: vrx-emu (--uio /dev/uioN | --find NAME | --usb FOLDER) [options]\n"
        "       vrx-emu --list-options   the drive's options, one a line\n";
    for (const OptionRow& option : kOptions) {
        std::string line = std::string("  ") + option.name + " " + option.value;
        line.append(line.size() < kHelpColumn ? kHelpColumn - line.size() : 2, ' ');
        for (const char* c = option.help; *c; ++c) {
            line += *c;
            if (*c == '\n') line.append(kHelpColumn, ' ');
        }
        usage += line + '\n';
    }
    return usage;
}

Options Parse(const std::vector<std::string>& args, Options o = {}) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto option = std::find_if(std::begin(kOptions), std::end(kOptions),
                                         [&a](const OptionRow& row) { return a == row.name; });
        if (option == std::end(kOptions)) throw std::invalid_argument("unknown argument " + a);
        if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
        option->set(o, args[++i]);
    }
    return o;
}

// A new drive's options: those of the command line with the drive's own from the file.
Options Renewed(const Options& start) {
    std::ifstream in(start.optionsFile);
    if (!in) throw std::invalid_argument("cannot read " + start.optionsFile);
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) args.push_back(line);
    Options o = start;
    o.scenario = "one";
    o.letter = 'E';
    o.log.clear();
    o.knobs = {};
    o.powerTestMs.reset();
    return Parse(args, o);
}

// The simulated computer of a scenario and the drive at the letter, with its log: what a door
// serves.
class Model final : public emu::DriveModel {
public:
    // Throws std::invalid_argument for a scenario or letter that does not exist, and
    // std::system_error when the log cannot be written.
    explicit Model(const Options& o) {
        if (!sim::LoadScenario(computer_, o.scenario)) throw std::invalid_argument("no scenario \"" + o.scenario + "\"");
        sim::Device* device = computer_.DeviceAt(o.letter);
        if (!device)
            throw std::invalid_argument("scenario \"" + o.scenario + "\" has no device at " + std::string(1, o.letter));
        emu::FaultKnobs knobs = o.knobs;
        knobs.loseSense = knobs.loseSense || computer_.LosesSense(o.letter);
        drive_ = computer_.Vrx(o.letter);
        if (drive_ && o.powerTestMs) drive_->Config().powerTestTime = sim::Millis(*o.powerTestMs);
        translator_.emplace(*device, knobs);
        log_.emplace(o.log);
    }
    emu::Translator& Commands() override { return *translator_; }
    sim::VrxDrive* Drive() override { return drive_; }
    emu::TraceLog& Log() override { return *log_; }

private:
    sim::Computer computer_;
    sim::VrxDrive* drive_ = nullptr;
    std::optional<emu::Translator> translator_;
    std::optional<emu::TraceLog> log_;
};

// The drive in service, replaced by a new one when the process is asked to.
class InService final : public emu::DriveModel {
public:
    explicit InService(const Options& o) : options_(o), model_(std::make_unique<Model>(o)) {}
    emu::Translator& Commands() override { return model_->Commands(); }
    sim::VrxDrive* Drive() override { return model_->Drive(); }
    emu::TraceLog& Log() override { return model_->Log(); }

    // A new drive from the options file; the old one stays when the options are not sound.
    void Renew() {
        std::string outcome = "renewed";
        try {
            model_ = std::make_unique<Model>(Renewed(options_));
            std::cerr << "vrx-emu: a new drive\n";
        } catch (const std::exception& e) {
            outcome = std::string("no new drive: ") + e.what();
            std::replace(outcome.begin(), outcome.end(), '\n', ' ');
            std::cerr << "vrx-emu: " << outcome << '\n';
        }
        // One line for every request, what came of it: vrx-lun waits for it.
        if (options_.pidFile.empty()) return;
        try {
            emu::WriteFile(options_.pidFile + ".renewed", outcome + "\n", true);
        } catch (const std::system_error& e) {
            std::cerr << "vrx-emu: " << e.what() << '\n';
        }
    }

private:
    Options options_;
    std::unique_ptr<Model> model_;
};

int Run(const Options& options) {
    std::optional<InService> served;
    try {
        served.emplace(options);
    } catch (const std::invalid_argument& e) {
        std::cerr << "vrx-emu: " << e.what() << '\n';
        return 2;
    }

    struct sigaction sa {};
    sa.sa_handler = OnSignal;  // no SA_RESTART: a signal ends the wait on the door
    for (int s : {SIGUSR1, SIGHUP, SIGTERM, SIGINT}) sigaction(s, &sa, nullptr);
    const Clock::time_point start = Clock::now();
    emu::DoorControl control;
    control.stopRequested = [] { return g_stop != 0; };
    control.now = [start] { return std::chrono::duration_cast<sim::Millis>(Clock::now() - start); };
    control.between = [&] {
        if (g_renew) {
            g_renew = 0;
            if (!options.optionsFile.empty()) served->Renew();
        }
        if (g_powerCycle) {
            g_powerCycle = 0;
            std::string outcome = "power-cycled";
            if (sim::VrxDrive* drive = served->Drive())
                drive->PowerCycle(control.now());
            else
                outcome = "no power cycle: the device served is no VRX-K210";
            std::cerr << "vrx-emu: " << outcome << '\n';
            // One line for every request, once it is done: vrx-lun power-cycle waits for it.
            if (!options.pidFile.empty()) {
                try {
                    emu::WriteFile(options.pidFile + ".power-cycled", outcome + "\n", true);
                } catch (const std::system_error& e) {
                    std::cerr << "vrx-emu: " << e.what() << '\n';
                }
            }
        }
    };
    // The pid file tells vrx-lun that the door is served: a handler that cannot write it ends.
    auto serving = [&options] {
        if (!options.pidFile.empty()) emu::WriteFile(options.pidFile, std::to_string(getpid()) + "\n");
    };

    if (!options.usb.empty()) {
        emu::UsbDoorOptions usb;
        usb.functionFs = options.usb;
        usb.subclass = options.subclass;
        usb.udcFile = options.udcFile;
        usb.ready = [&] {
            std::cerr << "vrx-emu: serving a USB mass-storage device (subclass "
                      << (options.subclass == emu::UsbSubclass::Atapi ? "02" : "06") << ") on " << options.usb << '\n';
            serving();
        };
        emu::ServeUsb(*served, usb, control);
        return 0;
    }
    const std::string uio = options.uio.empty() ? emu::UioRing::Find(options.find) : options.uio;
    if (uio.empty()) {
        std::cerr << "vrx-emu: no user backstore called \"" << options.find << "\" in /sys/class/uio\n";
        return 1;
    }
    emu::UioRing ring(uio);
    serving();
    std::cerr << "vrx-emu: serving " << uio << " (" << ring.AreaSize() << " bytes, ring of " << ring.Commands().Size()
              << ")\n";
    emu::ServeRing(ring, *served, {options.lunLink}, control);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--list-options") {
        for (const OptionRow& option : kOptions)
            if (option.drive) std::cout << option.name << '\n';
        return 0;
    }
    Options options;
    try {
        options = Parse(std::vector<std::string>(argv + 1, argv + argc));
        if ((!options.uio.empty()) + (!options.find.empty()) + (!options.usb.empty()) != 1)
            throw std::invalid_argument("give one of --uio, --find and --usb");
    } catch (const std::exception& e) {
        std::cerr << "vrx-emu: " << e.what() << '\n' << Usage();
        return 2;
    }
    try {
        return Run(options);
    } catch (const std::exception& e) {
        std::cerr << "vrx-emu: " << e.what() << '\n';
        return 1;
    }
}
