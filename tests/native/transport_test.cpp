// The pass-through primitive: the request block, the classification of answers, the
// unit-attention re-sends and the handles of DriveTarget.
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <set>

#include "command/passthrough.h"
#include "sim_fixture.h"

namespace vrx::testing {
namespace {

// Passes everything to the simulated computer, except the control codes told to fail,
// which fail as DeviceIoControl returning FALSE does.
class FaultInjector final : public StorageSystem {
public:
    explicit FaultInjector(sim::Computer& inner) : inner_(inner) {}
    std::set<std::uint32_t> failing;
    int calls = 0;
    PassThroughBlock lastBlock{};

    NativeHandle Open(const std::string& path, DeviceAccess a) override { return inner_.Open(path, a); }
    bool Control(NativeHandle h, std::uint32_t code, void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize) override {
        ++calls;
        if (code == kIoctlScsiPassThroughDirect && inSize == sizeof lastBlock) std::memcpy(&lastBlock, in, inSize);
        if (failing.count(code)) return false;
        return inner_.Control(h, code, in, inSize, out, outSize);
    }
    void Close(NativeHandle h) override { inner_.Close(h); }
    void Pause(std::chrono::milliseconds d) override { inner_.Pause(d); }

private:
    sim::Computer& inner_;
};

class Transport : public SimTest {
protected:
    void UseInjector() { UseInTest(injector); }
    FaultInjector injector{computer};
};

// Run in a process of its own (as ctest does natively), this also shows the default time-out.
TEST_F(Transport, RequestBlockIsFilledAsLaidOut) {
    UseInjector();
    OpenScripted('E');
    std::array<std::uint8_t, 256> buffer{};
    IssueCommand(request::ReadFeatureState(), buffer.data());
    const ScsiPassThroughDirect& h = injector.lastBlock.header;
    EXPECT_EQ(h.Length, sizeof(ScsiPassThroughDirect));
    EXPECT_EQ(h.CdbLength, 12);
    EXPECT_EQ(h.SenseInfoLength, 18);
    EXPECT_EQ(h.DataIn, 1);
    EXPECT_EQ(h.DataTransferLength, 256u);
    EXPECT_EQ(h.TimeOutValue, 360u);
    EXPECT_EQ(h.DataBuffer, buffer.data());
    // The sense area right behind the structure: 48 in the 80-byte block of a 32-bit process.
    EXPECT_EQ(h.SenseInfoOffset, sizeof(void*) == 4 ? 48u : 60u);
    EXPECT_EQ(sizeof injector.lastBlock, sizeof(void*) == 4 ? 80u : 96u);
    EXPECT_EQ(kLayout32.sense, 48u);
    EXPECT_EQ(kLayout32.block, 80u);
    EXPECT_EQ(HexBytes(h.Cdb, 16), "3C 01 F4 00 00 00 00 01 00 00 00 00 00 00 00 00");
    EXPECT_EQ(h.PathId | h.TargetId | h.Lun | h.ScsiStatus, 0);

    EjectDisc(true);
    EXPECT_EQ(injector.lastBlock.header.DataIn, 2);
    EXPECT_EQ(injector.lastBlock.header.DataBuffer, nullptr);
    ClearErrorCounters();
    EXPECT_EQ(injector.lastBlock.header.DataIn, 0) << "WRITE BUFFER is data-out also without data";
}

TEST_F(Transport, TimeOutIsTakenFromTheSetting) {
    OpenScripted('E');
    computer.ExpectTimeout(std::chrono::seconds(7));
    SetCommandTimeout(std::chrono::seconds(7));
    StopDisc();
    EXPECT_EQ(computer.Commands().back().timeoutSeconds, 7u);
}

TEST_F(Transport, StatusZeroIsSuccessWhateverTheSenseArea) {
    ScriptedDevice& device = OpenScripted('E');
    sim::Outcome good = sim::Outcome::Good();
    good.sense = {2, 0x3A, 0x01};  // ignored with status 0
    device.script = {sim::Outcome::Check(5, 0x24, 0), good};
    EXPECT_FALSE(IssueCommand(request::StopDisc(), nullptr));
    EXPECT_EQ(CurrentDriveTarget().lastStatus, CommandStatus::OtherError);
    EXPECT_TRUE(IssueCommand(request::StopDisc(), nullptr));
    EXPECT_EQ(CurrentDriveTarget().lastStatus, CommandStatus::OtherError) << "success leaves the last status";
}

TEST_F(Transport, CheckConditionWithZeroSenseIsNoSenseAndFalse) {
    ScriptedDevice& device = OpenScripted('E');
    device.script = {sim::Outcome{2, {0, 0, 0}, 0}};
    EXPECT_FALSE(IssueCommand(request::StopDisc(), nullptr));
    EXPECT_EQ(CurrentDriveTarget().lastStatus, CommandStatus::NoSense);
}

TEST_F(Transport, UnitAttentionIsSentAgainAtOnce) {
    ScriptedDevice& device = OpenScripted('E');
    device.script = {sim::Outcome::Check(6, 0x28, 0), sim::Outcome::Check(6, 0x29, 0), sim::Outcome::Good()};
    EXPECT_TRUE(IssueCommand(request::StopDisc(), nullptr));
    EXPECT_EQ(device.executed, 3);
    EXPECT_EQ(computer.Now(), std::chrono::milliseconds(0)) << "no pause between re-sends";
}

TEST_F(Transport, OtherUnitAttentionIsNotSentAgain) {
    ScriptedDevice& device = OpenScripted('E');
    device.script = {sim::Outcome::Check(6, 0x29, 0x01)};
    EXPECT_FALSE(IssueCommand(request::StopDisc(), nullptr));
    EXPECT_EQ(device.executed, 1);
    EXPECT_EQ(CurrentDriveTarget().lastStatus, CommandStatus::OtherError);
}

TEST_F(Transport, UnitAttentionForEverGivesUpAfterEightResends) {
    ScriptedDevice& device = OpenScripted('E');
    for (int i = 0; i < 100; ++i) device.script.push_back(sim::Outcome::Check(6, 0x28, 0));
    EXPECT_FALSE(IssueCommand(request::StopDisc(), nullptr));
    EXPECT_EQ(device.executed, 1 + kMaxUnitAttentionResends);
    EXPECT_EQ(CurrentDriveTarget().lastStatus, CommandStatus::MediumMayHaveChanged);

    device.executed = 0;
    device.script.clear();
    for (int i = 0; i < kMaxUnitAttentionResends; ++i) device.script.push_back(sim::Outcome::Check(6, 0x29, 0));
    EXPECT_TRUE(IssueCommand(request::StopDisc(), nullptr)) << "the eighth re-send may still succeed";
    EXPECT_EQ(device.executed, 1 + kMaxUnitAttentionResends);
}

// The request itself failing is a failure, never a success without data.
TEST_F(Transport, NoOpenHandleIsAFailureAndReadsStayZero) {
    computer.AttachVrx('E');
    ASSERT_TRUE(OpenDrive('E'));
    CloseDrive();
    FeatureState state;
    state.bytes.fill(0xAA);
    EXPECT_FALSE(ReadFeatureState(state));
    EXPECT_EQ(CurrentDriveTarget().lastStatus, CommandStatus::OtherError);
    EXPECT_EQ(state.bytes, FeatureState{}.bytes);
    EXPECT_TRUE(computer.Trace().empty()) << "nothing reaches the device";
    EXPECT_FALSE(IsDiscPresent());
    EXPECT_FALSE(EjectDisc(true));
    EXPECT_EQ(ReadPowerTestResult(), 0u);
}

// A device that writes into the whole data-in buffer when it refuses a command, as a system
// whose kernel copies back a bounce buffer holding an earlier command's bytes. A command it
// carries out gets 4 bytes of 11.
class StaleBytesDevice final : public sim::Device {
public:
    std::deque<sim::Outcome> script;
    sim::Outcome Execute(const sim::Command& c) override {
        sim::Outcome o = script.empty() ? sim::Outcome::Good() : script.front();
        if (!script.empty()) script.pop_front();
        if (c.direction != DataDirection::In) return o;
        if (o.status != 0) {
            std::memset(c.data, 0xF9, c.length);
        } else {
            o.transferred = std::min<std::uint32_t>(4, c.length);
            std::memset(c.data, 0x11, o.transferred);
        }
        return o;
    }
};

// Data that arrives with any status other than GOOD is never used: IssueCommand hands back
// zeros, on every backend. Data of a command that ends GOOD after unit-attention re-sends stays.
TEST_F(Transport, DataOfAFailedCommandIsNeverUsed) {
    struct Case {
        const char* name;
        std::vector<sim::Outcome> answers;
        bool good;
    } cases[] = {
        {"refused", {sim::Outcome::Check(5, 0x20, 0x00)}, false},
        {"no sense", {sim::Outcome{2, {}, 0}}, false},
        {"busy", {sim::Outcome{0x08, {}, 0}}, false},
        {"unit attention, then refused", {sim::Outcome::Check(6, 0x29, 0x00), sim::Outcome::Check(5, 0x24, 0x00)}, false},
        {"unit attention for ever", std::vector<sim::Outcome>(12, sim::Outcome::Check(6, 0x28, 0x00)), false},
        {"unit attention, then good", {sim::Outcome::Check(6, 0x29, 0x00), sim::Outcome::Good()}, true},
    };
    auto device = std::make_unique<StaleBytesDevice>();
    StaleBytesDevice& stale = *device;
    computer.AttachDevice('E', std::move(device));
    ASSERT_TRUE(OpenDrive('E'));
    for (const Case& c : cases) {
        stale.script.assign(c.answers.begin(), c.answers.end());
        std::array<std::uint8_t, 8> data{};
        const CommandRequest read = request::ReadPowerTestResult();
        EXPECT_EQ(IssueCommand(read.cdb, read.direction, read.length, data.data()), c.good) << c.name;
        EXPECT_EQ(HexBytes(data.data(), data.size()), c.good ? "11 11 11 11 00 00 00 00" : "00 00 00 00 00 00 00 00")
            << c.name;
    }
    // The operations that read on through a failure see zeros: no verdict from stale bytes.
    stale.script = {sim::Outcome::Check(5, 0x20, 0x00)};
    std::uint32_t value = 1;
    EXPECT_FALSE(ReadPowerTestResult(value));
    EXPECT_EQ(value, 0u);
    stale.script = {sim::Outcome::Check(2, 0x3A, 0x00)};
    EXPECT_FALSE(IsMakerDrive()) << "a refused INQUIRY names no maker";
    EXPECT_EQ(CurrentDriveTarget().lastAnswer, (CommandAnswer{true, 2, {2, 0x3A, 0x00}}));
    // A buffer sent to the drive is never written.
    std::array<std::uint8_t, 256> page{};
    page[0] = 0x0F;
    stale.script = {sim::Outcome::Check(5, 0x26, 0x00)};
    EXPECT_FALSE(IssueCommand(request::WriteSettingsPage(), page.data()));
    EXPECT_EQ(page[0], 0x0F);
}

// A device whose answers come short, behind a system that hands back the whole buffer: the
// bytes past what the drive sent hold what an earlier command left there (Linux's sg driver
// copies back its whole reserve buffer, whatever the residual).
class ShortOverStaleDevice final : public sim::Device {
public:
    std::uint32_t sends = 4;
    sim::Outcome Execute(const sim::Command& c) override {
        if (c.direction != DataDirection::In) return sim::Outcome::Good();
        std::memset(c.data, 0xF9, c.length);
        const std::uint32_t n = std::min(sends, c.length);
        std::memset(c.data, 0x11, n);
        return sim::Outcome::Good(n);
    }
};

// Only what the drive sent is its answer: past the transferred count the buffer reads as zeros,
// as it does when nothing at all comes.
TEST_F(Transport, BytesPastWhatTheDriveSentAreZero) {
    auto device = std::make_unique<ShortOverStaleDevice>();
    ShortOverStaleDevice& drive = *device;
    computer.AttachDevice('E', std::move(device));
    ASSERT_TRUE(OpenDrive('E'));
    struct Case {
        std::uint32_t sends;
        const char* expected;
    } cases[] = {
        {0, "00 00 00 00 00 00 00 00"},
        {4, "11 11 11 11 00 00 00 00"},
        {8, "11 11 11 11 11 11 11 11"},
    };
    for (const Case& c : cases) {
        drive.sends = c.sends;
        std::array<std::uint8_t, 8> data{};
        const CommandRequest read = request::ReadPowerTestResult();
        EXPECT_TRUE(IssueCommand(read.cdb, read.direction, read.length, data.data())) << c.sends;
        EXPECT_EQ(CurrentDriveTarget().lastTransferred, c.sends);
        EXPECT_EQ(HexBytes(data.data(), data.size()), c.expected) << c.sends << " bytes sent";
    }
    drive.sends = 0;
    std::uint32_t value = 1;
    ReadPowerTestResult(value);
    EXPECT_EQ(value, 0u) << "no verdict from bytes the drive never sent";
}

// A device that answers every data-in command GOOD with the first `sends` bytes of `answer`.
class CutAnswerDevice final : public sim::Device {
public:
    std::vector<std::uint8_t> answer;
    std::uint32_t sends = 0;
    sim::Outcome Execute(const sim::Command& c) override {
        if (c.direction != DataDirection::In) return sim::Outcome::Good();
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>({sends, answer.size(), c.length}));
        std::copy_n(answer.begin(), n, c.data);
        return sim::Outcome::Good(n);
    }
};

std::vector<std::uint8_t> BytesWith(std::size_t size, std::map<std::size_t, std::uint8_t> bytes) {
    std::vector<std::uint8_t> v(size);
    for (auto [at, value] : bytes) v[at] = value;
    return v;
}

std::vector<std::uint8_t> Text(std::vector<std::uint8_t> v, std::size_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), v.begin() + static_cast<std::ptrdiff_t>(at));
    return v;
}

