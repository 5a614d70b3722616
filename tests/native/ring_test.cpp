// The ring handler against an area laid out by the kernel header's own structures: the CDB
// and the data where the entry says, answers where the kernel reads them, the tail moved past
// every entry in ring order, around the end of the ring.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "emu/ring.h"
#include "ring_fixture.h"

namespace vrx::emu {
namespace {

constexpr std::uint32_t kRingAt = 128, kRingSize = 512, kDataAt = kRingAt + kRingSize, kAreaSize = 8192;

struct Area {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kAreaSize, 0);
    explicit Area(bool readLength = true) { fixture_init(bytes.data(), kRingAt, kRingSize, readLength); }
    std::uint8_t* data() { return bytes.data(); }
    std::uint32_t Push(std::uint16_t id, std::vector<std::uint8_t> cdb, std::vector<fixture_vector> vectors = {}) {
        return fixture_push_command(bytes.data(), id, cdb.data(), cdb.size(), vectors.data(),
                                    static_cast<std::uint32_t>(vectors.size()));
    }
};

// The target passes as many CDB bytes as the operation code's group has, whatever the host
// sent: the handler reads exactly those.
TEST(Ring, ReadsTheCdbAtTheLengthOfItsGroup) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> cdb;
    } cases[] = {
        {"TEST UNIT READY (6)", {0x00, 0, 0, 0, 0, 0}},
        {"READ BUFFER (10, the 12 the host sent cut)", {0x3C, 0x01, 0xF4, 0, 0, 0, 0, 0x01, 0x00, 0}},
        {"QUIET DRIVE (12, whole)", {0xBB, 0, 0, 0, 0xFE, 0, 0, 0, 0, 0, 0x82, 0}},
        {"vendor C0 (10)", {0xC0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"READ(16) (16)", {0x88, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        Area area;
        area.Push(7, c.cdb);
        Ring ring(area.data(), kAreaSize);
        auto command = ring.Next();
        ASSERT_TRUE(command) << c.name;
        EXPECT_EQ(command->cdb, c.cdb) << c.name;
        EXPECT_EQ(command->commandId, 7) << c.name;
        EXPECT_TRUE(command->data.empty()) << c.name;
    }
}

TEST(Ring, NothingAtTheTailWhenHeadEqualsTail) {
    Area area;
    Ring ring(area.data(), kAreaSize);
    EXPECT_FALSE(ring.Next());
    area.Push(1, {0x00, 0, 0, 0, 0, 0});
    EXPECT_TRUE(ring.Next());
}

// Data out gathered from two vectors in order; data in scattered into them, no more than they hold.
TEST(Ring, DataTravelsThroughEveryVectorBothWays) {
    Area area;
    const fixture_vector first{kDataAt + 1024, 100}, second{kDataAt + 64, 156};  // out of address order
    area.Push(3, {0x3B, 0x01, 0xFA, 0, 0, 0, 0, 0x01, 0x00, 0}, {first, second});
    for (std::uint32_t i = 0; i < 100; ++i) area.bytes[first.offset + i] = static_cast<std::uint8_t>(i);
    for (std::uint32_t i = 0; i < 156; ++i) area.bytes[second.offset + i] = static_cast<std::uint8_t>(100 + i);
    Ring ring(area.data(), kAreaSize);
    auto command = ring.Next();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->DataLength(), 256u);
    std::vector<std::uint8_t> out(256);
    EXPECT_EQ(ring.ReadData(*command, out), 256u);
    std::vector<std::uint8_t> expected(256);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(out, expected);

    std::vector<std::uint8_t> in(300);
    std::iota(in.begin(), in.end(), 7);
    EXPECT_EQ(ring.WriteData(*command, in), 256u);
    EXPECT_EQ(area.bytes[first.offset], 7);
    EXPECT_EQ(area.bytes[first.offset + 99], 106);
    EXPECT_EQ(area.bytes[second.offset], 107);
    EXPECT_EQ(area.bytes[second.offset + 155], static_cast<std::uint8_t>(262));
    EXPECT_EQ(area.bytes[second.offset + 156], 0) << "written past the vector";
}

// The answer lies where the kernel reads it: status, the whole sense area (zeroed behind what
// was given), the read length with its flag only where the kernel takes it; the tail moves past
// the entry.
TEST(Ring, AnswerLandsInTheEntryAndMovesTheTail) {
    for (bool capable : {true, false}) {
        Area area(capable);
        const std::uint32_t at = area.Push(9, {0x3C, 0x02, 0xF1, 0, 0, 0, 0, 0, 48, 0}, {{kDataAt, 48}});
        Ring ring(area.data(), kAreaSize);
        auto command = ring.Next();
        ASSERT_TRUE(command);
        RingAnswer answer;
        answer.status = 2;
        answer.sense = {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x24, 0x00, 0, 0, 0, 0};
        answer.readLength = 20;
        ring.Complete(*command, answer);
        EXPECT_EQ(fixture_status(area.data(), at), 2);
        const std::uint8_t* sense = fixture_sense(area.data(), at);
        EXPECT_EQ(0, std::memcmp(sense, answer.sense.data(), 18));
        for (int i = 18; i < 96; ++i) ASSERT_EQ(sense[i], 0) << "sense byte " << i << " left from the request";
        EXPECT_EQ(fixture_cmd_id(area.data(), at), 9) << "the command id must stay";
        if (capable) {
            EXPECT_EQ(fixture_read_len(area.data(), at), 20u);
            EXPECT_EQ(fixture_uflags(area.data(), at), 0x2);
        } else {
            EXPECT_EQ(fixture_uflags(area.data(), at), 0) << "read length flagged for a kernel that does not take it";
        }
        EXPECT_EQ(fixture_tail(area.data()), fixture_head(area.data()));
        EXPECT_FALSE(ring.Next());
    }
}

// Entries that do not fit before the ring's end are preceded by padding, and the tail wraps to 0.
TEST(Ring, WrapsAroundPastPadding) {
    Area area;
    Ring ring(area.data(), kAreaSize);
    const std::vector<std::uint8_t> tur = {0x00, 0, 0, 0, 0, 0};
    std::uint16_t id = 0;
    int wrapped = 0;
    std::uint32_t previous = 0;
    for (int round = 0; round < 40; ++round) {
        const std::uint32_t at = area.Push(++id, round % 3 ? tur : std::vector<std::uint8_t>{0xBB, 0, 0, 0, 0xFE, 0, 0, 0, 0, 0, 0x80, 0},
                                           round % 2 ? std::vector<fixture_vector>{{kDataAt, 8}} : std::vector<fixture_vector>{});
        if (at < previous) ++wrapped;
        previous = at;
        auto command = ring.Next();
        ASSERT_TRUE(command) << "round " << round;
        EXPECT_EQ(command->entryOffset, at);
        EXPECT_EQ(command->commandId, id);
        ring.Complete(*command, RingAnswer{});
        EXPECT_EQ(fixture_status(area.data(), at), 0);
        EXPECT_EQ(fixture_tail(area.data()), fixture_head(area.data())) << "round " << round;
    }
    EXPECT_GE(wrapped, 2) << "the test did not go round the ring";
}

// Several entries waiting (as many as the small ring holds): answered one by one, in ring order.
TEST(Ring, SeveralWaitingEntriesInOrder) {
    Area area;
    for (std::uint16_t id = 1; id <= 3; ++id) area.Push(id, {0x00, 0, 0, 0, 0, 0});
    Ring ring(area.data(), kAreaSize);
    for (std::uint16_t id = 1; id <= 3; ++id) {
        auto command = ring.Next();
        ASSERT_TRUE(command);
        EXPECT_EQ(command->commandId, id);
        RingCommand notAtTail = *command;
        notAtTail.entryOffset += 8;
        EXPECT_THROW(ring.Complete(notAtTail, RingAnswer{}), std::logic_error);
        ring.Complete(*command, RingAnswer{});
    }
    EXPECT_FALSE(ring.Next());
}

TEST(Ring, TaskManagementEntriesAreSkipped) {
    Area area;
    area.Push(1, {0x00, 0, 0, 0, 0, 0});
    Ring ring(area.data(), kAreaSize);
    auto first = ring.Next();
    ASSERT_TRUE(first);
    fixture_push_tmr(area.data(), 1);
    area.Push(2, {0x12, 0, 0, 0, 36, 0}, {{kDataAt, 36}});
    ring.Complete(*first, RingAnswer{});
    auto second = ring.Next();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->commandId, 2);
    EXPECT_EQ(ring.SkippedTaskEntries(), 1);
}

