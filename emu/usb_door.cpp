#include "emu/usb_door.h"

#include <endian.h>
#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>

namespace vrx::emu {

namespace {

std::system_error Failure(const std::string& what) { return {errno, std::generic_category(), what}; }

// An open file, closed with the object.
class File {
public:
    File(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC)) {
        if (fd_ < 0) throw Failure(path);
    }
    ~File() { ::close(fd_); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

void PutLe16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutLe16(out, static_cast<std::uint16_t>(v));
    PutLe16(out, static_cast<std::uint16_t>(v >> 16));
}

// One interface of class 08 (mass storage), Bulk-Only (protocol 50h), with a bulk-in endpoint
// (ep1) and a bulk-out one (ep2), at full and at high speed.
std::vector<std::uint8_t> Descriptors(UsbSubclass subclass) {
    std::vector<std::uint8_t> speed;
    auto set = [&](std::uint16_t maxPacket) {
        speed.insert(speed.end(), {USB_DT_INTERFACE_SIZE, USB_DT_INTERFACE, 0, 0, 2, USB_CLASS_MASS_STORAGE,
                                   static_cast<std::uint8_t>(subclass), 0x50, 0});
        for (std::uint8_t address : {std::uint8_t{USB_DIR_IN | 1}, std::uint8_t{USB_DIR_OUT | 2}}) {
            speed.insert(speed.end(), {USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, address, USB_ENDPOINT_XFER_BULK});
            PutLe16(speed, maxPacket);
            speed.push_back(0);
        }
    };
    set(64);
    set(512);
    std::vector<std::uint8_t> out;
    PutLe32(out, FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
    PutLe32(out, static_cast<std::uint32_t>(12 + 8 + speed.size()));
    PutLe32(out, FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC);
    PutLe32(out, 3);  // descriptors at full speed
    PutLe32(out, 3);  // and at high speed
    out.insert(out.end(), speed.begin(), speed.end());
    return out;
}

std::vector<std::uint8_t> NoStrings() {
    std::vector<std::uint8_t> out;
    PutLe32(out, FUNCTIONFS_STRINGS_MAGIC);
    PutLe32(out, 16);
    PutLe32(out, 0);
    PutLe32(out, 0);
    return out;
}

void WriteWhole(int fd, const std::vector<std::uint8_t>& bytes, const std::string& what) {
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) throw Failure(what);
}

void OnKick(int) {}

// What the two threads share: the Bulk-Only device, and the count of resets that tells the
// bulk thread that the command it works on was dropped.
struct Shared {
    Shared(CommandServer& drive, UsbSubclass subclass) : device(drive, subclass) {}
    std::mutex mutex;
    std::condition_variable resetSeen;
    BulkOnlyDevice device;
    std::atomic<unsigned> resets{0};
    std::atomic<unsigned> acknowledged{0};  // the resets the bulk thread has noticed
    std::atomic<bool> stop{false};
};

class UsbDevice {
public:
    UsbDevice(DriveModel& model, const UsbDoorOptions& options, const DoorControl& control)
        : model_(model),
          current_(model),
          options_(options),
          control_(control),
          ep0_(options.functionFs + "/ep0", O_RDWR),
          shared_(current_, options.subclass) {
        WriteWhole(ep0_.Get(), Descriptors(options.subclass), options.functionFs + "/ep0: descriptors");
        WriteWhole(ep0_.Get(), NoStrings(), options.functionFs + "/ep0: strings");
        in_.emplace(options.functionFs + "/ep1", O_RDWR);
        out_.emplace(options.functionFs + "/ep2", O_RDWR);
    }

