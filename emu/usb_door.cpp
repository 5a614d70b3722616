// Three parts: the FunctionFS device (functionfs.h) moves the bytes; the control pipe, on a
// thread of its own, answers the function's events and class requests and hands each reset to
// the bulk loop through the reset handshake; the bulk loop carries out the Bulk-Only device's
// steps for one command after another.
#include "emu/usb_door.h"

#include <endian.h>
#include <linux/usb/ch9.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>

#include "emu/functionfs.h"

namespace vrx::emu {

namespace {

using namespace std::chrono_literals;

void OnKick(int) {}

// How a reset seen on the control pipe reaches the bulk loop, which may be blocked in a
// transfer or holding a command: a count of resets, held by the bulk loop against the one its
// command began under; a condition that a hold waits on; and SIGUSR2, which ends a blocking
// transfer. Both sides call the Bulk-Only device and the drive under `mutex`.
class ResetHandshake {
public:
    // Made on the bulk loop's thread: the one the signal goes to.
    ResetHandshake() : bulkThread_(pthread_self()) {}

    std::mutex mutex;
    std::atomic<bool> stop{false};  // the door ends: no more waiting for the bulk loop

    // The bulk loop: the generation of the command it begins, every reset so far noticed.
    unsigned Begin() {
        const unsigned generation = resets_.load();
        begun_ = generation;
        return generation;
    }
    // True once a reset has dropped the command begun under `generation`.
    bool Dropped(unsigned generation) const { return resets_.load() != generation; }
    // The bulk loop, holding `lock` on `mutex`: waits for a reset, 50 ms at most.
    void Await(std::unique_lock<std::mutex>& lock) { resetSeen_.wait_for(lock, 50ms); }

    // The control pipe: a reset dropped the command in flight. Wakes a hold, and interrupts the
    // bulk loop's transfer until it has begun another command (3 s at most, none once the door
    // ends).
    void Announce() {
        const unsigned target = ++resets_;
        resetSeen_.notify_all();
        for (int i = 0; i < 300 && !stop && begun_.load() < target; ++i) {
            pthread_kill(bulkThread_, SIGUSR2);
            std::this_thread::sleep_for(10ms);
        }
    }

private:
    pthread_t bulkThread_;
    std::condition_variable resetSeen_;
    std::atomic<unsigned> resets_{0};
    std::atomic<unsigned> begun_{0};
};

// The control pipe and the function's events: enumeration, the class requests, and the resets
// (a USB reset arrives as DISABLE, an unplug as UNBIND, the class reset as a request), each
// carried out on the Bulk-Only device and announced to the bulk loop.
class ControlPipe {
public:
    ControlPipe(const FunctionFs& ffs, BulkOnlyDevice& device, ResetHandshake& handshake, const DoorControl& control)
        : ffs_(ffs), device_(device), handshake_(handshake), control_(control) {}

    // Serves until the handshake says stop.
    void Run() {
        usb_functionfs_event events[4];
        while (!handshake_.stop) {
            const ssize_t n = ffs_.ReadEvents(events);
            if (n < 0) {
                if (errno == EINTR || errno == EIDRM) continue;  // a setup cancelled by a new one
                if (handshake_.stop) break;
                std::cerr << "vrx-emu: ep0: " << std::strerror(errno) << '\n';
                std::this_thread::sleep_for(100ms);
                continue;
            }
            for (ssize_t i = 0; i < n; ++i) Event(events[i]);
        }
        ended_ = true;
    }
    bool Ended() const { return ended_; }

private:
    void Event(const usb_functionfs_event& e) {
        switch (e.type) {
            case FUNCTIONFS_BIND: std::cerr << "vrx-emu: bound to the device controller\n"; break;
            // Unplugged: FunctionFS drops a DISABLE still queued when UNBIND follows it.
            case FUNCTIONFS_UNBIND: Reset("unbound from the device controller"); break;
            case FUNCTIONFS_ENABLE: std::cerr << "vrx-emu: enabled\n"; break;
            case FUNCTIONFS_DISABLE: Reset("disabled (a USB reset, or unplugged)"); break;
            case FUNCTIONFS_SETUP: Setup(e.u.setup); break;
            default: break;
        }
    }

    void Reset(const char* what) {
        std::cerr << "vrx-emu: " << what << '\n';
        {
            std::lock_guard lock(handshake_.mutex);
            device_.Reset(control_.now());
        }
        handshake_.Announce();
    }

