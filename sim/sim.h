// The simulated computer: drive letters C to Z with whatever devices a test attaches, among
// them the VRX-K210 behind its USB bridge, reached through the command layer's storage
// seam exactly as the real devices are.
//
// It checks every request it receives (the pass-through block and its data buffer) and
// keeps a trace of every command. A malformed request is not carried out: the call fails,
// the trace entry says why, and Violations() lists it.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command/commands.h"
#include "command/storage.h"
#include "command/trace.h"

namespace vrx::sim {

using Millis = std::chrono::milliseconds;

using Sense = SenseCode;

// What a device made of one command.
struct Outcome {
    std::uint8_t status = 0;        // SCSI status: 0 good, 2 check condition
    Sense sense;
    std::uint32_t transferred = 0;  // bytes moved in the data phase
    bool held = false;              // never answered: the request's time-out ends it

    static Outcome Good(std::uint32_t transferred = 0) { return {0, {}, transferred}; }
    static Outcome Check(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
        return {2, {key, asc, ascq}, 0};
    }
    static Outcome Held() { return {0, {}, 0, true}; }
};

// One command as the device sees it.
struct Command {
    Cdb cdb{};
    DataDirection direction = DataDirection::None;
    std::uint8_t* data = nullptr;   // `length` bytes
    std::uint32_t length = 0;
    Millis now{0};
};

class Device {
public:
    virtual ~Device() = default;
    virtual Outcome Execute(const Command& command) = 0;
    // False once the device has dropped off the bus: it neither opens nor answers.
    virtual bool OnBus(Millis /*now*/) const { return true; }
    // A handle on the device was closed.
    virtual void Closed(Millis /*now*/) {}
    // The bridge in front of the device reset it (a USB reset, or the mass-storage class
    // reset): the device forgets the command it was working on and reports the reset next.
    virtual void Reset(Millis /*now*/) {}
};

// Standard INQUIRY text of a device: 8 + 16 + 4 characters and the vendor-specific area.
struct InquiryText {
    std::uint8_t deviceType = 0x05;  // 5 = CD/DVD, 0 = disk
    std::string vendor, product, revision, vendorSpecific;
};

// The device's standard INQUIRY answer (96 bytes, cut to the length asked for).
Outcome Inquiry(const Command& command, const InquiryText& text);

// A device that is not the VRX-K210: a disk, or an optical drive behind another bridge.
// It answers INQUIRY and TEST UNIT READY; READ BUFFER 0xF1 only when it has an identity.
class OtherDevice final : public Device {
public:
    OtherDevice(InquiryText inquiry, std::string identity);
    Outcome Execute(const Command& command) override;

private:
    InquiryText inquiry_;
    std::string identity_;
};

// The drive's settings as the drive keeps them.
struct DriveSettingsState {
    std::uint8_t quietCode = 2;  // code A: 0 off, 1 performance, 2 quiet, 3 persistent quiet
    std::uint8_t exactRipOn = 0;
    std::uint8_t exactRipLevel = 0;   // 0xFE Perfect, 0x08 Master
    std::uint8_t exactRipLevel2 = 0;  // 0x01 Perfect, 0x40 Master
    bool realTime = false;
    bool operator==(const DriveSettingsState&) const = default;
};

// What the drive's data-in answers carry, for tests of odd answers.
enum class AnswerFault : std::uint8_t {
    None,
    Short,     // only the first 4 bytes of what it has
    Empty,     // status GOOD and no byte at all
    Exact,     // just the bytes the host's reader of that answer decodes, no more
    Garbage,   // the whole length asked for, a fixed pattern of meaningless bytes
    AllOnes,   // the whole length asked for, every byte 0xFF
};

struct VrxConfig {
    std::string bridge = "QRB 3306KM27";  // identity field; shorter texts are blank-padded
    std::uint32_t identityAnswer = 48;     // bytes of its 48-byte identity block the bridge sends
    bool realTimeSupport = true;          // FeatureState byte 29
    bool discLoaded = true;               // a disc in the closed tray at power-on
    Millis spinUp{2000};                  // a newly loaded disc reports 2/04/01 this long
    double errorRate = 0.0;               // read errors per audio sector
    std::uint32_t powerTestValue = 4800;  // result of the bus-power test
    bool dropsOffInPowerTest = false;     // the port cannot power it: gone during the test
    Millis powerTestTime{25000};
    Millis dropOffAfter{3000};
    InquiryText inquiry{0x05, "TALVOREN", "BD-RE VRX-K210", "1.06", "K210-0001   "};

