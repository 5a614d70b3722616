// The simulated computer's own checks: malformed requests are refused and reported.
#include <cstring>
#include <functional>
#include <set>

#include "command/passthrough.h"
#include "sim_fixture.h"

namespace vrx::testing {
namespace {

// A pass-through block together with the buffer it points to. A copy of a Request would still
// point into the original's data, so the tests build each one in place.
struct Request {
    PassThroughBlock block{};
    std::array<std::uint8_t, 256> data{};

    // The 360 s match what TimeoutRule expects by default, so a request passes the time-out check
    // until a test alters one side.
    explicit Request(const CommandRequest& r) {
        FillPassThroughBlock(block, r.cdb, r.direction, r.length, data.data(), std::chrono::seconds(360));
    }
};

// One way to break a request. The test builds a block from command, lets spoil change its header,
// and looks for fault inside the reported message.
struct Malformation {
    const char* name;
    CommandRequest command;
    std::function<void(ScsiPassThroughDirect&)> spoil;
    const char* fault;  // part of the expected message
};

// Commands a host's optical-drive driver sends, which the drive's programs never do: the seam
// checks them by the same table of shapes.
const CommandRequest kReadCapacity{{0x25}, DataDirection::In, 8};
// Bytes 7 and 8 of READ(10) hold the number of blocks, here 1, so the CDB asks for 1 * 2048 bytes.
const CommandRequest kReadOneBlock{{0x28, 0, 0, 0, 0, 0, 0, 0, 1}, DataDirection::In, 2048};

// Each row starts from a request that passes as built, so the report can be put down to the
// change. The mode bytes surround the accepted ranges 80 to 83 and C0 to C3: 84, 87 and C4 lie
// just above, 02 and 42 lack the top bit, and A1 has an extra bit set. The WRITE BUFFER row uses a
// static buffer because the pointer must remain valid after the lambda returns.
std::vector<Malformation> Malformations() {
    // The common starting point of many rows: a 256-byte read, so a length of 255 or direction 0
    // contradicts its CDB.
    const CommandRequest read = request::ReadFeatureState();
    return {
        {"CDB length 10", read, [](auto& h) { h.CdbLength = 10; }, "CdbLength 10"},
        {"CDB length 16", read, [](auto& h) { h.CdbLength = 16; }, "CdbLength 16"},
        {"sense length 32", read, [](auto& h) { h.SenseInfoLength = 32; }, "SenseInfoLength"},
        {"sense inside the structure", read, [](auto& h) { h.SenseInfoOffset = 8; }, "SenseInfoOffset"},
        {"sense past the block", read, [](auto& h) { h.SenseInfoOffset = sizeof(PassThroughBlock) - 4; },
         "SenseInfoOffset"},
        {"wrong Length", read, [](auto& h) { h.Length = 44 + 56 - sizeof h; }, "Length"},
        {"direction out for a read", read, [](auto& h) { h.DataIn = 0; }, "direction out"},
        {"direction 3", read, [](auto& h) { h.DataIn = 3; }, "DataIn 3"},
        {"short transfer", read, [](auto& h) { h.DataTransferLength = 255; }, "transfer length 255"},
        {"no buffer", read, [](auto& h) { h.DataBuffer = nullptr; }, "without a buffer"},
        {"no time-out", read, [](auto& h) { h.TimeOutValue = 0; }, "TimeOutValue 0, expected 360"},
        {"time-out 359", read, [](auto& h) { h.TimeOutValue = 359; }, "TimeOutValue 359, expected 360"},
        {"time-out 361", read, [](auto& h) { h.TimeOutValue = 361; }, "TimeOutValue 361"},
        {"sense four bytes on", read, [](auto& h) { h.SenseInfoOffset += 4; }, "SenseInfoOffset"},
        {"sense four bytes back", read, [](auto& h) { h.SenseInfoOffset -= 4; }, "SenseInfoOffset"},
        {"QUIET DRIVE byte 1", request::SetQuietMode(QuietMode::Quiet, false), [](auto& h) { h.Cdb[1] = 1; },
         "reserved CDB byte 1"},
        {"QUIET DRIVE byte 9", request::SetQuietMode(QuietMode::Quiet, false), [](auto& h) { h.Cdb[9] = 0x10; },
         "reserved CDB byte 9"},
        {"QUIET DRIVE byte 11", request::SetQuietModeAlt(QuietMode::Off), [](auto& h) { h.Cdb[11] = 0x80; },
         "reserved CDB byte 11"},
        {"QUIET DRIVE byte 4", request::SetQuietModeAlt(QuietMode::Off), [](auto& h) { h.Cdb[4] = 0xFF; },
         "byte 4 not FE"},
        {"QUIET DRIVE mode 84", request::SetQuietMode(QuietMode::Off, false), [](auto& h) { h.Cdb[10] = 0x84; },
         "mode byte 84"},
        {"QUIET DRIVE mode 87", request::SetQuietMode(QuietMode::Off, false), [](auto& h) { h.Cdb[10] = 0x87; },
         "mode byte 87"},
        {"QUIET DRIVE mode 02", request::SetQuietMode(QuietMode::Off, false), [](auto& h) { h.Cdb[10] = 0x02; },
         "mode byte 02"},
        {"QUIET DRIVE mode 42", request::SetQuietMode(QuietMode::Off, false), [](auto& h) { h.Cdb[10] = 0x42; },
         "mode byte 42"},
        {"QUIET DRIVE mode C4", request::SetQuietMode(QuietMode::Off, false), [](auto& h) { h.Cdb[10] = 0xC4; },
         "mode byte C4"},
        {"QUIET DRIVE mode A1", request::SetQuietMode(QuietMode::Off, false), [](auto& h) { h.Cdb[10] = 0xA1; },
         "mode byte A1"},
        {"target id", read, [](auto& h) { h.TargetId = 1; }, "TargetId"},
        {"CDB byte 13", read, [](auto& h) { h.Cdb[13] = 1; }, "12 to 15"},
        {"READ BUFFER byte 10", read, [](auto& h) { h.Cdb[10] = 1; }, "beyond its own length"},
        {"INQUIRY byte 6", request::Inquiry(), [](auto& h) { h.Cdb[6] = 1; }, "beyond its own length"},
        {"eject with data", request::EjectDisc(true),
         [](auto& h) { h.DataIn = 1; }, "direction in"},
        {"no-data with a length", request::StopDisc(), [](auto& h) { h.DataTransferLength = 4; },
         "without a direction"},
        {"WRITE BUFFER longer than its CDB", request::ClearErrorCounters(),
         [](auto& h) { h.DataTransferLength = 4; static std::uint8_t b[4]; h.DataBuffer = b; }, "transfer length 4"},
        {"block not zeroed", read, [](auto& h) { h.ScsiStatus = 2; }, "not zeroed"},
        {"READ CAPACITY of 16 bytes", kReadCapacity, [](auto& h) { h.DataTransferLength = 16; },
         "READ CAPACITY: transfer length 16, the CDB asks for 8"},
        {"READ(10) of a block in 512 bytes", kReadOneBlock, [](auto& h) { h.DataTransferLength = 512; },
         "READ(10): transfer length 512, the CDB asks for 2048"},
        {"READ(10) byte 10", kReadOneBlock, [](auto& h) { h.Cdb[10] = 1; }, "READ(10): CDB byte 10 beyond"},
    };
}

// The fixture's TearDown fails a test on any violation still recorded. Tests that provoke one on
// the computer therefore remove it with TakeViolations.
class Checker : public SimTest {};

TEST_F(Checker, SoundRequestsPass) {
    // Covers reads, a write and commands without data, and also the two host-driver commands. An
    // empty string from CheckRequest means no fault was found.
    for (const CommandRequest& r : {request::Inquiry(), request::ReadFeatureState(), request::WriteSettingsPage(),
                                    request::StopDisc(), request::ReadDiscInformation(), request::ForceEject(),
                                    kReadCapacity, kReadOneBlock}) {
        Request q(r);
        EXPECT_EQ(sim::CheckRequest(&q.block, sizeof q.block, &q.block, sizeof q.block), "") << HexBytes(r.cdb);
    }
}

// Every mode byte of the two code tables, and no other, passes.
TEST_F(Checker, QuietDriveModeBytesAreThoseOfTheCodeTables) {
    const std::set<int> sound = {0x80, 0x81, 0x82, 0x83, 0xC0, 0xC1, 0xC2, 0xC3};
    // Tries all 256 values, so the test fails for a sound byte refused as well as for a wrong one
    // let through. Eight pass: 0x80 to 0x83 and 0xC0 to 0xC3.
    for (int mode = 0; mode < 256; ++mode) {
        Request q(request::QuietDrive(static_cast<std::uint8_t>(mode)));
        EXPECT_EQ(sim::CheckRequest(&q.block, sizeof q.block, &q.block, sizeof q.block).empty(), sound.count(mode) == 1)
            << "mode byte " << mode;
    }
}

// First checks the rule on its own through CheckRequest, then the same expectation set on the
// computer and met by the command layer.
TEST_F(Checker, TimeOutIsTheOneTheComputerExpects) {
    Request stop(request::StopDisc()), read(request::ReadFeatureState());
    sim::TimeoutRule rule;
    EXPECT_EQ(rule.For(0x1B), 360u) << "unless told otherwise";
    rule.seconds = 20;
    // An entry for an opcode overrides the general value: the read (3C) is now expected with 10 s,
    // while stop (1B) falls under the general 20 s.
    rule.byOpcode[0x3C] = 10;
    EXPECT_NE(sim::CheckRequest(&stop.block, sizeof stop.block, &stop.block, sizeof stop.block, rule).find(
                  "TimeOutValue 360, expected 20"),
              std::string::npos);
    EXPECT_NE(sim::CheckRequest(&read.block, sizeof read.block, &read.block, sizeof read.block, rule).find(
                  "TimeOutValue 360, expected 10"),
              std::string::npos);
    // Only the time-outs change, to the values of the rule, so the empty results show that nothing
    // else in the two blocks was at fault.
    stop.block.header.TimeOutValue = 20;
    read.block.header.TimeOutValue = 10;
    EXPECT_EQ(sim::CheckRequest(&stop.block, sizeof stop.block, &stop.block, sizeof stop.block, rule), "");
    EXPECT_EQ(sim::CheckRequest(&read.block, sizeof read.block, &read.block, sizeof read.block, rule), "");

    // Opened before the expectation changes, because opening sends commands with the 360 s still
    // in force.
    OpenVrx('E');
    computer.ExpectTimeout(std::chrono::seconds(20));
    StopDisc();
    // Exactly one violation also shows that the refused command is not sent again. Taking it
    // empties the list for the check after the next StopDisc.
    EXPECT_EQ(computer.TakeViolations().size(), 1u) << "360 s sent where 20 s were asked for";
    SetCommandTimeout(std::chrono::seconds(20));
    StopDisc();
    EXPECT_TRUE(computer.Violations().empty());
}

// The two commands share their form; the drive decodes each by its own table.
TEST_F(Checker, QuietDriveCommandsAreDecodedByTheirOwnTable) {
    sim::VrxDrive& drive = OpenVrx('E');
    // The code belongs to the mode in quiet, not to the alternate one: Off is 0, Performance 1,
    // Quiet 2 and PersistentQuiet 3.
    struct Case {
        QuietMode alternate, quiet;
        std::uint8_t code;
    } cases[] = {{QuietMode::Off, QuietMode::Quiet, 2}, {QuietMode::Performance, QuietMode::Performance, 1},
                 {QuietMode::PersistentQuiet, QuietMode::Off, 0}, {QuietMode::Quiet, QuietMode::PersistentQuiet, 3}};
    for (const Case& c : cases) {
        // The alternate mode is set first and read back after the other command. In three of the
        // four rows the modes differ, so a drive that kept both in one place would return the
        // wrong one.
        SetQuietModeAlt(c.alternate);
        SetQuietMode(c.quiet, false);
        EXPECT_EQ(drive.AlternateQuiet(), c.alternate) << int(c.code);
        EXPECT_EQ(drive.Current().quietCode, c.code);
        EXPECT_EQ(GetQuietMode(), c.quiet);
    }
    // With true as second argument the mode has to reach the saved settings, so Saved() is read
    // here where the loop read Current().
    SetQuietMode(QuietMode::Performance, true);
    EXPECT_EQ(drive.Saved().quietCode, 1) << "the save bit marks the quiet-drive command";
}

TEST_F(Checker, MalformedRequestsAreRefusedAndReported) {
    computer.AttachVrx('E');
    // Control is called directly on this handle, because the command layer would build a
    // well-formed block by itself.
    const NativeHandle handle = computer.Open("\\\\.\\E:", DeviceAccess::ReadWrite);
    ASSERT_NE(handle, kNoHandle);
    // Grows by one for each row: a malformed request must add exactly one violation, neither none
    // nor several. ASSERT stops at a wrong count, since the next check reads the newest entry.
    std::size_t reported = 0;
    for (const Malformation& m : Malformations()) {
        // Built anew for each row, so an earlier change cannot add a fault of its own.
        Request q(m.command);
        m.spoil(q.block.header);
        EXPECT_FALSE(computer.Control(handle, kIoctlScsiPassThroughDirect, &q.block, sizeof q.block, &q.block,
                                      sizeof q.block))
            << m.name;
        ASSERT_EQ(computer.Violations().size(), ++reported) << m.name;
        EXPECT_NE(computer.Violations().back().find(m.fault), std::string::npos)
            << m.name << ": " << computer.Violations().back();
        // A refused request is traced too, as Failed, so the trace shows the attempt.
        EXPECT_EQ(computer.Trace().back().kind, sim::TraceEntry::Kind::Failed) << m.name;
    }
    Request q(request::StopDisc());
    // Both sizes are given as 40 bytes, less than the block needs.
    EXPECT_FALSE(computer.Control(handle, kIoctlScsiPassThroughDirect, &q.block, 40, &q.block, 40));
    // An equal copy is still refused as output: the answer must come back in the very block that
    // was sent.
    PassThroughBlock other = q.block;
    EXPECT_FALSE(computer.Control(handle, kIoctlScsiPassThroughDirect, &q.block, sizeof q.block, &other,
                                  sizeof other));
    EXPECT_FALSE(computer.Control(handle, 0x12345, &q.block, sizeof q.block, &q.block, sizeof q.block));
    computer.Close(handle);
    // The first close is proper and adds nothing; this second one is the violation.
    computer.Close(handle);
    EXPECT_FALSE(computer.Control(handle, kIoctlScsiPassThroughDirect, &q.block, sizeof q.block, &q.block,
                                  sizeof q.block));
    EXPECT_EQ(computer.Open("\\\\.\\E", DeviceAccess::ReadWrite), kNoHandle);
    const std::vector<std::string> all = computer.TakeViolations();
    // The six faults after the loop, in the order they were made: short block, two blocks, unknown
    // control code, second close, use of a closed handle, and a path without its colon.
    const std::vector<std::string> last(all.end() - 6, all.end());
    EXPECT_NE(last[0].find("shorter"), std::string::npos) << last[0];
    EXPECT_NE(last[1].find("same block"), std::string::npos) << last[1];
    EXPECT_NE(last[2].find("control code"), std::string::npos) << last[2];
    EXPECT_NE(last[3].find("close of a handle"), std::string::npos) << last[3];
    EXPECT_NE(last[4].find("not open"), std::string::npos) << last[4];
    EXPECT_NE(last[5].find("malformed device path"), std::string::npos) << last[5];
}

// A malformed request is reported also when the device could not have answered it: gone from
// the bus, or refused by the system.
TEST_F(Checker, MalformedRequestIsReportedWhateverTheDevice) {
    sim::VrxConfig config;
    // The drive leaves the bus after one handle to it has been closed. This allows a handle that
    // is still open to a drive that has gone.
    config.unplugAfterCloses = 1;
    computer.AttachVrx('E', config);
    computer.AttachVrx('G');
    computer.RefuseRequests('G');
    // Both handles are opened while their drives can still be opened; E's must exist before the
    // extra open and close below removes the drive.
    const NativeHandle e = computer.Open("\\\\.\\E:", DeviceAccess::ReadWrite);
    const NativeHandle g = computer.Open("\\\\.\\G:", DeviceAccess::ReadWrite);
    computer.Close(computer.Open("\\\\.\\E:", DeviceAccess::ReadWrite));  // E is gone from now on
    for (NativeHandle handle : {e, g}) {
        Request sound(request::StopDisc());
        // The request is sound, so Control fails with nothing recorded. This separates a failure
        // of the device from a fault in the request.
        EXPECT_FALSE(computer.Control(handle, kIoctlScsiPassThroughDirect, &sound.block, sizeof sound.block,
                                      &sound.block, sizeof sound.block));
        EXPECT_TRUE(computer.Violations().empty()) << "the device's fault, not the request's";
        Request malformed(request::StopDisc());
        // The same command with one field changed now has to be reported, which shows that the
        // block is checked even if the device cannot answer.
        malformed.block.header.CdbLength = 10;
        EXPECT_FALSE(computer.Control(handle, kIoctlScsiPassThroughDirect, &malformed.block,
                                      sizeof malformed.block, &malformed.block, sizeof malformed.block));
        ASSERT_EQ(computer.TakeViolations().size(), 1u);
    }
    // A handle to a drive that is gone still counts as open, and TearDown expects none left.
    computer.Close(e);
    computer.Close(g);
}

TEST_F(Checker, PassThroughNeedsReadWriteAccess) {
    computer.AttachVrx('E');
    // Opening without access rights is allowed; the violation comes from sending a command through
    // such a handle. The count of 1 is read after Close, so closing adds none.
    const NativeHandle handle = computer.Open("\\\\.\\E:", DeviceAccess::NoAccess);
    Request q(request::StopDisc());
    EXPECT_FALSE(computer.Control(handle, kIoctlScsiPassThroughDirect, &q.block, sizeof q.block, &q.block,
                                  sizeof q.block));
    computer.Close(handle);
    EXPECT_EQ(computer.TakeViolations().size(), 1u);
}

TEST_F(Checker, AnswersComeBackInTheBlock) {
    computer.AttachVrx('E');  // reports power-on unit attention first
    const NativeHandle handle = computer.Open("\\\\.\\E:", DeviceAccess::ReadWrite);
    Request q(request::ReadFeatureState());
    // Control succeeds although the drive refuses the command: the refusal is part of the answer,
    // in ScsiStatus and the sense bytes. The sense reads as key 6 with ASC 29, a power-on unit
    // attention.
    ASSERT_TRUE(computer.Control(handle, kIoctlScsiPassThroughDirect, &q.block, sizeof q.block, &q.block,
                                 sizeof q.block));
    EXPECT_EQ(q.block.header.ScsiStatus, kCheckCondition);
    EXPECT_EQ(HexBytes(q.block.sense, 14), "70 00 06 00 00 00 00 0A 00 00 00 00 29 00");
    // A new request is needed, since the first block now holds a status and sense, and a block
    // that is not zeroed is refused. The unit attention has been reported once, so this read gets
    // its data.
    Request again(request::ReadFeatureState());
    ASSERT_TRUE(computer.Control(handle, kIoctlScsiPassThroughDirect, &again.block, sizeof again.block,
                                 &again.block, sizeof again.block));
    EXPECT_EQ(again.block.header.ScsiStatus, 0);
    EXPECT_EQ(again.block.header.DataTransferLength, 256u);
    // 2 is the code for QuietMode::Quiet, the same one the drive shows after SetQuietMode.
    EXPECT_EQ(again.data[2], 2) << "factory quiet mode";
    EXPECT_EQ(again.data[29], 1);
    computer.Close(handle);
}

TEST_F(Checker, TraceLines) {
    // OpenVrx clears the trace after its own commands, so the entries counted below start with
    // SetExactRipMode.
    OpenVrx('E');
    SetExactRipMode(ExactRipMode::Master, true, true);
    SuspendMediaNotification();
    ResumeMediaNotification();
    std::uint8_t b[8];
    // The drive refuses this buffer with 5/24/00, an invalid field in the CDB, which gives a line
    // with a status and sense in place of GOOD.
    ReadVendorBuffer(2, 0x99, 0, 8, b);
    const std::vector<sim::TraceEntry>& t = computer.Trace();
    // Four calls leave three entries: ResumeMediaNotification adds none of its own.
    ASSERT_EQ(t.size(), 3u);
    // The data sent is shortened to its leading bytes and a count of the zeros that follow: 7 +
    // 249 = 256, the length stated in the CDB as 00 01 00.
    EXPECT_EQ(sim::FormatTraceEntry(t[0]),
              "E: 3B 01 FA 00 00 00 00 01 00 00 00 00  out 256  -> GOOD\n"
              "    sent: 01 80 01 08 40 01 01 (+249 zero bytes)");
    EXPECT_EQ(sim::FormatTraceEntry(t[1]), "E: media-change notification off");
    EXPECT_EQ(sim::FormatTraceEntry(t[2]), "E: 3C 02 99 00 00 00 00 00 08 00 00 00  in 8  -> status 02 sense 5/24/00");
}

}  // namespace
}  // namespace vrx::testing
