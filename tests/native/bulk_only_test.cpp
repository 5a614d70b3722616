// The Bulk-Only transport of the virtual drive's USB door, fed CBWs, data and control requests
// as usb-storage sends them: what goes back on the bus (data, stalls, CSWs) by the Bulk-Only
// rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/bulk_only.h"
#include "emu/translator.h"
#include "sim/sim.h"

namespace vrx::emu {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Kind = BusStep::Kind;
using sim::Millis;

enum class Host { None, In, Out };

Bytes Cbw(Bytes cdb, std::uint32_t length, Host host, std::uint32_t tag = 0x1234) {
    Bytes p(kCbwSize, 0);
    const std::uint32_t words[] = {kCbwSignature, tag, length};
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 4; ++i) p[4 * w + i] = static_cast<std::uint8_t>(words[w] >> (8 * i));
    p[12] = host == Host::In ? 0x80 : 0x00;
    p[14] = static_cast<std::uint8_t>(cdb.size());
    std::copy(cdb.begin(), cdb.end(), p.begin() + 15);
    return p;
}

struct Csw {
    std::uint32_t tag, residue;
    std::uint8_t status;
};

// The CSW of the steps (the last one), read back from its bytes.
Csw CswOf(const std::vector<BusStep>& steps) {
    EXPECT_FALSE(steps.empty());
    if (steps.empty() || steps.back().kind != Kind::SendStatus) return {0, 0, 0xFF};
    const Bytes& b = steps.back().bytes;
    EXPECT_EQ(b.size(), kCswSize);
    auto le = [&b](int at) {
        return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
    };
    EXPECT_EQ(le(0), kCswSignature);
    return {le(4), le(8), b[12]};
}

// The bus steps without the log lines.
std::vector<Kind> Kinds(const std::vector<BusStep>& steps) {
    std::vector<Kind> kinds;
    for (const BusStep& s : steps)
        if (s.kind != Kind::Log) kinds.push_back(s.kind);
    return kinds;
}

Bytes DataSent(const std::vector<BusStep>& steps) {
    Bytes data;
    for (const BusStep& s : steps)
        if (s.kind == Kind::SendData) data.insert(data.end(), s.bytes.begin(), s.bytes.end());
    return data;
}

// A drive that answers every command GOOD with `has` bytes of data-in, and notes what it got.
class CannedDrive final : public CommandServer {
public:
    std::uint32_t has = 0;
    int served = 0, resets = 0;
    Bytes lastOut;
    std::uint32_t lastLength = 0;

    Served Serve(std::span<const std::uint8_t>, std::span<const std::uint8_t> dataOut, std::uint32_t dataLength,
                 Millis) override {
        ++served;
        lastOut.assign(dataOut.begin(), dataOut.end());
        lastLength = dataLength;
        Served s;
        for (std::uint32_t i = 0; i < std::min(has, dataLength); ++i) s.dataIn.push_back(static_cast<std::uint8_t>(i + 1));
        return s;
    }
    void Reset(Millis) override { ++resets; }
};

const Bytes kTestUnitReady = {0x00, 0, 0, 0, 0, 0};
const Bytes kInquiry36 = {0x12, 0, 0, 0, 36, 0};
const Bytes kInquiry254 = {0x12, 0, 0, 0, 254, 0};
const Bytes kInquiry96 = {0x12, 0, 0, 0, 96, 0};
const Bytes kWritePage = {0x3B, 0x01, 0xFA, 0, 0, 0, 0, 0x01, 0x00, 0};  // 256 bytes to the drive
const Bytes kRequestSense6 = {0x03, 0, 0, 0, 18, 0};