    // Faults, for the programs' failure handling. Unplugging is for good: the drive then
    // neither opens nor answers (0 = never).
    int unplugAfterCloses = 0;        // once this many handles on it have been closed
    int unplugAfterCounterReads = 0;  // once it has answered this many error-counter reads
    bool attentionForever = false;    // unit attention 6/28/00 on every command but INQUIRY
    bool neverReady = false;          // a disc in the closed tray reports 2/04/01 for ever
    // Applies to every data-in answer except the bridge's identity block (the bridge answers
    // that itself, so the drive is still found).
    AnswerFault answers = AnswerFault::None;
    // A command the drive never completes: the `nth` with this operation code (and, for READ
    // and WRITE BUFFER, this buffer). The request ends when its time-out has run out, and the
    // bridge's reset then makes the drive report 6/29/00 on the next command.
    struct Hold {
        std::uint8_t opcode = 0;
        std::optional<std::uint8_t> bufferId;
        int nth = 1;
    };
    std::optional<Hold> hold;
    // Its user puts the disc back and closes the tray this long after every eject (for runs of
    // the programs where nobody is at the tray).
    std::optional<Millis> reloadAfterEject;
};

// The VRX-K210 behind its USB bridge.
class VrxDrive final : public Device {
public:
    explicit VrxDrive(VrxConfig config);

    Outcome Execute(const Command& command) override;
    bool OnBus(Millis now) const override;
    void Closed(Millis now) override;

    // What a person does with the drive.
    void InsertDisc(Millis now);  // puts a disc in and closes the tray
    void RemoveDisc();            // opens the tray and takes the disc out
    void PowerCycle(Millis now);  // unsaved settings are lost; eject at power-on is honoured
    // A reset by its bridge: settings stay, the next command but INQUIRY reports 6/29/00.
    void Reset(Millis now) override;
    void ReadAudio(std::uint32_t sectors);  // a ripping program reads audio sectors
    void SetCurrent(const DriveSettingsState& settings) { current_ = settings; }  // as left by earlier use

    // What the drive holds now.
    const DriveSettingsState& Current() const { return current_; }
    const DriveSettingsState& Saved() const { return saved_; }
    bool EjectAtPowerOn() const { return ejectAtPowerOn_; }
    bool TrayOpen() const { return trayOpen_; }
    bool DiscInTray() const { return discInTray_; }
    bool Stopped() const { return stopped_; }
    std::uint32_t ErrorCount() const { return errors_; }
    std::uint32_t SectorCount() const { return sectors_; }
    std::uint32_t LastSectorTime() const { return lastFrame_; }
    bool PowerTestRunning() const { return powerTestStart_.has_value(); }
    int ForcedEjects() const { return forcedEjects_; }
    // The selection of the last alternate quiet-drive command (the drive keeps it apart).
    QuietMode AlternateQuiet() const { return alternate_; }
    VrxConfig& Config() { return config_; }

    // Raw FeatureState bytes to report instead of the model's, for odd-answer tests.
    std::map<int, std::uint8_t> featureOverrides;

private:
    Outcome Answer(const Command& c);
    Outcome WithAnswerFault(const Command& c);
    Outcome ReadBuffer(const Command& c);
    Outcome WriteBuffer(const Command& c);
    Outcome QuietDrive(const Command& c);
    Outcome StartStop(const Command& c, Millis now);
    Outcome ReadDiscInformation(const Command& c, Millis now);
    Outcome WriteSettingsPage(const Command& c);
    Outcome NotReadyOrNoDisc(Millis now) const;
    void FillFeatureState(std::uint8_t* state) const;

