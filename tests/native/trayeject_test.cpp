// discpop's own drive code, the parts that need no window: which bridge identities it
// accepts, the bytes of its two commands, its pass-through block and its letter search.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "sim_fixture.h"
#include "trayeject/tray_logic.h"

namespace discpop {
namespace {

using vrx::testing::HexBytes;

// A 48-byte identity block with `field` (16 bytes) at `at`, the rest filled with `fill`.
std::vector<std::uint8_t> IdentityBlock(const std::string& field, std::size_t at = kIdentityOffset,
                                        std::uint8_t fill = 0) {
    std::vector<std::uint8_t> block(kIdentityBlockLength, fill);
    std::memcpy(block.data() + at, field.data(), field.size());
    return block;
}

TEST(DiscpopIdentity, AcceptsExactlyTheTwoBridgeIdentitiesOverAllSixteenBytes) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string field;  // 16 bytes
        bool supported;
    };
    const Case cases[] = {
        {"KM27 and four blanks", "QRB 3306KM27    "s, true},
        {"GENERAL and one blank", "QRB 3306GENERAL "s, true},
        {"KM27, a zero byte, three blanks", "QRB 3306KM27\0   "s, false},
        {"KM27 padded with zero bytes", "QRB 3306KM27\0\0\0\0"s, false},
        {"KM27, three blanks, a letter", "QRB 3306KM27   X"s, false},
        {"GENERAL and a zero byte", "QRB 3306GENERAL\0"s, false},
        {"GENERAL and a letter", "QRB 3306GENERALS"s, false},
        {"GENERAL and a tab", "QRB 3306GENERAL\t"s, false},
        {"lower case", "qrb 3306km27    "s, false},
        {"first byte differs", "XRB 3306KM27    "s, false},
        {"another bridge", "XLB 2209 USB3   "s, false},
        {"all zero", std::string(16, '\0'), false},
        {"all blank", std::string(16, ' '), false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.field.size(), kIdentityLength) << c.name;
        EXPECT_EQ(IsSupportedIdentity(IdentityBlock(c.field).data()), c.supported) << c.name;
    }
}

TEST(DiscpopIdentity, LooksOnlyAtBytesSixteenToThirtyOne) {
    // Whatever surrounds the field does not matter...
    EXPECT_TRUE(IsSupportedIdentity(IdentityBlock("QRB 3306KM27    ", kIdentityOffset, 0xFF).data()));
    EXPECT_TRUE(IsSupportedIdentity(IdentityBlock("QRB 3306GENERAL ", kIdentityOffset, ' ').data()));
    // ...and the right text one byte off its place is not the field.
    EXPECT_FALSE(IsSupportedIdentity(IdentityBlock("QRB 3306KM27    ", 15, ' ').data()));
    EXPECT_FALSE(IsSupportedIdentity(IdentityBlock("QRB 3306KM27    ", 17, ' ').data()));
}