    void Serve() {
        struct sigaction kick {};
        kick.sa_handler = OnKick;  // no SA_RESTART: the signal ends a blocking transfer
        sigaction(SIGUSR2, &kick, nullptr);
        bulkThread_ = pthread_self();
        // Only the bulk thread takes the process's signals (stop, power cycle, a new drive).
        sigset_t process, old;
        sigemptyset(&process);
        for (int s : {SIGTERM, SIGINT, SIGUSR1, SIGHUP}) sigaddset(&process, s);
        pthread_sigmask(SIG_BLOCK, &process, &old);
        std::thread control([this] { ControlLoop(); });
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        // However the bulk loop ends, the control thread ends with it.
        struct EndControl {
            UsbDevice& self;
            std::thread& thread;
            ~EndControl() { self.EndControlThread(thread); }
        } end{*this, control};
        if (options_.ready) options_.ready();
        BulkLoop();
    }

private:
    sim::Millis Now() const { return control_.now(); }

    void EndControlThread(std::thread& thread) {
        shared_.stop = true;
        while (!controlEnded_) {
            pthread_kill(thread.native_handle(), SIGUSR2);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        thread.join();
    }

    // --- the control pipe and the function's events ---------------------------------------
    void ControlLoop() {
        usb_functionfs_event events[4];
        while (!shared_.stop) {
            const ssize_t n = ::read(ep0_.Get(), events, sizeof events);
            if (n < 0) {
                if (errno == EINTR || errno == EIDRM) continue;  // a setup cancelled by a new one
                if (shared_.stop) break;
                std::cerr << "vrx-emu: ep0: " << std::strerror(errno) << '\n';
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof events[0]); ++i) Event(events[i]);
        }
        controlEnded_ = true;
    }

    void Event(const usb_functionfs_event& e) {
        switch (e.type) {
            case FUNCTIONFS_BIND: std::cerr << "vrx-emu: bound to the device controller\n"; break;
            case FUNCTIONFS_UNBIND:
                // Unplugged: FunctionFS drops a DISABLE still queued when UNBIND follows it.
                std::cerr << "vrx-emu: unbound from the device controller\n";
                {
                    std::lock_guard lock(shared_.mutex);
                    shared_.device.Reset(Now());
                }
                AfterReset();
                break;
            case FUNCTIONFS_ENABLE: std::cerr << "vrx-emu: enabled\n"; break;
            case FUNCTIONFS_DISABLE:
                std::cerr << "vrx-emu: disabled (a USB reset, or unplugged)\n";
                {
                    std::lock_guard lock(shared_.mutex);
                    shared_.device.Reset(Now());
                }
                AfterReset();
                break;
            case FUNCTIONFS_SETUP: Setup(e.u.setup); break;
            default: break;
        }
    }

    void Setup(const usb_ctrlrequest& r) {
        SetupPacket s{r.bRequestType, r.bRequest, le16toh(r.wValue), le16toh(r.wIndex), le16toh(r.wLength)};
        ControlAnswer answer;
        {
            std::lock_guard lock(shared_.mutex);
            answer = shared_.device.Control(s, Now());
        }
        const bool toHost = (s.requestType & USB_DIR_IN) != 0;
        std::uint8_t scratch[256];
        // FunctionFS stalls the control pipe on a transfer against the request's direction.
        if (answer.stall) {
            if (toHost)
                (void)!::read(ep0_.Get(), scratch, 0);
            else
                (void)!::write(ep0_.Get(), scratch, 0);
        } else if (toHost) {
            (void)!::write(ep0_.Get(), answer.dataIn.data(), answer.dataIn.size());
        } else {
            (void)!::read(ep0_.Get(), scratch, std::min<std::size_t>(s.length, sizeof scratch));
        }
        if (answer.reset) {
            std::cerr << "vrx-emu: Bulk-Only Mass Storage Reset\n";
            AfterReset();
        }
    }