// Each decoder of an answer through its read: with no bytes, with one byte fewer than it reads,
// and with exactly those. Short is a failed command that says how short, and nothing decoded
// from it; exactly enough is the drive's answer, decoded.
TEST_F(Transport, AnAnswerShorterThanItsDecoderReadsIsAFailure) {
    struct Decoder {
        const char* name;
        std::vector<std::uint8_t> answer;  // the whole answer the drive has
        std::uint32_t needed;
        std::function<std::string(bool&)> read;  // the operation: what it decoded, and its result
        std::uint32_t header = 0;  // INQUIRY: the bytes that say how long it is, needed first
    };
    const std::vector<std::uint8_t> inquiry = Text(Text(BytesWith(96, {{0, 5}, {4, 91}}), 8, "TALVOREN"), 16, "BD-RE VRX-K210  1.06");
    const Decoder decoders[] = {
        {"feature state", BytesWith(256, {{2, 3}, {4, 1}, {5, 0xFE}, {28, 1}, {29, 1}, {40, 1}}), kFeatureStateBytesRead,
         [](bool& ok) {
             FeatureState s;
             ok = ReadFeatureState(s);
             const DriveSettings d = SettingsFromState(s);
             return std::string(NameOf(d.quiet).word) + " " + NameOf(d.exactRip).word + " " +
                    (d.realTime ? "rt" : "-") + (s.RealTimeAvailable() ? "+" : "-") + (d.ejectAtPowerOn ? " eject" : "");
         }},
        {"counters", BytesWith(32, {{3, 5}, {6, 0x27}, {7, 0x10}, {9, 1}, {10, 0x19}, {11, 0x40}}), kErrorCounterBytesRead,
         [](bool& ok) {
             ErrorCounters c;
             ok = ReadErrorCounters(c);
             return std::to_string(c.errorCount) + "/" + std::to_string(c.transferredSectors) + "/" +
                    std::to_string(c.lastSectorTime);
         }},
        {"power test", BytesWith(8, {{6, 0x11}, {7, 0x31}}), kPowerTestBytesRead,
         [](bool& ok) {
             std::uint32_t value = 7;
             ok = ReadPowerTestResult(value);
             return std::to_string(value);
         }},
        {"identity", Text(Text(BytesWith(48, {}), 0, "USB-ATAPI BRIDGE"), 16, "QRB 3306KM27    "), kIdentityBytesRead,
         [](bool& ok) {
             const Probe p = ProbeDevice(DevicePath('E'));
             ok = p.identityAnswered;
             OpenDrive('E');
             return p.identity;
         }},
        {"INQUIRY", inquiry, 48,
         [](bool& ok) {
             std::array<std::uint8_t, 256> b{};
             ok = ReadInquiryData(b);
             return ModelName(b) + (IsMakerDrive() ? " maker" : "");
         },
         5},
        {"INQUIRY of 36 bytes", Text(BytesWith(36, {{0, 5}, {4, 31}}), 8, "TALVOREN"), 36,
         [](bool& ok) {
             std::array<std::uint8_t, 256> b{};
             ok = ReadInquiryData(b);
             return DriveLabel('E', b);
         },
         5},
    };
    const std::map<std::string, std::string> decodedWhole = {
        {"feature state", "persistent perfect rt+ eject"},
        {"counters", "5/10000/72000"},
        {"power test", "4401"},
        {"identity", "QRB 3306KM27    "},
        {"INQUIRY", "VRX-K210 maker"},
        {"INQUIRY of 36 bytes", "E : TALVOREN"},
    };
    const std::map<std::string, std::string> decodedNothing = {
        {"feature state", "off off --"}, {"counters", "0/0/0"}, {"power test", "0"}, {"identity", ""},
        {"INQUIRY", ""}, {"INQUIRY of 36 bytes", "E : "},
    };
    auto device = std::make_unique<CutAnswerDevice>();
    CutAnswerDevice& drive = *device;
    computer.AttachDevice('E', std::move(device));
    ASSERT_TRUE(OpenDrive('E'));
    for (const Decoder& d : decoders) {
        drive.answer = d.answer;
        for (std::uint32_t sends : {0u, d.needed - 1, d.needed}) {
            drive.sends = sends;
            bool ok = false;
            const std::string decoded = d.read(ok);
            const std::string why = std::string(d.name) + ", " + std::to_string(sends) + " bytes sent";
            EXPECT_EQ(ok, sends == d.needed) << why;
            EXPECT_EQ(decoded, sends == d.needed ? decodedWhole.at(d.name) : decodedNothing.at(d.name)) << why;
            if (sends < d.needed) {
                const std::uint32_t named = sends < d.header ? d.header : d.needed;
                EXPECT_EQ(CurrentDriveTarget().lastAnswer, (CommandAnswer{true, 0, {}, RequestFailure::None, sends, named}))
                    << why;
                EXPECT_EQ(CurrentDriveTarget().lastStatus, CommandStatus::OtherError) << why;
            }
        }
    }
}

