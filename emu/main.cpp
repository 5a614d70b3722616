// vrx-emu: the simulated VRX-K210 served to the Linux kernel's SCSI target through the
// userspace backstore's command ring on /dev/uioN, so that the kernel attaches srN and sgN to
// it. Run as root, after the backstore exists (emu/vrx-lun does both).
//
// Signals: SIGUSR1 power-cycles the drive (unsaved settings lost, the power-on unit attention
// pending again); SIGTERM and SIGINT end it.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "emu/front_door.h"
#include "emu/ring.h"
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
    "usage: vrx-emu (--uio /dev/uioN | --find NAME) [options]\n"
    "  --find NAME            the uio device of the user backstore called NAME\n"
    "  --scenario NAME        a named set-up of the simulated drive (default: one)\n"
    "  --letter X             the device of the scenario at this letter (default: E)\n"
    "  --log FILE             one trace entry per command received, appended\n"
    "  --hang OP[:N[:MS]]     hold the N-th command with operation code OP (hex): answer it\n"
    "                         after MS milliseconds, or never\n"
    "  --check-with-data OP   answer operation code OP with CHECK CONDITION and a full data buffer\n"
    "  --power-test-ms MS     the bus-power test takes this long (default: the drive's 25000)\n"
    "  --lun-link PATH        remove this LUN link when the drive drops off the bus\n"
    "  --pid-file FILE        write the process id there once the ring is served\n";

struct Options {
    std::string uio, find, scenario = "one", log, lunLink, pidFile;
    char letter = 'E';
    emu::FrontDoorKnobs knobs;
    std::optional<long> powerTestMs;
};

std::uint8_t Hex8(const std::string& text) {
    std::size_t used = 0;
    const unsigned long v = std::stoul(text, &used, 16);
    if (used != text.size() || v > 0xFF) throw std::invalid_argument("not an operation code: " + text);
    return static_cast<std::uint8_t>(v);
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
        else if (a == "--scenario") o.scenario = value();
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
            o.knobs.hangOpcode = Hex8(op);
            if (!nth.empty()) o.knobs.hangNth = std::stoi(nth);
            if (!ms.empty()) o.knobs.hangFor = std::chrono::milliseconds(std::stol(ms));
            if (o.knobs.hangNth < 1) throw std::invalid_argument("--hang: N counts from 1");
        } else if (a == "--check-with-data") o.knobs.checkWithDataOpcode = Hex8(value());
        else if (a == "--power-test-ms") o.powerTestMs = std::stol(value());
        else throw std::invalid_argument("unknown argument " + a);
    }
    if (o.uio.empty() == o.find.empty()) throw std::invalid_argument("give --uio or --find");
    return o;
}

std::string ReadLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The uio device whose name is "tcm-user/<hba>/<name>/<config>".
std::string FindUio(const std::string& name) {
    DIR* dir = opendir("/sys/class/uio");
    if (!dir) return {};
    std::string found;
    while (dirent* d = readdir(dir)) {
        if (std::strncmp(d->d_name, "uio", 3) != 0) continue;
        const std::string uioName = ReadLine(std::string("/sys/class/uio/") + d->d_name + "/name");
        std::stringstream parts(uioName);
        std::string kind, hba, dev;
        std::getline(parts, kind, '/');
        std::getline(parts, hba, '/');
        std::getline(parts, dev, '/');
        if (kind == "tcm-user" && dev == name) found = std::string("/dev/") + d->d_name;
    }
    closedir(dir);
    return found;
}

std::size_t MapSize(const std::string& uioPath) {
    const std::string node = uioPath.substr(uioPath.rfind('/') + 1);
    return std::stoull(ReadLine("/sys/class/uio/" + node + "/maps/map0/size"), nullptr, 0);
}

class TraceLog {
public:
    explicit TraceLog(const std::string& path) {
        if (!path.empty()) file_ = std::fopen(path.c_str(), "a");
    }
    ~TraceLog() {
        if (file_) std::fclose(file_);
    }
    bool Failed(const std::string& path) const { return !path.empty() && !file_; }
    void Write(const TraceEntry& entry) {
        if (!file_) return;
        std::fprintf(file_, "%s\n", FormatTraceEntry(entry).c_str());
        std::fflush(file_);
    }

private:
    std::FILE* file_ = nullptr;
};