    VrxConfig config_;
    DriveSettingsState current_, saved_;
    bool ejectAtPowerOn_ = false;
    bool trayOpen_ = false;
    bool discInTray_ = false;
    bool stopped_ = false;
    Millis readyAt_{0};
    bool pendingPowerOn_ = true;
    bool pendingMediumChanged_ = false;
    QuietMode alternate_ = QuietMode::Off;
    bool alternateJustSent_ = false;  // the last command carried out was an alternate quiet-drive one
    std::uint32_t errors_ = 0, sectors_ = 0, lastFrame_ = 0;
    double errorCarry_ = 0.0;
    std::optional<Millis> powerTestStart_;
    int forcedEjects_ = 0;
    int closes_ = 0, counterReads_ = 0, holdMatches_ = 0;
    std::optional<Millis> ejectedAt_;
};

// The drive's two code tables of the quiet-drive selection, indexed by QuietMode (Off,
// Performance, Quiet, PersistentQuiet): code A of the quiet-drive command (mode byte 0x80 + code,
// 0x40 more when saved; FeatureState byte 2) and code B of the alternate one (0x80 + code, never
// saved). The drive's own, written down apart from the product's tables.
inline constexpr std::uint8_t kQuietCodeA[4] = {0, 1, 2, 3};
inline constexpr std::uint8_t kQuietCodeB[4] = {3, 0, 1, 2};

// The time-out, in seconds, that every request must carry: 360 unless the computer is told
// otherwise (discctl --timeout), or per operation code (discpop sends its own).
struct TimeoutRule {
    std::uint32_t seconds = 360;
    std::map<std::uint8_t, std::uint32_t> byOpcode;
    std::uint32_t For(std::uint8_t opcode) const {
        auto it = byOpcode.find(opcode);
        return it == byOpcode.end() ? seconds : it->second;
    }
};

// Every request the simulated computer receives is traced in the command layer's form.
using vrx::FormatTraceEntry;
using vrx::HexBytes;
using vrx::TraceEntry;

class Computer final : public StorageSystem {
public:
    Computer();
    ~Computer() override;
    Computer(const Computer&) = delete;
    Computer& operator=(const Computer&) = delete;

    // The time-out that requests must carry from now on: for every command, or for one
    // operation code.
    void ExpectTimeout(std::chrono::seconds timeout) { timeouts_.seconds = static_cast<std::uint32_t>(timeout.count()); }
    void ExpectTimeout(std::uint8_t opcode, std::chrono::seconds timeout) {
        timeouts_.byOpcode[opcode] = static_cast<std::uint32_t>(timeout.count());
    }

    VrxDrive& AttachVrx(char letter, VrxConfig config = {});
    void AttachDevice(char letter, std::unique_ptr<Device> device);
    void AttachDisk(char letter);
    void AttachOtherOptical(char letter, std::string identity = "XLB 2209 USB3");
    void AttachUnopenable(char letter);  // present, but opening it is refused
    void Detach(char letter);
    VrxDrive* Vrx(char letter);
    // The device at a letter (any kind), or null.
    Device* DeviceAt(char letter);
    // Faults of the system's side for the device at a letter: every request to it fails, as
    // when DeviceIoControl returns FALSE; or its CHECK CONDITION answers arrive with an
    // all-zero sense area, as from a bridge that does not fetch the sense data.
    void RefuseRequests(char letter);
    void LoseSense(char letter);
    // A request that its device never answers ends when its time-out has run out (the
    // simulated clock moves on by it): the system reports it as not carried out, timed out; for
    // a letter given here it hands it back as carried out instead, status 0 and nothing moved,
    // as Wine does with a USB drive.
    void HideTimeouts(char letter);
    // ... or as failed for no reason given, as Windows does after it reset a USB device on a
    // command that never ended (ERROR_IO_DEVICE).
    void FailTimeoutsUnnamed(char letter);
    // ... or as carried out, status 0, with the whole length moved (of zeros, or whatever the
    // buffer held), as Wine does behind the kernel's SCSI target, whose sg node reports no residue
    // for a command it aborted.
    void HideTimeoutsWhole(char letter);
    bool LosesSense(char letter) const;
    // A device at another kind of path ("/dev/sg1"); `openable` false refuses this user.
    void AttachAt(const std::string& path, std::unique_ptr<Device> device, bool openable = true);