// Takes a fixed time for every request, on its own clock, in front of the simulated computer.
class SlowSystem final : public StorageSystem {
public:
    explicit SlowSystem(sim::Computer& inner) : inner_(inner) {}
    std::chrono::milliseconds takes{0};

    NativeHandle Open(const std::string& path, DeviceAccess a) override { return inner_.Open(path, a); }
    bool Control(NativeHandle h, std::uint32_t code, void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize) override {
        clock_ += takes;
        return inner_.Control(h, code, in, inSize, out, outSize);
    }
    void Close(NativeHandle h) override { inner_.Close(h); }
    void Pause(std::chrono::milliseconds d) override { inner_.Pause(d); }
    std::chrono::milliseconds SteadyTime() const override { return clock_; }

private:
    sim::Computer& inner_;
    std::chrono::milliseconds clock_{0};
};

// A request handed back as carried out, GOOD, with nothing moved, once the whole time-out has
// passed, is a time-out the system did not report: also for a command without data, which would
// otherwise look done. Anything sooner, anything with data moved and any other status is the
// drive's answer as it was.
TEST_F(Transport, AGoodAfterTheWholeTimeOutIsATimeOut) {
    SlowSystem slow(computer);
    StorageScope scope(slow);  // left, and the drive closed, while `slow` still lives
    ScriptedDevice& device = OpenScripted('E');
    using std::chrono::milliseconds;
    const milliseconds timeout = CommandTimeout();
    const CommandAnswer timedOut{false, 0, {}, RequestFailure::TimedOut};
    struct Case {
        const char* name;
        milliseconds took;
        sim::Outcome answer;
        CommandRequest request;
        bool good;
    } cases[] = {
        {"no data, at the time-out", timeout, sim::Outcome::Good(), request::SetQuietMode(QuietMode::Quiet, false), false},
        {"no data, within a tick of it", timeout - kHiddenTimeoutSlack, sim::Outcome::Good(), request::StopDisc(), false},
        {"no data, sooner", timeout - kHiddenTimeoutSlack - milliseconds(1), sim::Outcome::Good(), request::StopDisc(), true},
        {"no data, at once", milliseconds(1), sim::Outcome::Good(), request::EjectDisc(true), true},
        {"data in, nothing moved", timeout, sim::Outcome::Good(0), request::ReadBuffer(2, 0xF5, 0, 32), false},
        // As Wine hands back a read that the kernel's target aborted: the sg node reports no residue.
        {"data in, all of it moved, at the time-out", timeout, sim::Outcome::Good(32), request::ReadBuffer(2, 0xF5, 0, 32),
         false},
        {"data in, all of it moved, sooner", timeout - kHiddenTimeoutSlack - milliseconds(1), sim::Outcome::Good(32),
         request::ReadBuffer(2, 0xF5, 0, 32), true},
        {"refused at the time-out", timeout, sim::Outcome::Check(5, 0x24, 0), request::StopDisc(), false},
    };
    for (const Case& c : cases) {
        slow.takes = c.took;
        device.script = {c.answer};
        std::array<std::uint8_t, 32> data{};
        EXPECT_EQ(IssueCommand(c.request, data.data()), c.good) << c.name;
        if (!c.good) {
            const CommandAnswer& answer = CurrentDriveTarget().lastAnswer;
            EXPECT_EQ(answer == timedOut, c.answer.status == 0) << c.name << ": only a GOOD is a time-out";
        }
    }
}