    void Setup(const usb_ctrlrequest& r) {
        const SetupPacket s{r.bRequestType, r.bRequest, le16toh(r.wValue), le16toh(r.wIndex), le16toh(r.wLength)};
        ControlAnswer answer;
        {
            std::lock_guard lock(handshake_.mutex);
            answer = device_.Control(s, control_.now());
        }
        const bool toHost = (s.requestType & USB_DIR_IN) != 0;
        const int failed = answer.stall ? ffs_.StallControl(toHost)
                           : toHost     ? ffs_.AnswerControl(answer.dataIn)
                                        : ffs_.AcceptControl(s.length);
        // The host sees a failed stage as a time-out and recovers; the log says why.
        if (failed && !handshake_.stop) {
            char request[8];
            std::snprintf(request, sizeof request, "%02X/%02X", s.requestType, s.request);
            std::cerr << "vrx-emu: ep0: request " << request << (answer.stall ? ", stalled" : "") << ": "
                      << (failed == EIDRM ? "given up by the host" : std::strerror(failed)) << '\n';
        }
        // The device has reset whether or not the host took the status stage.
        if (answer.reset) {
            std::cerr << "vrx-emu: Bulk-Only Mass Storage Reset\n";
            handshake_.Announce();
        }
    }

    const FunctionFs& ffs_;
    BulkOnlyDevice& device_;
    ResetHandshake& handshake_;
    const DoorControl& control_;
    std::atomic<bool> ended_{false};
};

// The bulk pipes: a CBW read from bulk-out, and the Bulk-Only device's steps for it carried out,
// until the door is asked to stop. A command that a reset dropped is left wherever it stands.
class BulkLoop {
public:
    BulkLoop(const FunctionFs& ffs, BulkOnlyDevice& device, ResetHandshake& handshake, DriveModel& model,
             const UsbDoorOptions& options, const DoorControl& control)
        : ffs_(ffs), device_(device), handshake_(handshake), model_(model), options_(options), control_(control) {}

    void Run() {
        std::vector<std::uint8_t> packet(512);
        bool gone = false;
        while (!control_.stopRequested()) {
            {
                std::lock_guard lock(handshake_.mutex);
                control_.between();
            }
            const unsigned generation = handshake_.Begin();
            const ssize_t n = ffs_.Receive(packet);
            if (n < 0) {
                if (errno == EINTR || errno == ESHUTDOWN || errno == ECONNRESET) continue;
                throw std::system_error(errno, std::generic_category(), ffs_.Folder() + "/ep2");
            }
            if (!gone && model_.Commands().Gone(control_.now())) {
                gone = true;
                Unplug();
            }
            if (gone) continue;  // nobody answers
            std::vector<BusStep> steps;
            {
                std::lock_guard lock(handshake_.mutex);
                if (Dropped(generation)) continue;
                steps = device_.CommandBlock(std::span(packet.data(), static_cast<std::size_t>(n)), control_.now());
            }
            Carry(generation, steps);
        }
    }

private:
    bool Dropped(unsigned generation) const { return handshake_.Dropped(generation) || control_.stopRequested(); }

    void Carry(unsigned generation, const std::vector<BusStep>& steps) {
        for (const BusStep& step : steps) {
            if (Dropped(generation)) return;
            switch (step.kind) {
                case BusStep::Kind::Log: model_.Log().Write(step.entry); break;
                case BusStep::Kind::SendData:
                case BusStep::Kind::SendStatus:
                    if (!Send(generation, step.bytes)) return;
                    break;
                case BusStep::Kind::StallIn: Stall(generation, true); break;
                case BusStep::Kind::StallOut: Stall(generation, false); break;
                case BusStep::Kind::Hold: Hold(generation, step.holdFor); break;
                case BusStep::Kind::ReceiveData: {
                    std::vector<std::uint8_t> data;
                    if (!Receive(generation, step.length, step.keep, data)) return;
                    std::vector<BusStep> rest;
                    {
                        std::lock_guard lock(handshake_.mutex);
                        if (Dropped(generation)) return;
                        rest = device_.DataReceived(data, control_.now());
                    }
                    Carry(generation, rest);
                    return;
                }
            }
        }
    }

    // A transfer on an endpoint, again after a signal that dropped nothing; false when the
    // command was dropped or the transfer failed.
    template <typename Io>
    bool Transfer(unsigned generation, Io io, const char* what) {
        for (;;) {
            if (Dropped(generation)) return false;
            const ssize_t n = io();
            if (n >= 0) return true;
            if (errno == EINTR) continue;
            if (errno != ESHUTDOWN && errno != ECONNRESET && errno != ENODEV)
                std::cerr << "vrx-emu: " << what << ": " << std::strerror(errno) << '\n';
            return false;
        }
    }