    // The simulated clock: advanced by Pause and Advance; with real time on it also
    // follows the wall clock (for programs that wait on timers).
    Millis Now() const;
    void Advance(Millis duration);
    void UseRealTime(bool on);

    const std::vector<TraceEntry>& Trace() const { return trace_; }
    // Whether entries are kept in memory (on by default; a file trace is written either way).
    void KeepTrace(bool on) { keepTrace_ = on; }
    void ClearTrace() { trace_.clear(); }
    // Commands only (no media-notification or failed entries).
    std::vector<TraceEntry> Commands() const;
    const std::vector<std::string>& Violations() const { return violations_; }
    // Hands the violations over (a test that provoked them on purpose) and forgets them.
    std::vector<std::string> TakeViolations() { return std::exchange(violations_, {}); }
    // Appends every further trace entry to the file, one line each. False if it cannot open.
    bool TraceToFile(const std::string& path);

    int OpenHandles() const { return static_cast<int>(handles_.size()); }
    bool MediaNotificationOff(char letter) const;

    // The storage seam.
    NativeHandle Open(const std::string& path, DeviceAccess access) override;
    bool Control(NativeHandle handle, std::uint32_t code, void* in, std::uint32_t inSize,
                 void* out, std::uint32_t outSize) override;
    void Close(NativeHandle handle) override;
    void Pause(Millis duration) override { Advance(duration); }
    Millis SteadyTime() const override { return Now(); }
    OpenFailure LastOpenFailure() const override { return lastOpenFailure_; }
    RequestFailure LastRequestFailure() const override { return lastRequestFailure_; }

private:
    struct Slot {
        std::unique_ptr<Device> device;
        bool openable = true;
        bool refuses = false;     // RefuseRequests
        bool losesSense = false;  // LoseSense
        // How the system hands back a request its device never answers.
        enum class Held : std::uint8_t { TimedOut, CarriedOutEmpty, CarriedOutWhole, FailedUnnamed };
        Held held = Held::TimedOut;  // HideTimeouts, HideTimeoutsWhole, FailTimeoutsUnnamed
    };
    struct OpenHandle {
        std::string path;
        char letter;
        DeviceAccess access;
        bool notificationOff = false;
    };
    TraceEntry EntryFor(const OpenHandle& handle) const;

    bool PassThrough(const OpenHandle& handle, void* in, std::uint32_t inSize, void* out,
                     std::uint32_t outSize);
    bool MediaControl(OpenHandle& handle, void* in, std::uint32_t inSize);
    Slot* Answering(const OpenHandle& handle, TraceEntry& entry);
    bool Reject(TraceEntry entry, std::string fault, bool violation, RequestFailure why = RequestFailure::Other);
    void Record(TraceEntry entry);

    std::map<std::string, Slot> slots_;  // by device path
    std::map<NativeHandle, OpenHandle> handles_;
    NativeHandle nextHandle_ = 0x100;
    OpenFailure lastOpenFailure_ = OpenFailure::None;
    RequestFailure lastRequestFailure_ = RequestFailure::None;
    TimeoutRule timeouts_;
    Millis virtual_{0};
    bool realTime_ = false;
    bool keepTrace_ = true;
    std::chrono::steady_clock::time_point realStart_;
    std::vector<TraceEntry> trace_;
    std::vector<std::string> violations_;
    std::FILE* traceFile_ = nullptr;
};

// Checks a pass-through block against what the product must send; "" when it is sound.
std::string CheckRequest(const void* in, std::uint32_t inSize, const void* out,
                         std::uint32_t outSize, const TimeoutRule& timeouts = {});

// Named set-ups of the simulated computer, for the programs' simulated builds.
std::vector<std::string_view> ScenarioNames();
std::string_view ScenarioDescription(std::string_view name);
bool LoadScenario(Computer& computer, std::string_view name);

// The simulated computer of a program's simulated build (discpanel-sim), put in use for the
// whole process: the scenario named by the environment variable `scenarioVariable` (the
// default scenario when it is unset, empty or unknown), the trace written to the file that
// `traceVariable` names, and the clock following the wall clock for the program's timers.
void UseComputerOfEnvironment(const char* scenarioVariable, const char* traceVariable, std::string_view defaultScenario);

}  // namespace vrx::sim