// A command the drive never completes, on both kinds of system: one that says the time-out ran
// out, and one that hands the request back as carried out with nothing moved (as Wine does with
// a USB drive). Either way a named time-out, the buffer left zero, and the next command works
// once the drive's reset (6/29/00) has been sent again.
TEST_F(Transport, AHeldCommandEndsInATimeOutOnEverySystem) {
    enum class Report { TimedOut, CarriedOutEmpty, CarriedOutWhole, FailedUnnamed };
    for (const Report report :
         {Report::TimedOut, Report::CarriedOutEmpty, Report::CarriedOutWhole, Report::FailedUnnamed}) {
        sim::Computer system;
        StorageScope scope(system);
        sim::VrxConfig config;
        config.hold = sim::VrxConfig::Hold{0x3C, kFeatureStateBuffer, 1};
        system.AttachVrx('E', config);
        if (report == Report::CarriedOutEmpty) system.HideTimeouts('E');
        if (report == Report::CarriedOutWhole) system.HideTimeoutsWhole('E');
        if (report == Report::FailedUnnamed) system.FailTimeoutsUnnamed('E');
        ASSERT_TRUE(OpenDrive('E'));
        ASSERT_TRUE(StopDisc());  // its power-on attention reported
        system.ClearTrace();
        const std::string why = report == Report::TimedOut          ? "time-out reported"
                                : report == Report::CarriedOutEmpty ? "time-out hidden as carried out"
                                : report == Report::CarriedOutWhole ? "time-out hidden as carried out, all of it moved"
                                                                    : "time-out reported as a failure without reason";
        FeatureState state;
        EXPECT_FALSE(ReadFeatureState(state)) << why;
        EXPECT_EQ(CurrentDriveTarget().lastAnswer, (CommandAnswer{false, 0, {}, RequestFailure::TimedOut})) << why;
        EXPECT_EQ(system.Now(), std::chrono::duration_cast<std::chrono::milliseconds>(CommandTimeout())) << why;
        EXPECT_EQ(state.bytes, FeatureState{}.bytes) << why;
        EXPECT_TRUE(ReadFeatureState(state)) << why;
        EXPECT_TRUE(state.RealTimeAvailable()) << why;
        const std::vector<sim::TraceEntry> commands = system.Commands();
        ASSERT_EQ(commands.size(), 2u) << why;
        EXPECT_EQ(commands[0].sense, (SenseCode{6, 0x29, 0x00})) << why << ": the drive's reset reported";
        EXPECT_EQ(commands[1].status, 0) << why;
        CloseDrive();
    }
}

