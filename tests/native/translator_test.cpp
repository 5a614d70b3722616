// The translation between a front door and the simulated drive: the same answers as behind the storage
// seam for the drive's own commands (CDBs cut to the length the target passes), and an optical
// drive's answers to what a host's driver sends on attach.
#include <gtest/gtest.h>

#include <vector>

#include "emu/translator.h"
#include "sim/shapes.h"
#include "sim/sim.h"

namespace vrx::emu {
namespace {

using Bytes = std::vector<std::uint8_t>;
using sim::Millis;

// The CDB as the target hands it over: as many bytes as the operation code's group has.
Bytes AsTargetPasses(const Cdb& cdb) {
    // The top three bits of the operation code pick the length: 0x12 is in group 0 and passes as 6
    // bytes, 0x3C in group 1 as 10, 0xBB in group 5 as 12. The cut at 12 keeps the 16 of group 4
    // from copying past the end of the CDB.
    static constexpr std::size_t kByGroup[8] = {6, 10, 10, 12, 16, 12, 10, 10};
    return Bytes(cdb.begin(), cdb.begin() + std::min<std::size_t>(12, kByGroup[cdb[0] >> 5]));
}

// One command for both drives. The length is what the host allows to move, which a data-in step
// needs although its dataOut is empty.
struct Step {
    const char* name;
    Cdb cdb;
    DataDirection direction;
    std::uint32_t length;
    Bytes dataOut;
};

// The given bytes lead and zeros fill up to 256, the length the WRITE BUFFER step names in its
// CDB. The copy does not check the size, so the head must not be longer than the page.
Bytes SettingsPage(std::initializer_list<std::uint8_t> head) {
    Bytes page(256, 0);
    std::copy(head.begin(), head.end(), page.begin());
    return page;
}

// What discctl and the panel send, in an order that walks the model through its states.
const std::vector<Step>& DriveSteps() {
    // The order matters. INQUIRY comes before the first TEST UNIT READY, which takes the power-on
    // attention; the feature state is read before and after the settings change; the eject has to
    // precede the step that expects an open tray. A step put in between changes what the later
    // ones meet.
    static const std::vector<Step> steps = {
        {"INQUIRY", {0x12, 0, 0, 0, 96}, DataDirection::In, 96, {}},
        {"TEST UNIT READY (power-on attention)", {0x00}, DataDirection::None, 0, {}},
        {"TEST UNIT READY", {0x00}, DataDirection::None, 0, {}},
        {"identity", {0x3C, 0x02, 0xF1, 0, 0, 0, 0, 0, 48}, DataDirection::In, 48, {}},
        {"feature state", {0x3C, 0x01, 0xF4, 0, 0, 0, 0, 0x01, 0x00}, DataDirection::In, 256, {}},
        {"ExactRip Perfect, saved", {0x3B, 0x01, 0xFA, 0, 0, 0, 0, 0x01, 0x00}, DataDirection::Out, 256,
         SettingsPage({0x01, 0x80, 0x01, 0xFE, 0x01, 0x01, 0x00})},
        {"quiet: alternate", {0xBB, 0, 0, 0, 0xFE, 0, 0, 0, 0, 0, 0x80 + 3, 0}, DataDirection::None, 0, {}},
        {"quiet: performance", {0xBB, 0, 0, 0, 0xFE, 0, 0, 0, 0, 0, 0x80 + 1, 0}, DataDirection::None, 0, {}},
        {"feature state again", {0x3C, 0x01, 0xF4, 0, 0, 0, 0, 0x01, 0x00}, DataDirection::In, 256, {}},
        {"error counters", {0x3C, 0x02, 0xF5, 0, 0, 0, 0, 0, 32}, DataDirection::In, 32, {}},
        {"power test start", {0x3B, 0x02, 0xE6, 0x01, 0, 0}, DataDirection::Out, 0, {}},
        {"power test result", {0x3C, 0x02, 0xE6, 0x01, 0, 0, 0, 0, 8}, DataDirection::In, 8, {}},
        {"disc information", {0x51, 0, 0, 0, 0, 0, 0, 0, 34}, DataDirection::In, 34, {}},
        {"bad buffer", {0x3C, 0x01, 0x77, 0, 0, 0, 0, 0, 8}, DataDirection::In, 8, {}},
        {"eject", {0x1B, 0, 0, 0, 0x02}, DataDirection::None, 0, {}},
        {"TEST UNIT READY, tray open", {0x00}, DataDirection::None, 0, {}},
        {"forced eject", {0x3B, 0x02, 0xE6, 0x02, 0, 0}, DataDirection::Out, 0, {}},
    };
    return steps;
}

// One model, two front doors: every command of the drive's own answered alike behind the seam
// (the whole 12-byte CDB) and through the target (the CDB as the target passes it).
TEST(Translator, AnswersAsTheSeamDoes) {
    sim::VrxConfig config;
    // The result is asked for one step, 10 ms, after the start, so the power test must not take
    // any simulated time.
    config.powerTestTime = Millis(0);
    // Each drive keeps its own state, so both must start from the same configuration and get the
    // same commands at the same times to stay comparable.
    sim::VrxDrive behindSeam(config), behindTarget(config);
    Translator door(behindTarget, {});
    Millis now{100};
    for (const Step& s : DriveSteps()) {
        // The model works on a caller's buffer: it reads data-out from it and writes data-in to
        // it. A copy grown to the step's length gives it that room and leaves the shared table as
        // it was.
        Bytes seamData = s.dataOut;
        seamData.resize(s.length);
        const sim::Outcome o = behindSeam.Execute(sim::Command{s.cdb, s.direction, seamData.data(), s.length, now});
        const Served served = door.Serve(AsTargetPasses(s.cdb), s.dataOut, s.length, now);
        EXPECT_EQ(served.status, o.status) << s.name;
        // Status 2 is CHECK CONDITION. The seam reports its sense as three values, the door as 18
        // bytes in fixed format (0x70), with the key in byte 2 and the two additional codes in
        // bytes 12 and 13. For the power-on attention these are 6, 0x29 and 0.
        if (o.status == 2) {
            ASSERT_EQ(served.sense.size(), 18u) << s.name;
            EXPECT_EQ(served.sense[0], 0x70) << s.name;
            EXPECT_EQ(SenseCode(served.sense[2], served.sense[12], served.sense[13]), o.sense) << s.name;
        } else {
            EXPECT_TRUE(served.sense.empty()) << s.name;
        }
        // The door must return exactly the bytes the drive moved, not the whole allocation, so the
        // seam's buffer is cut to the transferred count before comparing.
        if (s.direction == DataDirection::In)
            EXPECT_EQ(served.dataIn, Bytes(seamData.begin(), seamData.begin() + o.transferred)) << s.name;
        else
            EXPECT_TRUE(served.dataIn.empty()) << s.name;
        // The door got the shortened CDB, yet its trace must equal the 12-byte one. INQUIRY
        // arrives as 6 bytes, for instance, and is traced with six zeros behind them.
        EXPECT_EQ(served.entry.cdb, s.cdb) << s.name << ": traced CDB";
        EXPECT_EQ(served.entry.direction, s.direction) << s.name;
        now += Millis(10);
    }
    // Equal answers alone would not show a settings page stored differently, so the settings in
    // force and the saved ones are compared at the end too.
    EXPECT_EQ(behindTarget.Current(), behindSeam.Current());
    EXPECT_EQ(behindTarget.Saved(), behindSeam.Saved());
    EXPECT_EQ(behindTarget.ForcedEjects(), 1);
}

struct Answer {
    std::uint8_t status;
    SenseCode sense;
    Bytes data;
};

// For commands that send no data. The time stays at zero unless given, so a test about spinning up
// must pass its own.
Answer Send(Translator& door, Bytes cdb, std::uint32_t length, Millis now = Millis(0)) {
    const Served s = door.Serve(cdb, {}, length, now);
    SenseCode sense;
    // Byte 13 is the last one read, hence at least 14 bytes. A command that ends well has no
    // sense, and the code then keeps its default value.
    if (s.sense.size() >= 14) sense = {s.sense[2], s.sense[12], s.sense[13]};
    return {s.status, sense, s.dataIn};
}

// Sense key, additional code and qualifier, in that order. Key 6 is a unit attention and key 5 an
// illegal request.
const SenseCode kPowerOn{6, 0x29, 0}, kInvalidOpcode{5, 0x20, 0}, kInvalidField{5, 0x24, 0};

// What a host's driver sends on attach and open. INQUIRY, REQUEST SENSE, GET CONFIGURATION and
// GET EVENT STATUS leave the power-on attention pending; the next other command reports it.
TEST(Translator, AttachTrafficAsAnOpticalDrive) {
    sim::VrxDrive drive{sim::VrxConfig{}};
    Translator door(drive, {});

    Answer inquiry = Send(door, {0x12, 0, 0, 0, 36, 0}, 36);
    ASSERT_EQ(inquiry.status, 0);
    ASSERT_EQ(inquiry.data.size(), 36u);
    EXPECT_EQ(inquiry.data[0], 0x05) << "peripheral type: CD/DVD";
    EXPECT_EQ(inquiry.data[1], 0x80) << "removable";
    // Three fields padded with spaces to fixed widths: 8 bytes of vendor, 16 of product and 4 of
    // revision, 28 in all. The two spaces before the revision belong to the product field.
    EXPECT_EQ(std::string(inquiry.data.begin() + 8, inquiry.data.begin() + 36), "TALVORENBD-RE VRX-K210  1.06");

    Answer config = Send(door, {0x46, 0x02, 0, 0, 0, 0, 0, 0, 8, 0}, 8);
    EXPECT_EQ(config.status, 0);
    ASSERT_EQ(config.data.size(), 8u);
    EXPECT_EQ(config.data[6] << 8 | config.data[7], 0x0008) << "current profile CD-ROM";

    // Bit 0 of byte 1 asks for a polled answer, and 0x10 in byte 4 requests class 4, media. The
    // same request without the polled bit must be refused, as checked below.
    Answer events = Send(door, {0x4A, 0x01, 0, 0, 0x10, 0, 0, 0, 8, 0}, 8);
    EXPECT_EQ(events.status, 0);
    ASSERT_EQ(events.data.size(), 8u);
    EXPECT_EQ(events.data[2], 0x04) << "media class";
    EXPECT_EQ(events.data[5], 0x02) << "media present, tray closed";
    EXPECT_EQ(Send(door, {0x4A, 0x00, 0, 0, 0x10, 0, 0, 0, 8, 0}, 8).sense, kInvalidField) << "asynchronous form";

    Answer sense = Send(door, {0x03, 0, 0, 0, 18, 0}, 18);
    EXPECT_EQ(sense.status, 0);
    EXPECT_EQ(sense.data.size(), 18u);

    // This shows that nothing sent so far took the attention; had one of those commands cleared
    // it, the capacity would come back here already. Reporting it clears it, so the same CDB
    // succeeds the second time.
    EXPECT_EQ(Send(door, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8).sense, kPowerOn);
    Answer capacity = Send(door, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8);
    ASSERT_EQ(capacity.status, 0);
    ASSERT_EQ(capacity.data.size(), 8u);
    // Bytes 4 to 7 hold the block length with the high byte first: 0, 0, 8, 0 gives 8 << 8, or
    // 2048.
    EXPECT_EQ(capacity.data[4] << 24 | capacity.data[5] << 16 | capacity.data[6] << 8 | capacity.data[7], 2048);

    Answer mode = Send(door, {0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 128, 0}, 128);
    ASSERT_EQ(mode.status, 0);
    ASSERT_GE(mode.data.size(), 10u);
    // The length field does not count its own two bytes. The page starts behind the 8-byte header,
    // and its length byte leaves out the header and the page's first two bytes, 10 in all. An
    // answer of 30 bytes would carry 28 and 20. The 6-byte form below has a 4-byte header and a
    // one-byte length field.
    EXPECT_EQ(static_cast<std::size_t>(mode.data[0] << 8 | mode.data[1]), mode.data.size() - 2) << "mode data length";
    EXPECT_EQ(mode.data[8], 0x2A);
    EXPECT_EQ(static_cast<std::size_t>(mode.data[9]), mode.data.size() - 10) << "page length";
    Answer mode6 = Send(door, {0x1A, 0, 0x2A, 0, 64, 0}, 64);
    ASSERT_EQ(mode6.status, 0);
    EXPECT_EQ(static_cast<std::size_t>(mode6.data[0]), mode6.data.size() - 1);
    EXPECT_EQ(mode6.data[4], 0x2A);
    EXPECT_EQ(Send(door, {0x5A, 0, 0x01, 0, 0, 0, 0, 0, 128, 0}, 128).sense, kInvalidField);

    // 0x324 is 804, room for a 4-byte header and 100 descriptors of 8 bytes. The disc has one
    // track, so 20 bytes come back: the header, the track and the lead-out. The length field says
    // 18 because it leaves itself out.
    Answer toc = Send(door, {0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0}, 0x324);
    ASSERT_EQ(toc.status, 0);
    ASSERT_EQ(toc.data.size(), 20u);
    EXPECT_EQ(toc.data[0] << 8 | toc.data[1], 18) << "TOC data length";
    // Behind the 4-byte header and the first 8-byte descriptor, byte 2 of the second descriptor is
    // its track number.
    EXPECT_EQ(toc.data[4 + 8 + 2], 0xAA) << "lead-out";
    Answer session = Send(door, {0x43, 0, 1, 0, 0, 0, 0, 0, 12, 0}, 12);
    EXPECT_EQ(session.status, 0);
    EXPECT_EQ(session.data.size(), 12u);

    EXPECT_EQ(Send(door, {0x1E, 0, 0, 0, 1, 0}, 0).status, 0);
    EXPECT_EQ(Send(door, {0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, 34).status, 0);
    EXPECT_EQ(Send(door, {0xAD, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0}, 1024).sense, kInvalidOpcode);
    EXPECT_EQ(Send(door, {0x4B, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0).sense, kInvalidOpcode);
}

TEST(Translator, InquiryPages) {
    sim::VrxDrive drive{sim::VrxConfig{}};
    Translator door(drive, {});
    Answer pages = Send(door, {0x12, 0x01, 0x00, 0, 255, 0}, 255);
    // Device type 5, page 0, a length of 2, then the two supported pages 0x00 and 0x80. Page 0x83
    // is not listed and is refused below.
    EXPECT_EQ(pages.data, (Bytes{0x05, 0x00, 0x00, 0x02, 0x00, 0x80}));
    Answer serial = Send(door, {0x12, 0x01, 0x80, 0, 255, 0}, 255);
    ASSERT_EQ(serial.status, 0);
    EXPECT_EQ(std::string(serial.data.begin() + 4, serial.data.end()), "K210-0001");
    EXPECT_EQ(serial.data[3], 9);
    EXPECT_EQ(Send(door, {0x12, 0x01, 0x83, 0, 255, 0}, 255).sense, kInvalidField);
    EXPECT_EQ(Send(door, {0x12, 0x00, 0x80, 0, 255, 0}, 255).sense, kInvalidField) << "page without EVPD";
    EXPECT_EQ(Send(door, {0x12, 0, 0, 0, 5, 0}, 5).data.size(), 5u) << "no more than asked for";
}

// Without a disc: not ready for what needs one, no current profile, and a media event once a
// disc goes in.
TEST(Translator, EmptyTrayAndANewDisc) {
    sim::VrxConfig config;
    config.discLoaded = false;
    sim::VrxDrive drive(config);
    Translator door(drive, {});
    // The answer is dropped on purpose. Without this command the first check below would see the
    // attention instead of the missing disc.
    Send(door, {0x00, 0, 0, 0, 0, 0}, 0);  // the power-on attention
    EXPECT_EQ(Send(door, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8).sense, (SenseCode{2, 0x3A, 0x01}));
    EXPECT_EQ(Send(door, {0x43, 0, 0, 0, 0, 0, 0, 0, 12, 0}, 12).sense, (SenseCode{2, 0x3A, 0x01}));
    EXPECT_EQ(Send(door, {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 2048).sense, (SenseCode{2, 0x3A, 0x01}));
    Answer config0 = Send(door, {0x46, 0x02, 0, 0, 0, 0, 0, 0, 8, 0}, 8);
    EXPECT_EQ(config0.data[6] << 8 | config0.data[7], 0);
    const Bytes events = {0x4A, 0x01, 0, 0, 0x10, 0, 0, 0, 8, 0};
    // Polling before the disc goes in sets the baseline: the event seen afterwards can only come
    // from the insertion.
    EXPECT_EQ(Send(door, events, 8).data[4], 0) << "no change yet";
    drive.InsertDisc(Millis(1000));
    Answer event = Send(door, events, 8, Millis(1000));
    EXPECT_EQ(event.data[4], 2) << "new media";
    EXPECT_EQ(event.data[5], 0x02);
    EXPECT_EQ(Send(door, events, 8, Millis(1000)).data[4], 0) << "reported once";
    // Fetching the media event did not use up the unit attention for the new disc; the two are
    // reported separately. The attention goes first, then the drive says it is becoming ready, and
    // 4 seconds after the insertion the command succeeds.
    EXPECT_EQ(Send(door, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8, Millis(1000)).sense, (SenseCode{6, 0x28, 0}));
    EXPECT_EQ(Send(door, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8, Millis(1000)).sense, (SenseCode{2, 0x04, 0x01}))
        << "spinning up";
    EXPECT_EQ(Send(door, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8, Millis(5000)).status, 0);
}

// Each block starts with a fresh drive, so its power-on attention is still pending, and several
// checks below rely on that.
TEST(Translator, FaultKnobs) {
    const Bytes featureState = {0x3C, 0x01, 0xF4, 0, 0, 0, 0, 0x01, 0x00, 0};
    {
        sim::VrxDrive drive{sim::VrxConfig{}};
        FaultKnobs knobs;
        knobs.checkWithDataOpcode = 0x3C;
        Translator door(drive, knobs);
        const Served s = door.Serve(featureState, {}, 256, Millis(0));
        EXPECT_EQ(s.status, 2);
        ASSERT_EQ(s.sense.size(), 18u);
        EXPECT_EQ(s.sense[2], 4);
        EXPECT_EQ(s.sense[12], 0x44);
        ASSERT_EQ(s.dataIn.size(), 256u) << "the whole buffer comes with the CHECK CONDITION";
        EXPECT_NE(s.dataIn[2], 0);
    }
    {
        sim::VrxDrive drive{sim::VrxConfig{}};
        FaultKnobs knobs;
        knobs.hangOpcode = 0x3C;
        // Only commands with the chosen operation code are counted. The TEST UNIT READY in between
        // does not move the count, and the third READ BUFFER is answered again.
        knobs.hangNth = 2;
        Translator door(drive, knobs);
        EXPECT_FALSE(door.Serve(featureState, {}, 256, Millis(0)).holdForever);
        EXPECT_FALSE(door.Serve(Bytes{0x00, 0, 0, 0, 0, 0}, {}, 0, Millis(0)).holdForever);
        EXPECT_TRUE(door.Serve(featureState, {}, 256, Millis(0)).holdForever) << "the second READ BUFFER";
        EXPECT_FALSE(door.Serve(featureState, {}, 256, Millis(0)).holdForever);
        knobs.hangFor = Millis(1500);
        // The count belongs to the translator, not the drive: this one starts anew and holds its
        // own second READ BUFFER, now for a limited time.
        Translator late(drive, knobs);
        late.Serve(featureState, {}, 256, Millis(0));
        const Served held = late.Serve(featureState, {}, 256, Millis(0));
        EXPECT_FALSE(held.holdForever);
        EXPECT_EQ(held.holdFor, Millis(1500));
    }
    {
        sim::VrxDrive drive{sim::VrxConfig{}};
        FaultKnobs knobs;
        knobs.emptyAnswerOpcode = 0x3C;
        knobs.emptyAnswerByte2 = 0xF5;
        Translator door(drive, knobs);
        // The attention is taken first, so the empty answer with status 0 further down comes from
        // the knob on a drive that would otherwise answer.
        EXPECT_EQ(door.Serve(Bytes{0x00, 0, 0, 0, 0, 0}, {}, 0, Millis(0)).status, 2) << "power-on attention";
        EXPECT_EQ(door.Serve(featureState, {}, 256, Millis(0)).dataIn.size(), 256u) << "another buffer";
        const Served counters = door.Serve(Bytes{0x3C, 0x02, 0xF5, 0, 0, 0, 0, 0, 32, 0}, {}, 32, Millis(0));
        EXPECT_EQ(counters.status, 0);
        EXPECT_TRUE(counters.dataIn.empty());
    }
    {
        sim::VrxDrive drive{sim::VrxConfig{}};
        FaultKnobs knobs;
        knobs.refuseOpcode = 0x3C;
        knobs.refuseByte2 = 0xF4;
        knobs.refuseSense = {2, 0x04, 0x01};
        Translator door(drive, knobs);
        const Served s = door.Serve(featureState, {}, 256, Millis(0));
        EXPECT_EQ(s.status, 2);
        EXPECT_EQ(SenseCode(s.sense[2], s.sense[12], s.sense[13]), (SenseCode{2, 0x04, 0x01}));
        EXPECT_TRUE(s.dataIn.empty());
        // Key 6 here also proves that the refused command never reached the drive, since it would
        // have taken the attention with it.
        EXPECT_EQ(door.Serve(Bytes{0x3C, 0x02, 0xF1, 0, 0, 0, 0, 0, 48, 0}, {}, 48, Millis(0)).sense[2], 6)
            << "another buffer reaches the drive (and its power-on attention)";
    }
    {
        sim::VrxDrive drive{sim::VrxConfig{}};
        FaultKnobs knobs;
        knobs.loseSense = true;
        Translator door(drive, knobs);
        const Served s = door.Serve(Bytes{0x00, 0, 0, 0, 0, 0}, {}, 0, Millis(0));
        EXPECT_EQ(s.status, 2);
        EXPECT_EQ(s.sense, Bytes(18, 0));
    }
}

// What the drive means to move for a CDB, read from the CDB's own length fields: the drive's side
// of a USB transfer's expectations.
TEST(Translator, IntentFromTheCdb) {
    // The known flag tells a command that moves nothing from one that is not recognised, as both
    // have no direction and length 0. Length bytes missing from a short CDB count as zero, but its
    // operation code still gives the direction.
    const struct {
        const char* name;
        Bytes cdb;
        DataDirection direction;
        std::uint32_t length;
        bool known;
    } cases[] = {
        {"INQUIRY, 16-bit allocation", {0x12, 0, 0, 0x01, 0x02, 0}, DataDirection::In, 0x0102, true},
        {"REQUEST SENSE, byte 4", {0x03, 0, 0, 0, 18, 0}, DataDirection::In, 18, true},
        {"READ BUFFER, 24-bit", {0x3C, 0x01, 0xF4, 0, 0, 0, 0x01, 0x02, 0x03, 0}, DataDirection::In, 0x010203, true},
        {"WRITE BUFFER of nothing", {0x3B, 0x02, 0xE6, 0x01, 0, 0, 0, 0, 0, 0}, DataDirection::Out, 0, true},
        {"WRITE BUFFER, a settings page", {0x3B, 0x01, 0xFA, 0, 0, 0, 0, 0x01, 0x00, 0}, DataDirection::Out, 256, true},
        {"READ DISC INFORMATION, bytes 7 and 8", {0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, DataDirection::In, 34, true},
        {"READ CAPACITY, always 8", {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, DataDirection::In, 8, true},
        {"READ(10), blocks of 2048", {0x28, 0, 0, 0, 0, 0, 0, 0, 3, 0}, DataDirection::In, 3 * 2048, true},
        {"START STOP UNIT", {0x1B, 0, 0, 0, 0x02, 0}, DataDirection::None, 0, true},
        {"the quiet-drive command", {0xBB, 0, 0, 0, 0xFE, 0, 0, 0, 0, 0, 0x81, 0}, DataDirection::None, 0, true},
        {"an unknown operation code", {0xA3, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0}, DataDirection::None, 0, false},
        {"a CDB cut short", {0x3C, 0x01}, DataDirection::In, 0, true},
        {"no CDB", {}, DataDirection::None, 0, false},
    };
    for (const auto& c : cases) {
        const Intent intent = IntentOf(c.cdb);
        EXPECT_EQ(intent.direction, c.direction) << c.name;
        EXPECT_EQ(intent.length, c.length) << c.name;
        EXPECT_EQ(intent.known, c.known) << c.name;
    }
}

// The table of command shapes lists what the drive answers, and nothing else: the device model
// answers exactly the rows the drive owns (behind every door, the seam's too), and through the
// kernel's doors the MMC personality adds exactly the host's rows. A command answered without
// a row would be unknown to the USB door, which takes what a command moves from the table.
TEST(Translator, AnswersTheRowsOfTheTableAndNoOther) {
    // Only 5/20/00 means that the operation code is not there. Any other refusal, such as an
    // invalid field, counts as answered, which matters because these CDBs are zero behind the
    // first byte.
    auto known = [](std::uint8_t status, const SenseCode& sense) { return !(status == 2 && sense == kInvalidOpcode); };
    const Millis now{10000};  // any disc has spun up
    const Cdb testUnitReady{};
    for (int code = 0; code < 256; ++code) {
        const auto opcode = static_cast<std::uint8_t>(code);
        const sim::CommandShape* shape = sim::ShapeOf(opcode);
        const bool driveOwns = shape && shape->owner == sim::Owner::Drive;
        const std::string name = "operation code " + HexBytes(&opcode, 1);
        const Cdb cdb{opcode};
        Bytes buffer(64);
        const sim::Command command{cdb, shape ? shape->direction : DataDirection::In, buffer.data(), 64, now};

        // A new model for every code keeps the effects of one command, such as an eject, from the
        // next. The attention has to go first, or it would be taken for an answer to a code the
        // model does not have.
        sim::VrxDrive model{sim::VrxConfig{}};
        model.Execute({testUnitReady, DataDirection::None, nullptr, 0, now});  // the power-on attention
        const sim::Outcome byModel = model.Execute(command);
        EXPECT_EQ(known(byModel.status, byModel.sense), driveOwns) << name << ": the VRX-K210's model";
        sim::OtherDevice other(sim::InquiryText{0x05, "OPTIWARE", "DVD-RW DW-880", "2.10", ""}, "XLB 2209 USB3");
        const sim::Outcome byOther = other.Execute(command);
        // This holds in one direction only: another device may refuse the drive's own commands,
        // but must not answer a code outside those rows.
        EXPECT_FALSE(known(byOther.status, byOther.sense) && !driveOwns) << name << ": another device";

        sim::VrxDrive drive{sim::VrxConfig{}};
        Translator door(drive, {});
        door.Serve(Bytes{0x00, 0, 0, 0, 0, 0}, {}, 0, now);
        const Answer answer = Send(door, Bytes(cdb.begin(), cdb.end()), 64, now);
        // Through the door every row counts, whoever owns it, and a code without a row must be
        // refused.
        EXPECT_EQ(known(answer.status, answer.sense), shape != nullptr) << name << ": through the kernel's doors";
    }
}

// A device that is not the VRX-K210 answers INQUIRY itself.
TEST(Translator, OtherDevicesAnswerForThemselves) {
    sim::OtherDevice disk(sim::InquiryText{0x00, "GENERIC", "SSD 512G", "1.0", ""}, "");
    Translator door(disk, {});
    Answer inquiry = Send(door, {0x12, 0, 0, 0, 36, 0}, 36);
    ASSERT_EQ(inquiry.status, 0);
    // The optical drive's type 5 must not be put over the device's own answer. The name is
    // compared over its 7 letters, leaving out the padding of the 8-byte vendor field.
    EXPECT_EQ(inquiry.data[0], 0x00);
    EXPECT_EQ(std::string(inquiry.data.begin() + 8, inquiry.data.begin() + 15), "GENERIC");
}

}  // namespace
}  // namespace vrx::emu
