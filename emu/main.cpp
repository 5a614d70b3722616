// vrx-emu: the simulated VRX-K210 served to the Linux kernel through one of two front doors,
// so that the kernel attaches srN and sgN to it:
// - the kernel's SCSI target: the command ring of a userspace backstore on /dev/uioN (exported
//   to this machine by the loopback fabric);
// - USB: a Bulk-Only mass-storage function on FunctionFS, which the machine's usb-storage
//   enumerates through a USB device controller.
// Run as root, after emu/vrx-lun has made the backstore or the gadget (it starts this program).
//
// Signals: SIGUSR1 power-cycles the drive (unsaved settings lost, the power-on unit attention
// pending again); SIGTERM and SIGINT end it. Exit status: 0 after a signal to end, 2 for bad
// arguments, 1 when the door's device fails.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include "emu/ring_door.h"
#include "emu/trace_log.h"
#include "emu/translator.h"
#include "emu/uio_ring.h"
#include "emu/usb_door.h"
#include "sim/sim.h"

namespace {

using namespace vrx;
using Clock = std::chrono::steady_clock;

volatile sig_atomic_t g_powerCycle = 0, g_stop = 0;

void OnSignal(int signal) {
    if (signal == SIGUSR1)
        g_powerCycle = 1;
    else
        g_stop = 1;
}

const char kUsage[] =
    "usage: vrx-emu (--uio /dev/uioN | --find NAME | --usb FOLDER) [options]\n"
    "  --uio /dev/uioN        the kernel target's ring of a user backstore\n"
    "  --find NAME            the ring of the user backstore called NAME\n"
    "  --usb FOLDER           a USB mass-storage device on the FunctionFS instance mounted there\n"
    "  --subclass 06|02       with --usb: transparent SCSI (default) or ATAPI (CDBs padded to 12)\n"
    "  --udc-file FILE        with --usb: the gadget's UDC attribute, emptied when the drive drops\n"
    "                         off the bus\n"
    "  --scenario NAME        a named set-up of the simulated drive (default: one)\n"
    "  --letter X             the device of the scenario at this letter (default: E)\n"
    "  --log FILE             one trace entry per command received, appended\n"
    "  --hang OP[/B][:N[:MS]] hold the N-th command with operation code OP (hex; and CDB byte 2\n"
    "                         B, the buffer of READ and WRITE BUFFER): answer it after MS\n"
    "                         milliseconds, or never\n"
    "  --check-with-data OP[/B]  answer those commands with CHECK CONDITION and a full data buffer\n"
    "  --empty-answer OP[/B]  answer those commands GOOD with no data\n"
    "  --power-test-ms MS     the bus-power test takes this long (default: the drive's 25000)\n"
    "  --lun-link PATH        remove this LUN link when the drive drops off the bus\n"
    "  --pid-file FILE        write the process id there once the door is served\n";

struct Options {
    std::string uio, find, usb, udcFile, scenario = "one", log, lunLink, pidFile;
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

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
            return argv[++i];
        };
        if (a == "--uio") o.uio = value();
        else if (a == "--find") o.find = value();
        else if (a == "--usb") o.usb = value();
        else if (a == "--udc-file") o.udcFile = value();
        else if (a == "--subclass") {
            const std::string s = value();
            if (s == "06") o.subclass = emu::UsbSubclass::TransparentScsi;
            else if (s == "02") o.subclass = emu::UsbSubclass::Atapi;
            else throw std::invalid_argument("--subclass takes 06 or 02");
        } else if (a == "--scenario") o.scenario = value();
        else if (a == "--letter") {
            const std::string l = value();
            if (l.size() != 1 || l[0] < 'C' || l[0] > 'Z') throw std::invalid_argument("--letter takes C to Z");
            o.letter = l[0];
        } else if (a == "--log") o.log = value();
        else if (a == "--lun-link") o.lunLink = value();
        else if (a == "--pid-file") o.pidFile = value();
        else if (a == "--hang") {
            std::stringstream parts(value());
            std::string op, nth, ms;
            std::getline(parts, op, ':');
            std::getline(parts, nth, ':');
            std::getline(parts, ms, ':');
            std::tie(o.knobs.hangOpcode, o.knobs.hangByte2) = CommandMatch(op);
            if (!nth.empty()) o.knobs.hangNth = std::stoi(nth);
            if (!ms.empty()) o.knobs.hangFor = std::chrono::milliseconds(std::stol(ms));
            if (o.knobs.hangNth < 1) throw std::invalid_argument("--hang: N counts from 1");
        } else if (a == "--check-with-data") {
            std::tie(o.knobs.checkWithDataOpcode, o.knobs.checkWithDataByte2) = CommandMatch(value());
        } else if (a == "--empty-answer") {
            std::tie(o.knobs.emptyAnswerOpcode, o.knobs.emptyAnswerByte2) = CommandMatch(value());
        } else if (a == "--power-test-ms") o.powerTestMs = std::stol(value());
        else throw std::invalid_argument("unknown argument " + a);
    }
    if ((!o.uio.empty()) + (!o.find.empty()) + (!o.usb.empty()) != 1)
        throw std::invalid_argument("give one of --uio, --find and --usb");
    return o;
}

int Run(const Options& options) {
    sim::Computer computer;
    if (!sim::LoadScenario(computer, options.scenario)) {
        std::cerr << "vrx-emu: no scenario \"" << options.scenario << "\"\n";
        return 2;
    }
    sim::Device* device = computer.DeviceAt(options.letter);
    if (!device) {
        std::cerr << "vrx-emu: scenario \"" << options.scenario << "\" has no device at " << options.letter << '\n';
        return 2;
    }
    emu::FaultKnobs knobs = options.knobs;
    knobs.loseSense = knobs.loseSense || computer.LosesSense(options.letter);
    sim::VrxDrive* drive = computer.Vrx(options.letter);
    if (drive && options.powerTestMs) drive->Config().powerTestTime = sim::Millis(*options.powerTestMs);
    emu::Translator translator(*device, knobs);
    emu::TraceLog log(options.log);

    struct sigaction sa {};
    sa.sa_handler = OnSignal;  // no SA_RESTART: a signal ends the wait on the door
    sigaction(SIGUSR1, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    const Clock::time_point start = Clock::now();
    emu::DoorControl control;
    control.stopRequested = [] { return g_stop != 0; };
    control.takePowerCycle = [] {
        if (!g_powerCycle) return false;
        g_powerCycle = 0;
        return true;
    };
    control.now = [start] { return std::chrono::duration_cast<sim::Millis>(Clock::now() - start); };
    auto serving = [&options] {
        if (!options.pidFile.empty()) std::ofstream(options.pidFile) << getpid() << '\n';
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
        emu::ServeUsb(translator, drive, log, usb, control);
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
    emu::ServeRing(ring, translator, drive, log, {options.lunLink}, control);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = Parse(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "vrx-emu: " << e.what() << '\n' << kUsage;
        return 2;
    }
    try {
        return Run(options);
    } catch (const std::exception& e) {
        std::cerr << "vrx-emu: " << e.what() << '\n';
        return 1;
    }
}