// The thirteen cases of the host's expectation (none, in, out; and its length) against the
// drive's (from the CDB): data moved, the pipe stalled, CSW status and residue, and whether
// the drive got the command at all.
TEST(BulkOnly, TheThirteenCases) {
    struct Case {
        const char* name;
        Bytes cdb;
        Host host;
        std::uint32_t hostLength;
        std::uint32_t driveHas;      // data-in the drive has for it
        std::uint32_t hostSends;     // data-out the host sends after a ReceiveData step
        std::vector<Kind> steps;     // on the bus, before and after the host's data
        std::uint32_t sent;          // data-in bytes on the bus
        std::uint8_t status;
        std::uint32_t residue;
        bool carriedOut;
    };
    const Kind SendData = Kind::SendData, StallIn = Kind::StallIn, StallOut = Kind::StallOut,
               Status = Kind::SendStatus, Receive = Kind::ReceiveData;
    const Case cases[] = {
        {"1 Hn=Dn", kTestUnitReady, Host::None, 0, 0, 0, {Status}, 0, kCswPassed, 0, true},
        {"2 Hn<Di", kInquiry36, Host::None, 0, 96, 0, {Status}, 0, kCswPhaseError, 0, false},
        {"3 Hn<Do", kWritePage, Host::None, 0, 0, 0, {Status}, 0, kCswPhaseError, 0, false},
        {"4 Hi>Dn", kTestUnitReady, Host::In, 8, 0, 0, {StallIn, Status}, 0, kCswPassed, 8, true},
        {"5 Hi>Di", kInquiry254, Host::In, 254, 96, 0, {SendData, StallIn, Status}, 96, kCswPassed, 158, true},
        {"6 Hi=Di", kInquiry36, Host::In, 36, 96, 0, {SendData, Status}, 36, kCswPassed, 0, true},
        {"7 Hi<Di", kInquiry96, Host::In, 36, 96, 0, {SendData, Status}, 36, kCswPhaseError, 0, true},
        {"8 Hi<>Do", kWritePage, Host::In, 256, 0, 0, {StallIn, Status}, 0, kCswPhaseError, 256, false},
        {"9 Ho>Dn", kTestUnitReady, Host::Out, 16, 0, 0, {StallOut, Status}, 0, kCswPassed, 16, true},
        {"10 Ho<>Di", kInquiry36, Host::Out, 36, 0, 0, {StallOut, Status}, 0, kCswPhaseError, 36, false},
        {"11 Ho>Do", kWritePage, Host::Out, 512, 0, 512, {Receive, Status}, 0, kCswPassed, 256, true},
        {"12 Ho=Do", kWritePage, Host::Out, 256, 0, 256, {Receive, Status}, 0, kCswPassed, 0, true},
        {"13 Ho<Do", kWritePage, Host::Out, 100, 0, 100, {Receive, Status}, 0, kCswPhaseError, 0, false},
    };
    for (const Case& c : cases) {
        CannedDrive drive;
        drive.has = c.driveHas;
        BulkOnlyDevice device(drive, UsbSubclass::TransparentScsi);
        std::vector<BusStep> steps = device.CommandBlock(Cbw(c.cdb, c.hostLength, c.host, 77), Millis(0));
        std::vector<Kind> kinds = Kinds(steps);
        if (!steps.empty() && steps.back().kind == Kind::ReceiveData) {
            EXPECT_EQ(steps.back().length, c.hostLength) << c.name << ": all the host's data is taken off the bus";
            EXPECT_TRUE(device.AwaitsData()) << c.name;
            Bytes data(std::min<std::uint32_t>(c.hostSends, steps.back().keep), 0x5A);
            steps = device.DataReceived(data, Millis(0));
            const std::vector<Kind> rest = Kinds(steps);
            kinds.insert(kinds.end(), rest.begin(), rest.end());
        }
        EXPECT_EQ(kinds, c.steps) << c.name;
        EXPECT_EQ(DataSent(steps).size(), c.sent) << c.name;
        const Csw csw = CswOf(steps);
        EXPECT_EQ(csw.tag, 77u) << c.name;
        EXPECT_EQ(csw.status, c.status) << c.name;
        EXPECT_EQ(csw.residue, c.residue) << c.name;
        EXPECT_EQ(drive.served, c.carriedOut ? 1 : 0) << c.name;
        EXPECT_FALSE(device.AwaitsData()) << c.name;
    }
}