    // Tells the bulk thread that its command is gone: wakes a hold, and interrupts a transfer
    // until it has noticed.
    void AfterReset() {
        const unsigned target = ++shared_.resets;
        shared_.resetSeen.notify_all();
        for (int i = 0; i < 300 && !shared_.stop && shared_.acknowledged.load() < target; ++i) {
            pthread_kill(bulkThread_, SIGUSR2);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // --- the bulk pipes --------------------------------------------------------------------
    bool Dropped(unsigned generation) const { return shared_.resets.load() != generation || control_.stopRequested(); }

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

    bool Send(unsigned generation, const std::vector<std::uint8_t>& bytes) {
        std::size_t done = 0;
        do {
            ssize_t written = 0;
            if (!Transfer(generation, [&] { return written = ::write(in_->Get(), bytes.data() + done, bytes.size() - done); },
                          "bulk-in"))
                return false;
            done += static_cast<std::size_t>(written);
        } while (done < bytes.size());
        return true;
    }

    // Halting an endpoint is a transfer against its direction; FunctionFS answers EBADMSG. The
    // controller refuses (EAGAIN) while the data just written still sits in its queue.
    void Stall(unsigned generation, bool in) {
        std::uint8_t none = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (Dropped(generation)) return;
            const ssize_t n = in ? ::read(in_->Get(), &none, 0) : ::write(out_->Get(), &none, 0);
            if (n >= 0 || errno == EBADMSG || errno == ESHUTDOWN) return;
            if (errno != EAGAIN && errno != EINTR) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::cerr << "vrx-emu: cannot stall bulk-" << (in ? "in" : "out") << ": " << std::strerror(errno) << '\n';
    }

    bool Receive(unsigned generation, std::uint32_t length, std::uint32_t keep, std::vector<std::uint8_t>& kept) {
        std::vector<std::uint8_t> chunk(std::min<std::uint32_t>(length, 64 * 1024));
        std::uint32_t done = 0;
        while (done < length) {
            ssize_t got = 0;
            const std::size_t want = std::min<std::size_t>(chunk.size(), length - done);
            if (!Transfer(generation, [&] { return got = ::read(out_->Get(), chunk.data(), want); }, "bulk-out"))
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
        std::unique_lock lock(shared_.mutex);
        while (!Dropped(generation) && (!holdFor || std::chrono::steady_clock::now() < until))
            shared_.resetSeen.wait_for(lock, std::chrono::milliseconds(50));
    }

    void Run(unsigned generation, const std::vector<BusStep>& steps) {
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
                        std::lock_guard lock(shared_.mutex);
                        if (Dropped(generation)) return;
                        rest = shared_.device.DataReceived(data, Now());
                    }
                    Run(generation, rest);
                    return;
                }
            }
        }
    }

    void BulkLoop() {
        std::vector<std::uint8_t> packet(512);
        bool gone = false;
        while (!control_.stopRequested()) {
            {
                std::lock_guard lock(shared_.mutex);
                control_.between();
            }
            const unsigned generation = shared_.resets.load();
            shared_.acknowledged = generation;
            const ssize_t n = ::read(out_->Get(), packet.data(), packet.size());
            if (n < 0) {
                if (errno == EINTR || errno == ESHUTDOWN || errno == ECONNRESET) continue;
                throw Failure(options_.functionFs + "/ep2");
            }
            if (!gone && model_.Commands().Gone(Now())) {
                gone = true;
                std::cerr << "vrx-emu: the drive dropped off the bus\n";
                if (!options_.udcFile.empty()) {
                    // Unplugging waits for the function to let go, so not on this thread.
                    std::thread([udc = options_.udcFile] {
                        if (FILE* f = std::fopen(udc.c_str(), "w")) {
                            std::fputs("\n", f);
                            std::fclose(f);
                        }
                    }).detach();
                }
            }
            if (gone) continue;  // nobody answers
            std::vector<BusStep> steps;
            {
                std::lock_guard lock(shared_.mutex);
                if (Dropped(generation)) continue;
                steps = shared_.device.CommandBlock(std::span(packet.data(), static_cast<std::size_t>(n)), Now());
            }
            Run(generation, steps);
        }
    }

    DriveModel& model_;
    CurrentDrive current_;
    const UsbDoorOptions& options_;
    const DoorControl& control_;
    File ep0_;
    std::optional<File> in_, out_;
    Shared shared_;
    pthread_t bulkThread_{};
    std::atomic<bool> controlEnded_{false};
};

}  // namespace

void ServeUsb(DriveModel& model, const UsbDoorOptions& options, const DoorControl& control) {
    UsbDevice device(model, options, control);
    device.Serve();
}

}  // namespace vrx::emu