// The setting sequences judge no answer of the drive (a refused write springs back when the state
// is read again), but stop at a request that was not carried out: after a time-out nothing more
// is sent, and the caller learns why.
TEST_F(Transport, SettingWritesStopAtARequestNotCarriedOut) {
    const SettingWrites writes = WritesFor(DriveSettings{}, false, false, false);
    ScriptedDevice& device = OpenScripted('E');
    device.script = {sim::Outcome::Check(5, 0x24, 0), sim::Outcome::Check(5, 0x26, 0)};
    EXPECT_TRUE(SendSettingWrites(writes)) << "refusals do not stop it";
    EXPECT_EQ(device.executed, 5);
    CloseDrive();

    sim::VrxConfig config;
    config.hold = sim::VrxConfig::Hold{0xBB, {}, 2};
    OpenVrx('G', config);
    computer.ClearTrace();
    EXPECT_FALSE(SendSettingWrites(writes));
    EXPECT_EQ(CurrentDriveTarget().lastAnswer.failure, RequestFailure::TimedOut);
    EXPECT_EQ(computer.Trace().size(), 2u) << "the held write is the last one sent";
    EXPECT_TRUE(RestoreFactoryDefaults()) << "the drive was reset: its power-on attention is sent again";
}

TEST_F(Transport, RefusedRequestIsAFailure) {
    UseInjector();
    computer.AttachVrx('E');
    ASSERT_TRUE(OpenDrive('E'));
    injector.failing = {kIoctlScsiPassThroughDirect};
    EXPECT_FALSE(IssueCommand(request::StopDisc(), nullptr));
    EXPECT_EQ(CurrentDriveTarget().lastStatus, CommandStatus::OtherError);
    EXPECT_EQ(injector.calls, 1) << "a refused request is not sent again";
    EXPECT_FALSE(IsMakerDrive());
}