std::string Describe(const BulkOnlyCase& c) {
    std::string s = "case " + std::to_string(c.number);
    if (c.receive) s += ", takes the host's data";
    if (c.refused) s += ", refused";
    s += ", moves " + std::to_string(c.dataLength);
    if (c.stall != Pipe::None) s += c.stall == Pipe::In ? ", stalls bulk-in" : ", stalls bulk-out";
    if (c.sendsData) s += ", sends the drive's data";
    return s + ", status " + std::to_string(c.status) + ", residue " + std::to_string(c.residue);
}

// The decision behind the table above, at the boundaries between the cases (a length one byte
// either side of the drive's) and where the drive moves no more than kMaxTransfer.
TEST(BulkOnly, CaseOfAtTheBoundaries) {
    using enum DataDirection;
    constexpr std::uint32_t kMax = kMaxTransfer;
    constexpr std::uint8_t kPhaseError = kCswPhaseError;
    const char* refused = "refused";
    const struct {
        DataPhase host, drive;
        BulkOnlyCase expected;
    } cases[] = {
        {{None, 0}, {None, 0}, {.number = 1}},
        {{None, 0}, {In, 36}, {.number = 2, .refused = refused, .status = kPhaseError}},
        {{None, 0}, {Out, 256}, {.number = 3, .refused = refused, .status = kPhaseError}},
        {{In, 8}, {None, 0}, {.number = 4, .sendsData = true, .residue = 8}},
        {{In, 37}, {In, 36}, {.number = 5, .dataLength = 36, .sendsData = true, .residue = 37}},
        {{In, 36}, {In, 36}, {.number = 6, .dataLength = 36, .sendsData = true, .residue = 36}},
        {{In, kMax + 1}, {In, kMax + 1}, {.number = 6, .dataLength = kMax, .sendsData = true, .residue = kMax + 1}},
        {{In, 35}, {In, 36}, {.number = 7, .dataLength = 35, .sendsData = true, .status = kPhaseError, .residue = 35}},
        {{In, 256}, {Out, 256}, {.number = 8, .refused = refused, .stall = Pipe::In, .status = kPhaseError, .residue = 256}},
        {{Out, 16}, {None, 0}, {.number = 9, .stall = Pipe::Out, .residue = 16}},
        {{Out, 36}, {In, 36}, {.number = 10, .refused = refused, .stall = Pipe::Out, .status = kPhaseError, .residue = 36}},
        {{Out, 257}, {Out, 256}, {.number = 11, .receive = true, .dataLength = 256, .residue = 1}},
        {{Out, 256}, {Out, 256}, {.number = 12, .receive = true, .dataLength = 256}},
        {{Out, kMax + 1}, {Out, kMax + 1}, {.number = 12, .receive = true, .dataLength = kMax, .residue = 1}},
        {{Out, 255}, {Out, 256}, {.number = 13, .receive = true, .refused = refused, .status = kPhaseError}},
    };
    for (const auto& c : cases) {
        const std::string expected = Describe(c.expected);
        EXPECT_EQ(Describe(CaseOf(c.host, c.drive)), expected)
            << "host " << DirectionName(c.host.direction) << ' ' << c.host.length << ", drive "
            << DirectionName(c.drive.direction) << ' ' << c.drive.length;
    }
}

// The drive gets the data-out it announced, no more, and nothing is kept of a longer transfer.
TEST(BulkOnly, DataOutReachesTheDrive) {
    CannedDrive drive;
    BulkOnlyDevice device(drive, UsbSubclass::TransparentScsi);
    const std::vector<BusStep> steps = device.CommandBlock(Cbw(kWritePage, 512, Host::Out), Millis(0));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].keep, 256u);
    Bytes page(256);
    for (int i = 0; i < 256; ++i) page[i] = static_cast<std::uint8_t>(i);
    device.DataReceived(page, Millis(0));
    EXPECT_EQ(drive.lastOut, page);
    EXPECT_EQ(drive.lastLength, 256u);
}