// Answers one served command into the ring.
void Answer(emu::Ring& ring, const emu::RingCommand& command, const emu::Served& served) {
    emu::RingAnswer answer;
    answer.status = served.status;
    answer.sense = served.sense;
    if (!served.dataIn.empty()) ring.WriteData(command, served.dataIn);
    if (served.entry.direction == DataDirection::In) answer.readLength = static_cast<std::uint32_t>(served.dataIn.size());
    ring.Complete(command, answer);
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
    emu::FrontDoorKnobs knobs = options.knobs;
    knobs.loseSense = knobs.loseSense || computer.LosesSense(options.letter);
    sim::VrxDrive* drive = computer.Vrx(options.letter);
    if (drive && options.powerTestMs) drive->Config().powerTestTime = sim::Millis(*options.powerTestMs);
    emu::FrontDoor door(*device, knobs);

    const std::string uio = options.uio.empty() ? FindUio(options.find) : options.uio;
    if (uio.empty()) {
        std::cerr << "vrx-emu: no user backstore called \"" << options.find << "\" in /sys/class/uio\n";
        return 1;
    }
    const int fd = ::open(uio.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::cerr << "vrx-emu: " << uio << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    const std::size_t size = MapSize(uio);
    void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        std::cerr << "vrx-emu: cannot map " << uio << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    emu::Ring ring(static_cast<std::uint8_t*>(map), size);
    TraceLog log(options.log);
    if (log.Failed(options.log)) {
        std::cerr << "vrx-emu: cannot write " << options.log << '\n';
        return 1;
    }

    struct sigaction sa {};
    sa.sa_handler = OnSignal;  // no SA_RESTART: a signal ends the wait on the ring
    sigaction(SIGUSR1, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    if (!options.pidFile.empty()) std::ofstream(options.pidFile) << getpid() << '\n';
    std::cerr << "vrx-emu: serving " << uio << " (" << size << " bytes, ring of " << ring.Size() << ")\n";

    const Clock::time_point start = Clock::now();
    auto now = [&] { return std::chrono::duration_cast<sim::Millis>(Clock::now() - start); };
    bool gone = false, unlinked = false;
    auto notify = [&] {
        const std::uint32_t one = 1;
        if (::write(fd, &one, sizeof one) != sizeof one && errno != EINTR) return false;
        return true;
    };

    while (!g_stop) {
        if (g_powerCycle) {
            g_powerCycle = 0;
            if (drive) drive->PowerCycle(now());
            std::cerr << "vrx-emu: power cycle\n";
        }
        bool answered = false;
        while (auto command = ring.Next()) {
            if (command->cdb.empty()) {  // an entry kind this side does not know
                emu::RingAnswer unknown;
                unknown.unknownOperation = true;
                ring.Complete(*command, unknown);
                answered = true;
                continue;
            }
            std::vector<std::uint8_t> out(command->DataLength());
            ring.ReadData(*command, out);
            emu::Served served;
            if (gone) {
                // The drive has left: what is still queued for it finds no logical unit.
                served.status = 2;
                served.sense = emu::FixedSense(5, 0x25, 0x00);
                served.entry.device = "emu";
                std::copy_n(command->cdb.begin(), std::min<std::size_t>(12, command->cdb.size()), served.entry.cdb.begin());
                served.entry.kind = TraceEntry::Kind::Failed;
                served.entry.fault = "the drive has left the bus";
            } else {
                served = door.Serve(command->cdb, out, static_cast<std::uint32_t>(out.size()), now());
            }
            if (served.holdForever || served.holdFor) {
                TraceEntry held = served.entry;
                held.kind = TraceEntry::Kind::Failed;
                held.fault = served.holdForever ? "held: never answered" : "held: answered late";
                log.Write(held);
                if (answered) notify();
                answered = false;
                if (served.holdForever) {
                    // A drive that never finishes a command answers nothing after it either.
                    while (!g_stop) ::pause();
                    break;
                }
                const Clock::time_point until = Clock::now() + *served.holdFor;
                while (!g_stop && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            log.Write(served.entry);
            Answer(ring, *command, served);
            answered = true;
            if (!gone && door.Gone(now())) {
                gone = true;
                std::cerr << "vrx-emu: the drive dropped off the bus\n";
            }
        }
        if (answered && !notify()) {
            std::cerr << "vrx-emu: the ring's device went away: " << std::strerror(errno) << '\n';
            break;
        }
        if (gone && !unlinked && !options.lunLink.empty()) {
            // Removing the logical unit waits for its commands to finish, so not on this thread.
            unlinked = true;
            std::thread([link = options.lunLink] { ::unlink(link.c_str()); }).detach();
        }
        std::uint32_t events;
        if (::read(fd, &events, sizeof events) != sizeof events) {
            if (errno == EINTR) continue;
            std::cerr << "vrx-emu: the ring's device went away: " << std::strerror(errno) << '\n';
            break;
        }
    }
    ::munmap(map, size);
    ::close(fd);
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