// The buffer holds a whole supported identity (what an earlier read left there, or a stale
// copy the system handed back): only the bytes the drive moved count, and the field must be
// among them.
TEST(DiscpopIdentity, TheFieldMustBeAmongTheBytesTheDriveSent) {
    const std::vector<std::uint8_t> stale = IdentityBlock("QRB 3306KM27    ");
    const struct {
        std::uint32_t transferred;
        bool supported;
    } cases[] = {{0, false}, {16, false}, {31, false}, {32, true}, {48, true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsSupportedAnswer(stale.data(), c.transferred), c.supported) << c.transferred << " bytes sent";
}

TEST(DiscpopCommands, CdbBytes) {
    struct Case {
        const char* name;
        Cdb cdb;
        const char* bytes;
    };
    const Case cases[] = {
        {"identity read", ReadBufferCdb(kIdentityBufferId, kIdentityBlockLength),
         "3C 02 F1 00 00 00 00 00 30 00 00 00"},
        {"longest read", ReadBufferCdb(0xF4, 255), "3C 02 F4 00 00 00 00 00 FF 00 00 00"},
        {"eject", EjectCdb(), "1B 00 00 00 02 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) EXPECT_EQ(HexBytes(c.cdb.data(), c.cdb.size()), c.bytes) << c.name;
}

struct BlockCase {
    const char* name;
    std::uint32_t timeout;
    Direction direction;
    std::uint32_t length;
    bool withData;
    Cdb cdb;
};

class DiscpopBlock : public ::testing::TestWithParam<BlockCase> {};

TEST_P(DiscpopBlock, FieldsAndNothingElse) {
    const BlockCase& c = GetParam();
    std::uint8_t data[256];
    PassThroughBlock block;
    std::memset(&block, 0xAA, sizeof block);  // what the last command left behind
    FillPassThrough(block, c.timeout, c.direction, c.length, c.withData ? data : nullptr, c.cdb);

    const PassThroughRequest& r = block.request;
    EXPECT_EQ(r.Length, sizeof(PassThroughRequest));
    EXPECT_EQ(r.ScsiStatus, 0);
    EXPECT_EQ(r.PathId | r.TargetId | r.Lun, 0);
    EXPECT_EQ(r.CdbLength, 12);
    EXPECT_EQ(r.SenseInfoLength, 18);
    EXPECT_EQ(r.DataIn, static_cast<std::uint8_t>(c.direction));
    EXPECT_EQ(r.DataTransferLength, c.length);
    EXPECT_EQ(r.TimeOutValue, c.timeout);
    EXPECT_EQ(r.DataBuffer, c.withData ? data : nullptr);
    EXPECT_EQ(r.SenseInfoOffset, offsetof(PassThroughBlock, sense));
    EXPECT_EQ(HexBytes(r.Cdb, 16), HexBytes(c.cdb.data(), 12) + " 00 00 00 00");

    // Clear the fields just checked: every other byte (padding, gap, sense area) must be 0.
    PassThroughBlock rest = block;
    PassThroughRequest& q = rest.request;
    q.Length = 0;
    q.CdbLength = q.SenseInfoLength = q.DataIn = 0;
    q.DataTransferLength = q.TimeOutValue = q.SenseInfoOffset = 0;
    q.DataBuffer = nullptr;
    std::memset(q.Cdb, 0, 12);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&rest);
    for (std::size_t i = 0; i < sizeof rest; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;

    // The simulated drive's own check of a request, as the storage stack receives it, with
    // discpop's time-outs: 10 s for the identity read, 15 s for the eject.
    const vrx::sim::TimeoutRule discpopTimeouts{360, {{0x3C, 10}, {0x1B, 15}}};
    EXPECT_EQ(vrx::sim::CheckRequest(&block, sizeof block, &block, sizeof block, discpopTimeouts), "");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DiscpopBlock,
    ::testing::Values(BlockCase{"identity", kReadTimeoutSeconds, Direction::DataIn, kIdentityBlockLength, true,
                                ReadBufferCdb(kIdentityBufferId, kIdentityBlockLength)},
                      BlockCase{"eject", kEjectTimeoutSeconds, Direction::NoData, 0, false, EjectCdb()}),
    [](const auto& info) { return std::string(info.param.name); });

// The steps on one drive, over a request that answers as the test says: the outcome is the
// request's and the drive's status together, and a buffer is never read from an earlier answer.
TEST(DiscpopSteps, SupportedOnlyWhenTheIdentityReadIsCarriedOutWithStatusZero) {
    struct Case {
        const char* name;
        bool carriedOut;
        std::uint8_t status;
        const char* writes;  // the identity field the drive sends, or null for no data
        std::uint32_t moved;  // the data bytes the system reports
        bool supported;
    };
    const Case cases[] = {
        {"supported identity, GOOD", true, 0, "QRB 3306KM27    ", 48, true},
        {"supported identity, CHECK CONDITION", true, 2, "QRB 3306KM27    ", 48, false},
        {"supported identity, not carried out", false, 0, "QRB 3306KM27    ", 48, false},
        {"other identity, GOOD", true, 0, "XLB 2209 USB3   ", 48, false},
        // A GOOD answer without data: what the buffer held before is not taken for it.
        {"no data, GOOD, a supported identity left from before", true, 0, nullptr, 48, false},
        // An answer that ends inside the field: the rest is not the drive's.
        {"supported identity, 31 bytes sent", true, 0, "QRB 3306KM27    ", 31, false},
        {"supported identity, exactly its 32 bytes sent", true, 0, "QRB 3306KM27    ", 32, true},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> buffer = IdentityBlock("QRB 3306KM27    ");  // the last drive's answer
        std::vector<Cdb> sent;
        const bool supported = IsSupportedDrive(
            [&](PassThroughBlock& block) {
                Cdb cdb;
                std::memcpy(cdb.data(), block.request.Cdb, cdb.size());
                sent.push_back(cdb);
                EXPECT_EQ(block.request.DataBuffer, buffer.data()) << c.name;
                EXPECT_EQ(block.request.TimeOutValue, kReadTimeoutSeconds) << c.name;
                if (c.writes) std::memcpy(buffer.data() + kIdentityOffset, c.writes, kIdentityLength);
                block.request.ScsiStatus = c.status;
                block.request.DataTransferLength = c.moved;
                return c.carriedOut;
            },
            buffer.data());
        EXPECT_EQ(supported, c.supported) << c.name;
        ASSERT_EQ(sent.size(), 1u) << c.name << ": one read, never repeated";
        EXPECT_EQ(HexBytes(sent[0].data(), 12), "3C 02 F1 00 00 00 00 00 30 00 00 00") << c.name;
    }
}

TEST(DiscpopSteps, EjectIsOneStartStopUnitDoneWhenCarriedOutWithStatusZero) {
    for (auto [carriedOut, status, done] : {std::tuple{true, 0, true}, {true, 2, false}, {false, 0, false}}) {
        int requests = 0;
        EXPECT_EQ(TrayEject([&, carriedOut = carriedOut, status = status](PassThroughBlock& block) {
                      ++requests;
                      EXPECT_EQ(HexBytes(block.request.Cdb, 12), "1B 00 00 00 02 00 00 00 00 00 00 00");
                      EXPECT_EQ(block.request.TimeOutValue, kEjectTimeoutSeconds);
                      EXPECT_EQ(block.request.DataBuffer, nullptr);
                      EXPECT_EQ(block.request.DataTransferLength, 0u);
                      block.request.ScsiStatus = static_cast<std::uint8_t>(status);
                      return carriedOut;
                  }),
                  done);
        EXPECT_EQ(requests, 1);
    }
}

// Records the letters tried; `supported` lists the letters that answer as supported.
struct Probe {
    std::string supported, tried;
    static bool Try(char letter, void* context) {
        auto& p = *static_cast<Probe*>(context);
        p.tried += letter;
        return p.supported.find(letter) != std::string::npos;
    }
};

TEST(DiscpopSearch, FirstSupportedLetterFromStartToZ) {
    struct Case {
        const char* name;
        char start;
        const char* supported;
        char found;
        const char* tried;
    };
    const Case cases[] = {
        {"drives at E and G", 'D', "EG", 'E', "DE"},
        {"none", 'D', "", 'C', "DEFGHIJKLMNOPQRSTUVWXYZ"},
        {"only at Z", 'D', "Z", 'Z', "DEFGHIJKLMNOPQRSTUVWXYZ"},
        {"at D", 'D', "D", 'D', "D"},
        {"lower-case start", 'e', "DG", 'G', "EFG"},
        {"start at z", 'z', "", 'C', "Z"},
        {"C is never tried", 'C', "C", 'C', ""},
        {"below C", 'A', "ABD", 'C', ""},
        {"beyond Z", '[', "Z", 'C', ""},
    };
    for (const Case& c : cases) {
        Probe probe{c.supported, ""};
        EXPECT_EQ(FirstSupportedLetter(c.start, Probe::Try, &probe), c.found) << c.name;
        EXPECT_EQ(probe.tried, c.tried) << c.name;
    }
}

}  // namespace
}  // namespace discpop