// A CBW that is not valid or not meaningful stalls both pipes, and so does every CBW after it,
// until a reset (the class reset or a USB reset).
TEST(BulkOnly, CbwFaultsStallUntilReset) {
    auto with = [](std::size_t at, std::uint8_t value) {
        Bytes p = Cbw(kTestUnitReady, 0, Host::None);
        p[at] = value;
        return p;
    };
    Bytes shortCbw = Cbw(kTestUnitReady, 0, Host::None);
    shortCbw.pop_back();
    Bytes longCbw = Cbw(kTestUnitReady, 0, Host::None);
    longCbw.push_back(0);
    const struct {
        const char* name;
        Bytes packet;
    } faults[] = {
        {"30 bytes", shortCbw},
        {"32 bytes", longCbw},
        {"signature", with(0, 0x56)},
        {"LUN 1", with(13, 1)},
        {"reserved flag bit", with(12, 0x40)},
        {"command block of 0 bytes", with(14, 0)},
        {"command block of 17 bytes", with(14, 17)},
        {"empty packet", {}},
    };
    const std::vector<Kind> bothStalled = {Kind::StallIn, Kind::StallOut};
    for (const auto& f : faults) {
        CannedDrive drive;
        BulkOnlyDevice device(drive, UsbSubclass::TransparentScsi);
        EXPECT_EQ(Kinds(device.CommandBlock(f.packet, Millis(0))), bothStalled) << f.name;
        EXPECT_TRUE(device.Stalled()) << f.name;
        EXPECT_EQ(Kinds(device.CommandBlock(Cbw(kTestUnitReady, 0, Host::None), Millis(0))), bothStalled)
            << f.name << ": a valid CBW before the reset";
        EXPECT_TRUE(device.Control({0x21, 0xFF, 0, 0, 0}, Millis(0)).reset) << f.name;
        EXPECT_EQ(CswOf(device.CommandBlock(Cbw(kTestUnitReady, 0, Host::None), Millis(0))).status, kCswPassed)
            << f.name << ": after the reset";
        EXPECT_EQ(drive.served, 1) << f.name;
    }
    // Boundaries that are fine.
    for (std::uint8_t length : {1, 16}) {
        CannedDrive drive;
        BulkOnlyDevice device(drive, UsbSubclass::TransparentScsi);
        Bytes cdb(length, 0);
        EXPECT_EQ(CswOf(device.CommandBlock(Cbw(cdb, 0, Host::None), Millis(0))).status, kCswPassed)
            << int(length) << "-byte command block";
    }
}

TEST(BulkOnly, ClassRequests) {
    CannedDrive drive;
    BulkOnlyDevice device(drive, UsbSubclass::TransparentScsi);
    const struct {
        const char* name;
        SetupPacket setup;
        bool stall;
        Bytes dataIn;
        bool reset;
    } requests[] = {
        {"Get Max LUN", {0xA1, 0xFE, 0, 0, 1}, false, {0}, false},
        {"Get Max LUN, 2 bytes", {0xA1, 0xFE, 0, 0, 2}, true, {}, false},
        {"Get Max LUN, wValue 1", {0xA1, 0xFE, 1, 0, 1}, true, {}, false},
        {"Get Max LUN, another interface", {0xA1, 0xFE, 0, 1, 1}, true, {}, false},
        {"Bulk-Only Mass Storage Reset", {0x21, 0xFF, 0, 0, 0}, false, {}, true},
        {"reset with data", {0x21, 0xFF, 0, 0, 1}, true, {}, false},
        {"reset as a request to the host", {0xA1, 0xFF, 0, 0, 0}, true, {}, false},
        {"an unknown class request", {0x21, 0x01, 0, 0, 0}, true, {}, false},
        {"a vendor request", {0xC0, 0x01, 0, 0, 4}, true, {}, false},
    };
    int resets = 0;
    for (const auto& r : requests) {
        const ControlAnswer a = device.Control(r.setup, Millis(0));
        EXPECT_EQ(a.stall, r.stall) << r.name;
        EXPECT_EQ(a.dataIn, r.dataIn) << r.name;
        EXPECT_EQ(a.reset, r.reset) << r.name;
        resets += r.reset;
        EXPECT_EQ(drive.resets, resets) << r.name << ": the drive is reset with the device, and only then";
    }
}