    bool Send(unsigned generation, std::span<const std::uint8_t> bytes) {
        std::size_t done = 0;
        do {
            ssize_t written = 0;
            if (!Transfer(generation, [&] { return written = ffs_.Send(bytes.subspan(done)); }, "bulk-in")) return false;
            done += static_cast<std::size_t>(written);
        } while (done < bytes.size());
        return true;
    }

    // The controller refuses a halt while the data just written still sits in its queue.
    void Stall(unsigned generation, bool in) {
        int error = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (Dropped(generation)) return;
            error = ffs_.Halt(in);
            if (error == 0) return;
            if (error != EAGAIN && error != EINTR) break;
            std::this_thread::sleep_for(1ms);
        }
        std::cerr << "vrx-emu: cannot stall bulk-" << (in ? "in" : "out") << ": " << std::strerror(error) << '\n';
    }

    bool Receive(unsigned generation, std::uint32_t length, std::uint32_t keep, std::vector<std::uint8_t>& kept) {
        std::vector<std::uint8_t> chunk(std::min<std::uint32_t>(length, 64 * 1024));
        std::uint32_t done = 0;
        while (done < length) {
            ssize_t got = 0;
            const std::size_t want = std::min<std::size_t>(chunk.size(), length - done);
            if (!Transfer(generation, [&] { return got = ffs_.Receive(std::span(chunk).first(want)); }, "bulk-out"))
                return false;
            if (got == 0) break;  // a zero-length packet ends the host's data
            const std::size_t take = done < keep ? std::min<std::size_t>(got, keep - done) : 0;
            kept.insert(kept.end(), chunk.begin(), chunk.begin() + take);
            done += static_cast<std::uint32_t>(got);
            if (static_cast<std::size_t>(got) < want) break;  // a short packet ends it too
        }
        return true;
    }

    void Hold(unsigned generation, const std::optional<sim::Millis>& holdFor) {
        const auto until = std::chrono::steady_clock::now() + holdFor.value_or(sim::Millis(0));
        std::unique_lock lock(handshake_.mutex);
        while (!Dropped(generation) && (!holdFor || std::chrono::steady_clock::now() < until)) handshake_.Await(lock);
    }

    // The drive has dropped off the bus: the device is unplugged from its controller.
    void Unplug() {
        std::cerr << "vrx-emu: the drive dropped off the bus\n";
        if (options_.udcFile.empty()) return;
        // Unplugging waits for the function to let go, so not on this thread.
        std::thread([udc = options_.udcFile] {
            try {
                WriteFile(udc, "\n");
            } catch (const std::system_error& e) {
                std::cerr << "vrx-emu: the device stays plugged in: " << e.what() << '\n';
            }
        }).detach();
    }

    const FunctionFs& ffs_;
    BulkOnlyDevice& device_;
    ResetHandshake& handshake_;
    DriveModel& model_;
    const UsbDoorOptions& options_;
    const DoorControl& control_;
};

}  // namespace

void ServeUsb(DriveModel& model, const UsbDoorOptions& options, const DoorControl& control) {
    const FunctionFs ffs(options.functionFs, options.subclass);
    CurrentDrive drive(model);
    BulkOnlyDevice device(drive, options.subclass);
    ResetHandshake handshake;
    ControlPipe controlPipe(ffs, device, handshake, control);

    struct sigaction kick {};
    kick.sa_handler = OnKick;  // no SA_RESTART: the signal ends a blocking transfer
    if (sigaction(SIGUSR2, &kick, nullptr) != 0) throw std::system_error(errno, std::generic_category(), "SIGUSR2");
    // Only the bulk loop's thread takes the process's signals (stop, power cycle, a new drive).
    sigset_t process, old;
    sigemptyset(&process);
    for (int s : {SIGTERM, SIGINT, SIGUSR1, SIGHUP}) sigaddset(&process, s);
    pthread_sigmask(SIG_BLOCK, &process, &old);
    std::thread controlThread([&controlPipe] { controlPipe.Run(); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    // However the bulk loop ends, the control pipe's thread ends with it.
    struct EndControl {
        ResetHandshake& handshake;
        const ControlPipe& pipe;
        std::thread& thread;
        ~EndControl() {
            handshake.stop = true;
            while (!pipe.Ended()) {
                pthread_kill(thread.native_handle(), SIGUSR2);
                std::this_thread::sleep_for(10ms);
            }
            thread.join();
        }
    } end{handshake, controlPipe, controlThread};

    if (options.ready) options.ready();
    BulkLoop(ffs, device, handshake, model, options, control).Run();
}

}  // namespace vrx::emu