TEST_F(Transport, OpenDriveClosesWhatWasOpen) {
    computer.AttachVrx('E');
    computer.AttachVrx('G');
    computer.AttachUnopenable('F');
    ASSERT_TRUE(OpenDrive('E'));
    ASSERT_TRUE(OpenDrive('G'));
    EXPECT_EQ(computer.OpenHandles(), 1);

    EXPECT_FALSE(OpenDrive('F'));
    EXPECT_EQ(CurrentDriveTarget().letter, 'F');
    EXPECT_FALSE(CurrentDriveTarget().command.IsOpen());
    EXPECT_EQ(computer.OpenHandles(), 0);

    ASSERT_TRUE(OpenDrive('E'));
    EXPECT_FALSE(OpenDrive(0));
    EXPECT_EQ(CurrentDriveTarget().letter, 0);
    EXPECT_EQ(computer.OpenHandles(), 0);
    EXPECT_FALSE(OpenDrive('Q')) << "nothing at Q";
}

TEST_F(Transport, MediaNotificationIsOffWhileTheHandleIsOpen) {
    OpenVrx('E');
    ASSERT_TRUE(SuspendMediaNotification());
    EXPECT_TRUE(computer.MediaNotificationOff('E'));
    EXPECT_EQ(computer.OpenHandles(), 2);
    ResumeMediaNotification();
    EXPECT_FALSE(computer.MediaNotificationOff('E'));
    EXPECT_EQ(computer.OpenHandles(), 1);
    ResumeMediaNotification();  // nothing left to close
    EXPECT_EQ(computer.OpenHandles(), 1);
}

