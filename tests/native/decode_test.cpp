// Decoding what the drive returns: the state block, the counters, the power-test value,
// the identity field and the INQUIRY texts.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "command/commands.h"

namespace vrx {
namespace {

using Block = std::array<std::uint8_t, 256>;

// Builds a state block from offset and value pairs; offsets not named keep FeatureState's default.
FeatureState StateWith(std::map<int, std::uint8_t> bytes) {
    FeatureState s;
    for (auto [at, v] : bytes) s.bytes[at] = v;
    return s;
}

// Byte 2 decides when it is 0 to 3, even against byte 3: the pair 0, 3 is Off. With any other
// tested value, 4 or 0xFF, byte 3 decides, and there the unknown value 7 reads as Quiet.
TEST(FeatureStateDecoding, QuietMode) {
    struct Case {
        std::uint8_t byte2, byte3;
        QuietMode expected;
    } cases[] = {
        {0, 3, QuietMode::Off},           {1, 0, QuietMode::Performance},
        {2, 0, QuietMode::Quiet},         {3, 0, QuietMode::PersistentQuiet},  // byte 3 not consulted
        {0xFF, 0, QuietMode::Off},        {0xFF, 1, QuietMode::Performance},
        {0xFF, 2, QuietMode::Quiet},      {0xFF, 7, QuietMode::Quiet},
        {0xFF, 3, QuietMode::PersistentQuiet}, {4, 1, QuietMode::Performance},
    };
    // The casts to int matter for the message: a uint8_t would be printed as a character.
    for (const Case& c : cases)
        EXPECT_EQ(DecodeQuietMode(StateWith({{2, c.byte2}, {3, c.byte3}})), c.expected)
            << "bytes 2, 3 = " << int(c.byte2) << ", " << int(c.byte3);
}

// Byte 4 at zero means Off. Otherwise byte 5 selects the level: 0xFE is Perfect and the other
// tested values are Master. The row with 0x80 shows that byte 4 is tested for non-zero, not for
// its lowest bit.
TEST(FeatureStateDecoding, ExactRipMode) {
    struct Case {
        std::uint8_t byte4, byte5;
        ExactRipMode expected;
    } cases[] = {
        {0, 0xFE, ExactRipMode::Off}, {1, 0xFE, ExactRipMode::Perfect}, {0x80, 0xFE, ExactRipMode::Perfect},
        {1, 0, ExactRipMode::Master}, {1, 0x08, ExactRipMode::Master},  {1, 0xFF, ExactRipMode::Master},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetExactRipMode(StateWith({{4, c.byte4}, {5, c.byte5}})), c.expected)
            << "bytes 4, 5 = " << int(c.byte4) << ", " << int(c.byte5);
}

TEST(FeatureStateDecoding, FlagsAndEjectAtPowerOn) {
    // Eject at power-on is set by the value 1 alone, so 2 and 0xFF read as off. The two real-time
    // bytes below follow another rule and accept other non-zero values, here 0x80 and 7.
    EXPECT_TRUE(StateWith({{40, 1}}).EjectAtPowerOn());
    EXPECT_FALSE(StateWith({{40, 2}}).EjectAtPowerOn());
    EXPECT_FALSE(StateWith({{40, 0xFF}}).EjectAtPowerOn());
    EXPECT_TRUE(StateWith({{28, 0x80}}).RealTimeOn());
    EXPECT_TRUE(StateWith({{29, 7}}).RealTimeAvailable());

    const DriveSettings zeros = SettingsFromState(FeatureState{});
    EXPECT_EQ(zeros.quiet, QuietMode::Off);
    EXPECT_EQ(zeros.exactRip, ExactRipMode::Off);
    EXPECT_FALSE(zeros.realTime);
    EXPECT_FALSE(zeros.ejectAtPowerOn);
}

TEST(CounterDecoding, BigEndianFieldsInRecordOrder) {
    Block block{};
    // Three 32-bit numbers, highest byte first: 00 00 27 10 is 10000 and 00 01 19 40 is 72000.
    const std::uint8_t bytes[] = {0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x27, 0x10, 0x00, 0x01, 0x19, 0x40};
    std::memcpy(block.data(), bytes, sizeof bytes);
    const ErrorCounters c = DecodeErrorCounters(block);
    EXPECT_EQ(c.errorCount, 5u);
    EXPECT_EQ(c.transferredSectors, 10000u);
    EXPECT_EQ(c.lastSectorTime, 72000u);

    block.fill(0);
    // A first field of all ones must come out as the largest unsigned value, not as -1.
    block[0] = block[1] = block[2] = block[3] = 0xFF;
    EXPECT_EQ(DecodeErrorCounters(block).errorCount, 4294967295u);
}

// 0x1130 is 4400. Bytes 0 to 3 are ignored even when all are 0xFF, and the top bit of byte 4
// belongs to the value.
TEST(PowerTestDecoding, BytesFourToSeven) {
    EXPECT_EQ(DecodePowerTestResult({0, 0, 0, 0, 0, 0, 0x11, 0x30}), 4400u);
    EXPECT_EQ(DecodePowerTestResult({0, 0, 0, 0, 0, 0, 0x11, 0x31}), 4401u);
    EXPECT_EQ(DecodePowerTestResult({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}), 0u);
    EXPECT_EQ(DecodePowerTestResult({0, 0, 0, 0, 0x80, 0, 0, 1}), 0x80000001u);
}

// Puts the field at offset 16 of a zeroed block. The copy is not bounded, so the field may have at
// most 240 bytes.
Block IdentityBlock(const std::string& field) {
    Block b{};
    std::memcpy(&b[16], field.data(), field.size());
    return b;
}

TEST(IdentityRule, AcceptsEitherBridgeAnywhereInTheField) {
    // The row with embedded zeros gives its length, 16, to the string constructor; from the bare
    // literal the string would end at the first zero.
    struct Case {
        std::string field;  // bytes from offset 16
        bool accepted;
    } cases[] = {
        {"QRB 3306KM27    ", true},
        {"QRB 3306GENERAL ", true},
        {"QRB 3306GENERAL", true},
        {std::string("QRB 3306KM27\0\0\0\0", 16), true},
        {"QRB 3306KM2     ", false},  // the first identity without its last character
        {"qrb 3306km27    ", false},  // case matters
        {" QRB 3306KM27   ", true},
        {"XLB 2209 USB3   ", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const std::string text = IdentityText(IdentityBlock(c.field));
        EXPECT_EQ(IsSupportedIdentity(text), c.accepted) << '"' << c.field << '"';
    }
}

TEST(IdentityRule, TextStopsAtOffset32WithoutAZeroByte) {
    Block b = IdentityBlock("ABCDEFGHIJKLMNOP");
    // Sixteen letters fill offsets 16 to 31 and leave no terminator, so only a length limit can
    // stop the text.
    b[32] = 'Q';  // the field is full: the text must not run on
    EXPECT_EQ(IdentityText(b), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(IdentityText(IdentityBlock(std::string("QRB\0 3306KM27", 13))), "QRB");
}

// Places the text at offset 8, where the INQUIRY vendor field starts. At most 248 bytes fit.
Block Inquiry(const std::string& from8) {
    Block b{};
    std::memset(&b[8], 0, 248);
    std::memcpy(&b[8], from8.data(), from8.size());
    return b;
}

TEST(InquiryTexts, LabelHoldsLetterAndThirtySevenCharacters) {
    const Block inquiry = Inquiry("TALVORENBD-RE VRX-K210  1.06K210-0001   MORE");
    // "E : " is 4 characters and the text is cut after 37 more, which makes 41; the padding and
    // "MORE" are dropped. A zero byte ends the text sooner.
    EXPECT_EQ(DriveLabel('E', inquiry), "E : TALVORENBD-RE VRX-K210  1.06K210-0001");
    EXPECT_EQ(DriveLabel('E', inquiry).size(), 41u);
    EXPECT_EQ(DriveLabel('G', Block{}), "G : ");
    EXPECT_EQ(DriveLabel('F', Inquiry(std::string("AB\0CD", 5))), "F : AB");
}

TEST(InquiryTexts, ModelName) {
    EXPECT_EQ(ModelName(Inquiry("TALVORENBD-RE VRX-K210  1.06K210-0001   ")), "VRX-K210");
    // 43 characters without the known identifier. The fallback is the first 40 as they stand, so
    // "XYZ" is cut off and padding is not trimmed.
    const std::string other = "OPTIWAREDVD-RW DW-880   2.10ABCDEFGHIJKLXYZ";
    EXPECT_EQ(ModelName(Inquiry(other)), other.substr(0, 40));
    EXPECT_EQ(ModelName(Inquiry(std::string("OPTI\0WARE", 9))), "OPTI");
    EXPECT_EQ(ModelName(Block{}), "");
    // The identifier split by the 40-character limit is not found.
    EXPECT_EQ(ModelName(Inquiry(std::string(36, 'x') + "VRX-K210")), std::string(36, 'x') + "VRX-");
}

}  // namespace
}  // namespace vrx