TEST(Ring, UnknownOperationIsFlagged) {
    Area area;
    const std::uint32_t at = area.Push(4, {0x00, 0, 0, 0, 0, 0});
    Ring ring(area.data(), kAreaSize);
    auto command = ring.Next();
    ASSERT_TRUE(command);
    RingAnswer answer;
    answer.unknownOperation = true;
    ring.Complete(*command, answer);
    EXPECT_EQ(fixture_uflags(area.data(), at) & 0x1, 0x1);
}

// A ring out of step is not read on: a zero length would loop for ever, an offset outside the
// area would read foreign memory.
TEST(Ring, BrokenEntriesAreRefused) {
    struct Case {
        const char* name;
        void (*breakIt)(Area&, std::uint32_t at);
    } cases[] = {
        {"length 0", [](Area& a, std::uint32_t at) { fixture_set_length(a.data(), at, 0); }},
        {"length beyond the ring", [](Area& a, std::uint32_t at) { fixture_set_length(a.data(), at, kRingSize + 8); }},
        {"CDB outside the area", [](Area& a, std::uint32_t at) { fixture_set_cdb_off(a.data(), at, kAreaSize + 4); }},
        {"CDB at the area's last bytes", [](Area& a, std::uint32_t at) { fixture_set_cdb_off(a.data(), at, kAreaSize - 2); }},
    };
    for (const Case& c : cases) {
        Area area;
        const std::uint32_t at = area.Push(1, {0x00, 0, 0, 0, 0, 0});
        c.breakIt(area, at);
        Ring ring(area.data(), kAreaSize);
        EXPECT_THROW(ring.Next(), std::runtime_error) << c.name;
    }
    Area area;
    area.Push(1, {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}, {{kAreaSize - 16, 2048}});
    Ring ring(area.data(), kAreaSize);
    EXPECT_THROW(ring.Next(), std::runtime_error) << "data vector outside the area";
}

TEST(Ring, MailboxMustDescribeARingInsideTheArea) {
    Area area;
    EXPECT_NO_THROW(Ring(area.data(), kAreaSize));
    EXPECT_THROW(Ring(area.data(), kRingAt + kRingSize - 1), std::runtime_error);
    area.bytes[0] = 1;  // mailbox version 1
    EXPECT_THROW(Ring(area.data(), kAreaSize), std::runtime_error);
}

}  // namespace
}  // namespace vrx::emu