TEST_F(Transport, FailedMediaControlLeavesNoHandle) {
    UseInjector();
    computer.AttachVrx('E');
    ASSERT_TRUE(OpenDrive('E'));
    injector.failing = {kIoctlStorageMcnControl};
    EXPECT_FALSE(SuspendMediaNotification());
    EXPECT_FALSE(CurrentDriveTarget().notification.IsOpen());
    EXPECT_EQ(computer.OpenHandles(), 1);
    ResumeMediaNotification();
    EXPECT_EQ(computer.OpenHandles(), 1);
}

TEST_F(Transport, NoDriveNoMediaControl) {
    OpenDrive(0);
    EXPECT_FALSE(SuspendMediaNotification());
    EXPECT_EQ(computer.OpenHandles(), 0);
}

// A storage scope puts back what it found, also when scopes nest: the storage system and the
// time-out; it leaves no handle open and no notification off on the storage it put in use, and
// no drive (or its last answer) for whatever comes after it.
TEST(StorageScopes, PutBackWhatTheyFound) {
    StorageSystem* const before = &Storage();
    const std::chrono::seconds timeoutBefore = CommandTimeout();
    sim::Computer outer, inner;
    outer.AttachVrx('E');
    inner.AttachVrx('F');
    {
        StorageScope outerScope(outer);
        EXPECT_EQ(&Storage(), &outer);
        SetCommandTimeout(std::chrono::seconds(7));
        ASSERT_TRUE(OpenDrive('E'));
        ASSERT_TRUE(SuspendMediaNotification());
        {
            StorageScope innerScope(inner);
            EXPECT_EQ(&Storage(), &inner);
            EXPECT_EQ(CommandTimeout(), std::chrono::seconds(7)) << "the time-out is not the scope's to change";
            SetCommandTimeout(std::chrono::seconds(9));
            ASSERT_TRUE(OpenDrive('F'));
            ASSERT_TRUE(SuspendMediaNotification());
            EXPECT_TRUE(inner.MediaNotificationOff('F'));
            EXPECT_EQ(inner.OpenHandles(), 2);
            CloseDrive();
            FeatureState state;
            EXPECT_FALSE(ReadFeatureState(state));
            EXPECT_EQ(CurrentDriveTarget().lastStatus, CommandStatus::OtherError);
        }
        EXPECT_EQ(inner.OpenHandles(), 0) << "the inner scope's drive was left open";
        EXPECT_FALSE(inner.MediaNotificationOff('F'));
        EXPECT_EQ(&Storage(), &outer);
        EXPECT_EQ(CommandTimeout(), std::chrono::seconds(7));
        EXPECT_EQ(outer.OpenHandles(), 0) << "no drive of the outer scope outlives an inner one";
        const DriveTarget& target = CurrentDriveTarget();
        EXPECT_EQ(target.letter, 0);
        EXPECT_EQ(target.path, "");
        EXPECT_EQ(target.lastStatus, CommandStatus::NoSense) << "a stale answer for whatever comes next";
        EXPECT_EQ(target.lastAnswer, CommandAnswer{});
        EXPECT_FALSE(SuspendMediaNotification()) << "no drive to suspend it for";

        ASSERT_TRUE(OpenDrive('E'));
        ASSERT_TRUE(SuspendMediaNotification());
    }
    EXPECT_EQ(outer.OpenHandles(), 0);
    EXPECT_FALSE(outer.MediaNotificationOff('E'));
    EXPECT_EQ(&Storage(), before);
    EXPECT_EQ(CommandTimeout(), timeoutBefore);
    EXPECT_TRUE(outer.Violations().empty());
    EXPECT_TRUE(inner.Violations().empty());
}

}  // namespace
}  // namespace vrx::testing