// The model behind the bridge, through the translator, as on the real stack.
struct Bridged {
    explicit Bridged(UsbSubclass subclass = UsbSubclass::TransparentScsi, FaultKnobs knobs = {})
        : translator(drive, knobs), device(translator, subclass) {}
    sim::VrxDrive drive{sim::VrxConfig{}};
    Translator translator;
    BulkOnlyDevice device;

    // One command without data-out: its data-in and its CSW status.
    std::pair<Bytes, std::uint8_t> Send(const Bytes& cdb, std::uint32_t length, Host host = Host::In) {
        const std::vector<BusStep> steps = device.CommandBlock(Cbw(cdb, length, length ? host : Host::None), Millis(0));
        return {DataSent(steps), CswOf(steps).status};
    }
    SenseCode RequestSense(const Bytes& cdb = kRequestSense6) {
        const auto [data, status] = Send(cdb, 18);
        EXPECT_EQ(status, kCswPassed);
        EXPECT_EQ(data.size(), 18u);
        return data.size() >= 14 ? SenseCode{data[2], data[12], data[13]} : SenseCode{0xFF, 0xFF, 0xFF};
    }
};

const SenseCode kPowerOn{6, 0x29, 0}, kNoSense{0, 0, 0};

// A failed command's sense is kept for the host's REQUEST SENSE, which gets it once; any other
// command in between clears it.
TEST(BulkOnly, SenseKeptForRequestSense) {
    Bridged b;
    EXPECT_EQ(b.Send(kTestUnitReady, 0).second, kCswFailed);
    EXPECT_EQ(b.RequestSense(), kPowerOn);
    EXPECT_EQ(b.RequestSense(), kNoSense) << "answered once";

    const Bytes badBuffer = {0x3C, 0x01, 0x77, 0, 0, 0, 0, 0, 8, 0};
    EXPECT_EQ(b.Send(badBuffer, 8).second, kCswFailed);
    EXPECT_EQ(b.RequestSense(), (SenseCode{5, 0x24, 0}));

    EXPECT_EQ(b.Send(badBuffer, 8).second, kCswFailed);
    EXPECT_EQ(b.Send(kTestUnitReady, 0).second, kCswPassed);
    EXPECT_EQ(b.RequestSense(), kNoSense) << "cleared by the command after the failed one";

    // usb-storage's own REQUEST SENSE asks for 18 bytes; a shorter allocation gets no more.
    EXPECT_EQ(b.Send(badBuffer, 8).second, kCswFailed);
    const auto [part, status] = b.Send({0x03, 0, 0, 0, 8, 0}, 8);
    EXPECT_EQ(status, kCswPassed);
    EXPECT_EQ(part, (Bytes{0x70, 0, 5, 0, 0, 0, 0, 10}));
}

// With subclass 02 the host pads every CDB to 12 bytes, its REQUEST SENSE too; the drive
// answers the same as with CDBs at their own length.
TEST(BulkOnly, AtapiFramingAnswersAlike) {
    auto padded = [](Bytes cdb) {
        cdb.resize(12, 0);
        return cdb;
    };
    Bridged scsi(UsbSubclass::TransparentScsi), atapi(UsbSubclass::Atapi);
    EXPECT_EQ(atapi.device.Subclass(), UsbSubclass::Atapi);
    const Bytes commands[] = {kTestUnitReady, kInquiry36, {0x3C, 0x02, 0xF1, 0, 0, 0, 0, 0, 48, 0},
                              {0x3C, 0x01, 0xF4, 0, 0, 0, 0, 0x01, 0x00, 0}, {0x1B, 0, 0, 0, 0x02, 0}, kTestUnitReady};
    for (const Bytes& cdb : commands) {
        const std::uint32_t length = IntentOf(cdb).length;
        const auto a = scsi.Send(cdb, length);
        const auto b = atapi.Send(padded(cdb), length);
        EXPECT_EQ(a, b) << HexBytes(cdb.data(), cdb.size());
        if (a.second == kCswFailed) {
            EXPECT_EQ(scsi.RequestSense(), atapi.RequestSense(padded(kRequestSense6))) << HexBytes(cdb.data(), cdb.size());
        }
    }
}

