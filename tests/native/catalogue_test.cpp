// Every operation's bytes on the wire, read back from the simulated computer's trace.
#include <functional>

#include "sim_fixture.h"

namespace vrx::testing {
namespace {

// One command an operation must put on the wire. The cdb is compared as text, so it has to be
// spelled as HexBytes prints it: two upper-case digits a byte, single spaces between. The rows
// list all 12 bytes, with the zeros that follow a shorter command written out.
struct Sent {
    const char* cdb;
    DataDirection direction;
    // Compared apart from the direction: ClearErrorCounters is Out with length 0, and a row saying
    // NoData with length 0 would not match it.
    std::uint32_t length;
    const char* dataOut = "";  // hex of the leading bytes sent; the rest must be zero
};

struct OperationCase {
    const char* name;
    // Takes no drive, since the operations work on the current one; a drive must therefore be open
    // before this is called.
    std::function<void()> run;
    // In the order sent. A missing, additional or swapped command fails the case.
    std::vector<Sent> expected;
};

constexpr auto In = DataDirection::In;
constexpr auto Out = DataDirection::Out;
constexpr auto NoData = DataDirection::None;

// The two quiet-mode setters use different codes in byte 10 (counted from 0) for the same mode:
// Quiet is 82 from SetQuietMode but 81 from SetQuietModeAlt, and ApplySettings sends 81. In the
// exact-rip page, byte 5 follows the save argument and byte 6 the real-time one, so Off with
// real-time alone ends in 00 01.
std::vector<OperationCase> Cases() {
    using Block = std::array<std::uint8_t, 256>;
    // Vendor buffer commands carry offset and length as three bytes each, highest first: offset
    // 0x123456 is 12 34 56 in bytes 3 to 5, and length 0x102 is 00 01 02 in bytes 6 to 8.
    return {
        {"ReadInquiryData", [] { Block b{}; ReadInquiryData(b); },
         {{"12 00 00 00 FE 00 00 00 00 00 00 00", In, 254}}},
        {"ReadModelName", [] { ReadModelName(); }, {{"12 00 00 00 FE 00 00 00 00 00 00 00", In, 254}}},
        {"IsMakerDrive", [] { IsMakerDrive(); }, {{"12 00 00 00 FE 00 00 00 00 00 00 00", In, 254}}},
        {"ReadFeatureState", [] { FeatureState s; ReadFeatureState(s); },
         {{"3C 01 F4 00 00 00 00 01 00 00 00 00", In, 256}}},
        {"GetQuietMode", [] { GetQuietMode(); }, {{"3C 01 F4 00 00 00 00 01 00 00 00 00", In, 256}}},
        {"SetQuietMode PersistentQuiet save", [] { SetQuietMode(QuietMode::PersistentQuiet, true); },
         {{"BB 00 00 00 FE 00 00 00 00 00 C3 00", NoData, 0}}},
        {"SetQuietMode Off", [] { SetQuietMode(QuietMode::Off, false); },
         {{"BB 00 00 00 FE 00 00 00 00 00 80 00", NoData, 0}}},
        {"SetQuietMode Quiet", [] { SetQuietMode(QuietMode::Quiet, false); },
         {{"BB 00 00 00 FE 00 00 00 00 00 82 00", NoData, 0}}},
        {"SetQuietModeAlt Off", [] { SetQuietModeAlt(QuietMode::Off); },
         {{"BB 00 00 00 FE 00 00 00 00 00 83 00", NoData, 0}}},
        {"SetQuietModeAlt Performance", [] { SetQuietModeAlt(QuietMode::Performance); },
         {{"BB 00 00 00 FE 00 00 00 00 00 80 00", NoData, 0}}},
        {"SetQuietModeAlt Quiet", [] { SetQuietModeAlt(QuietMode::Quiet); },
         {{"BB 00 00 00 FE 00 00 00 00 00 81 00", NoData, 0}}},
        {"SetQuietModeAlt PersistentQuiet", [] { SetQuietModeAlt(QuietMode::PersistentQuiet); },
         {{"BB 00 00 00 FE 00 00 00 00 00 82 00", NoData, 0}}},
        {"SetExactRipMode Master real-time save", [] { SetExactRipMode(ExactRipMode::Master, true, true); },
         {{"3B 01 FA 00 00 00 00 01 00 00 00 00", Out, 256, "01 80 01 08 40 01 01"}}},
        {"SetExactRipMode Off real-time", [] { SetExactRipMode(ExactRipMode::Off, true, false); },
         {{"3B 01 FA 00 00 00 00 01 00 00 00 00", Out, 256, "01 80 00 00 00 00 01"}}},
        {"SetExactRipMode Perfect", [] { SetExactRipMode(ExactRipMode::Perfect, false, false); },
         {{"3B 01 FA 00 00 00 00 01 00 00 00 00", Out, 256, "01 80 01 FE 01 00 00"}}},
        {"SetEjectAtPowerOn on", [] { SetEjectAtPowerOn(true); },
         {{"3B 01 FA 00 00 00 00 01 00 00 00 00", Out, 256, ""},
          {"3B 01 FA 00 00 00 00 01 00 00 00 00", Out, 256, "0F 00 01"}}},
        {"SetEjectAtPowerOn off", [] { SetEjectAtPowerOn(false); },
         {{"3B 01 FA 00 00 00 00 01 00 00 00 00", Out, 256, ""},
          {"3B 01 FA 00 00 00 00 01 00 00 00 00", Out, 256, "0F"}}},
        {"RestoreFactoryDefaults", [] { RestoreFactoryDefaults(); },
         {{"BB 00 00 00 FE 00 00 00 00 00 C2 00", NoData, 0},
          {"3B 01 FA 00 00 00 00 01 00 00 00 00", Out, 256, "01 80 00 00 00 01 00"},
          {"3B 01 FA 00 00 00 00 01 00 00 00 00", Out, 256, ""},
          {"3B 01 FA 00 00 00 00 01 00 00 00 00", Out, 256, "0F 00 00"}}},
        {"ApplySettings", [] { ApplySettings({QuietMode::Quiet, ExactRipMode::Perfect, true, true}, true); },
         {{"BB 00 00 00 FE 00 00 00 00 00 81 00", NoData, 0},
          {"BB 00 00 00 FE 00 00 00 00 00 C2 00", NoData, 0},
          {"3B 01 FA 00 00 00 00 01 00 00 00 00", Out, 256, "01 80 01 FE 01 01 01"},
          {"3B 01 FA 00 00 00 00 01 00 00 00 00", Out, 256, ""},
          {"3B 01 FA 00 00 00 00 01 00 00 00 00", Out, 256, "0F 00 01"}}},
        {"ReadErrorCounters", [] { ErrorCounters c; ReadErrorCounters(c); },
         {{"3C 02 F5 00 00 00 00 00 20 00 00 00", In, 32}}},
        {"ClearErrorCounters", [] { ClearErrorCounters(); }, {{"3B 02 F5 00 00 00 00 00 00 00 00 00", Out, 0}}},
        {"StopDisc", [] { StopDisc(); }, {{"1B 00 00 00 00 00 00 00 00 00 00 00", NoData, 0}}},
        {"EjectDisc immediate", [] { EjectDisc(true); }, {{"1B 01 00 00 02 00 00 00 00 00 00 00", NoData, 0}}},
        {"EjectDisc", [] { EjectDisc(false); }, {{"1B 00 00 00 02 00 00 00 00 00 00 00", NoData, 0}}},
        {"IsDiscPresent", [] { IsDiscPresent(); }, {{"51 00 00 00 00 00 00 00 22 00 00 00", In, 34}}},
        {"StartPowerTest", [] { StartPowerTest(); }, {{"3B 02 E6 01 00 00 00 00 00 00 00 00", Out, 0}}},
        {"ReadPowerTestResult", [] { ReadPowerTestResult(); }, {{"3C 02 E6 01 00 00 00 00 08 00 00 00", In, 8}}},
        {"ForceEject", [] { ForceEject(); }, {{"3B 02 E6 02 00 00 00 00 00 00 00 00", Out, 0}}},
        {"ReadVendorBuffer 24-bit fields", [] { std::uint8_t b[8]; ReadVendorBuffer(2, 0xE6, 0x010000, 8, b); },
         {{"3C 02 E6 01 00 00 00 00 08 00 00 00", In, 8}}},
        {"WriteVendorBuffer 24-bit fields",
         [] { static std::uint8_t b[0x102] = {0xAB}; WriteVendorBuffer(7, 0x42, 0x123456, 0x102, b); },
         {{"3B 07 42 12 34 56 00 01 02 00 00 00", Out, 0x102, "AB"}}},
    };
}

class OnTheWire : public SimTest {};

// All cases run in table order against one opened drive, so whatever an operation leaves behind is
// there for the next.
TEST_F(OnTheWire, EveryOperationSendsItsBytes) {
    OpenScripted('E');
    for (const OperationCase& c : Cases()) {
        // Without this the count below would include the commands of the cases before.
        computer.ClearTrace();
        c.run();
        const std::vector<sim::TraceEntry> sent = computer.Commands();
        // Has to stop the test, because the loop indexes the expected list by the position in the
        // sent one.
        ASSERT_EQ(sent.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            const Sent& want = c.expected[i];
            SCOPED_TRACE(std::string(c.name) + ", command " + std::to_string(i + 1));
            EXPECT_EQ(HexBytes(sent[i].cdb), want.cdb);
            EXPECT_EQ(sent[i].direction, want.direction);
            EXPECT_EQ(sent[i].length, want.length);
            // The same limit holds for every operation, quick or slow, so it is not a column of
            // the table.
            EXPECT_EQ(sent[i].timeoutSeconds, 360u);
            if (want.direction == Out) {
                ASSERT_EQ(sent[i].dataOut.size(), want.length);
                // Bytes written as hex with spaces take 3n - 1 characters, so adding one and
                // dividing by 3 gives n: "0F 00 01" has 8 characters, (8 + 1) / 3 = 3 bytes.
                const std::size_t lead = (std::string(want.dataOut).size() + 1) / 3;
                EXPECT_EQ(HexBytes(sent[i].dataOut.data(), lead), want.dataOut);
                // For "0F 00 01" this covers bytes 3 to 255. It stops at the first stray byte
                // instead of reporting each.
                for (std::size_t k = lead; k < sent[i].dataOut.size(); ++k)
                    ASSERT_EQ(sent[i].dataOut[k], 0) << "data byte " << k;
            }
        }
    }
}

// The device is only attached, not opened, because ReadIdentity opens the drive itself and must
// give the handle back.
TEST_F(OnTheWire, IdentityProbeOpensReadsAndCloses) {
    computer.AttachDevice('E', std::make_unique<ScriptedDevice>());
    ReadIdentity('E');
    // Exactly one command is required here, which also makes the index 0 below valid.
    ASSERT_EQ(CdbsSent(), std::vector<std::string>{"3C 02 F1 00 00 00 00 00 30 00 00 00"});
    EXPECT_EQ(computer.Commands()[0].length, 48u);
    EXPECT_EQ(computer.OpenHandles(), 0);
    // The drive stays the current target after its handle is closed.
    EXPECT_EQ(CurrentDriveTarget().letter, 'E');
}

// 0x1000000 is the first value that does not fit in three bytes; cut to 24 bits it would become 0.
// The read tries it as the offset, the write as the length.
TEST_F(OnTheWire, FieldsBeyond24BitsSendNothing) {
    OpenScripted('E');
    std::uint8_t b[8] = {};
    EXPECT_FALSE(ReadVendorBuffer(2, 0xE6, 0x1000000, 8, b));
    EXPECT_EQ(CurrentDriveTarget().lastStatus, CommandStatus::OtherError);
    EXPECT_FALSE(WriteVendorBuffer(2, 0xE6, 0, 0x1000000, b));
    // The trace is not cleared after opening, so this also requires that OpenScripted leaves no
    // command in it.
    EXPECT_TRUE(computer.Commands().empty());
}

// Needs no fixture: the pages are built and examined without a drive.
TEST(Catalogue, SettingsPagesAreWholeAndZeroPadded) {
    const SettingsPage master = ExactRipPage(ExactRipMode::Master, true, true);
    EXPECT_EQ(HexBytes(master.data(), 8), "01 80 01 08 40 01 01 00");
    const SettingsPage eject = EjectAtPowerOnPage(true);
    EXPECT_EQ(HexBytes(eject.data(), 4), "0F 00 01 00");
    // The OR is zero only when both pages have a zero at that place.
    for (std::size_t i = 8; i < 256; ++i) ASSERT_EQ(master[i] | eject[i], 0) << i;
}

}  // namespace
}  // namespace vrx::testing