// A reset drops the command in flight (its data no longer awaited, a held one never answered)
// and the drive reports 6/29/00 next, its settings kept.
TEST(BulkOnly, ResetDropsTheCommandAndTheDriveReportsIt) {
    FaultKnobs knobs;
    knobs.hangOpcode = 0x3C;
    knobs.hangByte2 = 0xF4;
    Bridged b(UsbSubclass::TransparentScsi, knobs);
    b.Send(kTestUnitReady, 0);
    b.RequestSense();

    // Awaiting the data of a settings page.
    EXPECT_EQ(Kinds(b.device.CommandBlock(Cbw(kWritePage, 256, Host::Out), Millis(0))), std::vector<Kind>{Kind::ReceiveData});
    b.device.Control({0x21, 0xFF, 0, 0, 0}, Millis(0));
    EXPECT_FALSE(b.device.AwaitsData());
    EXPECT_EQ(b.Send(kTestUnitReady, 0).second, kCswFailed);
    EXPECT_EQ(b.RequestSense(), kPowerOn);

    // Held for ever: the steps end with the hold, no CSW; after the USB reset the next command
    // gets the drive's 6/29/00 and then works.
    const std::vector<BusStep> held = b.device.CommandBlock(Cbw({0x3C, 0x01, 0xF4, 0, 0, 0, 0, 0x01, 0x00, 0}, 256, Host::In), Millis(0));
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(held.back().kind, Kind::Hold);
    EXPECT_FALSE(held.back().holdFor.has_value());
    b.device.Reset(Millis(10));
    const auto [data, status] = b.Send({0x3C, 0x01, 0xF4, 0, 0, 0, 0, 0x01, 0x00, 0}, 256);
    EXPECT_EQ(status, kCswFailed);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(b.RequestSense(), kPowerOn);
    EXPECT_EQ(b.Send({0x3C, 0x01, 0xF4, 0, 0, 0, 0, 0x01, 0x00, 0}, 256).first.size(), 256u);

    // The kept sense goes with a reset too: the drive's own 6/29/00 takes its place.
    EXPECT_EQ(b.Send({0x3C, 0x01, 0x77, 0, 0, 0, 0, 0, 8, 0}, 8).second, kCswFailed);
    b.device.Reset(Millis(20));
    EXPECT_TRUE(b.device.KeptSense().empty());
    EXPECT_EQ(b.RequestSense(), kNoSense);
    EXPECT_EQ(b.Send(kTestUnitReady, 0).second, kCswFailed);
    EXPECT_EQ(b.RequestSense(), kPowerOn);
}

// The drive's log gets one entry per command it received, with what the host asked for; the
// kernel's REQUEST SENSE shows the sense it fetched.
TEST(BulkOnly, LogsWhatTheDriveReceived) {
    Bridged b;
    const std::vector<BusStep> steps = b.device.CommandBlock(Cbw(kTestUnitReady, 0, Host::None), Millis(0));
    ASSERT_EQ(steps.front().kind, Kind::Log);
    EXPECT_EQ(steps.front().entry.status, 2);
    const std::vector<BusStep> sense = b.device.CommandBlock(Cbw(kRequestSense6, 18, Host::In), Millis(0));
    ASSERT_EQ(sense.front().kind, Kind::Log);
    EXPECT_EQ(sense.front().entry.cdb[0], 0x03);
    EXPECT_EQ(sense.front().entry.length, 18u);
    ASSERT_EQ(sense.front().entry.dataIn.size(), 18u);
    EXPECT_EQ(sense.front().entry.dataIn[12], 0x29);
}

}  // namespace
}  // namespace vrx::emu
