// The Linux backend: the pass-through block carried as an SG_IO request, tested at the ioctl
// boundary without hardware.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>

#include "command/answers.h"
#include "command/sgio.h"
#include "sim_fixture.h"

namespace vrx::testing {
namespace {

using namespace vrx::sgio;

// The block keeps a pointer to the caller's buffer, so data has to outlive the block. The 360 s
// given here is what the packing test expects back as 360 * 1000 = 360000 ms.
PassThroughBlock BlockFor(const CommandRequest& r, void* data) {
    PassThroughBlock b;
    FillPassThroughBlock(b, r.cdb, r.direction, r.length, data, std::chrono::seconds(360));
    return b;
}

// Packs a block into an SG_IO header and checks the fields the kernel reads. The direction follows
// the length as well as the request: a write of 0 bytes goes out as SG_DXFER_NONE, just like a
// command without data.
TEST(SgIoPacking, RequestFields) {
    struct Case {
        const char* name;
        CommandRequest request;
        int direction;
        unsigned length;
    } cases[] = {
        {"read", request::ReadFeatureState(), SG_DXFER_FROM_DEV, 256},
        {"write", request::WriteSettingsPage(), SG_DXFER_TO_DEV, 256},
        {"write of nothing", request::ClearErrorCounters(), SG_DXFER_NONE, 0},
        {"no data", request::EjectDisc(true), SG_DXFER_NONE, 0},
    };
    for (const Case& c : cases) {
        // The header refers to these arrays instead of holding copies of data and sense, so they
        // live in the same scope as the header.
        std::uint8_t data[256], cdb[16], sense[64];
        PassThroughBlock b = BlockFor(c.request, data);
        const sg_io_hdr h = PackRequest(b.header, cdb, sense, sizeof sense);
        EXPECT_EQ(h.interface_id, 'S') << c.name;
        EXPECT_EQ(h.dxfer_direction, c.direction) << c.name;
        EXPECT_EQ(h.dxfer_len, c.length) << c.name;
        // The block was filled with a buffer in every row, yet a request of length 0 must hand the
        // kernel a null pointer.
        EXPECT_EQ(h.dxferp, c.length ? static_cast<void*>(data) : nullptr) << c.name;
        EXPECT_EQ(h.cmd_len, 12) << c.name << ": the drive gets 12-byte CDBs here as on Windows";
        EXPECT_EQ(HexBytes(h.cmdp, 12), HexBytes(c.request.cdb)) << c.name;
        // The sense array has 64 bytes, but the block asks for 18, and the smaller number wins.
        // SenseCountBeyondTheBuffer covers the opposite case, where the array is the smaller one.
        EXPECT_EQ(h.mx_sb_len, 18) << c.name;
        EXPECT_EQ(h.sbp, sense) << c.name;
        EXPECT_EQ(h.timeout, 360000u) << c.name << ": milliseconds";
    }
    std::uint8_t cdb[16], sense[64];
    PassThroughBlock b = BlockFor(request::StopDisc(), nullptr);
    // The largest count of seconds does not fit 32 bits once multiplied by 1000; plain arithmetic
    // would wrap to 0xFFFFFC18. The result is held at 0xFFFFFFFE, because SG_IO takes 0xFFFFFFFF
    // to mean no time-out at all.
    b.header.TimeOutValue = 0xFFFFFFFF;
    EXPECT_EQ(PackRequest(b.header, cdb, sense, sizeof sense).timeout, 0xFFFFFFFEu) << "no wrap-around";
}

// Translates a finished SG_IO header back into the block. The transferred count is the length less
// resid, held between 0 and the length: 256 - 200 = 56, while a resid of -5 gives 256 and one of
// 999 gives 0.
TEST(SgIoPacking, ResultUnpacking) {
    struct Case {
        const char* name;
        unsigned char status, senseWritten;
        unsigned short host, driver;
        int resid;
        // True when the exchange with the drive took place, even if the drive refused the command:
        // status 2 still counts. A host error makes it false, and so does a driver code other than
        // sense. Only the low four bits of the driver status are that code, so 0x18 is read as
        // 0x08.
        bool carriedOut;
        std::uint32_t transferred;
    } cases[] = {
        {"good", 0, 0, 0, 0, 0, true, 256},
        {"short read", 0, 0, 0, 0, 200, true, 56},
        {"check condition with sense", 2, 18, 0, 0x08, 256, true, 0},
        {"check condition, sense with a suggestion", 2, 18, 0, 0x18, 0, true, 256},
        {"device gone", 0, 0, 0x01, 0, 0, false, 0},      // DID_NO_CONNECT
        {"time-out", 0, 0, 0x03, 0, 0, false, 0},         // DID_TIME_OUT
        {"driver time-out", 0, 0, 0, 0x06, 0, false, 0},  // DRIVER_TIMEOUT
        {"driver error", 0, 0, 0, 0x04, 0, false, 0},
        {"negative resid", 0, 0, 0, 0, -5, true, 256},
        {"resid beyond the length", 0, 0, 0, 0, 999, true, 0},
    };
    for (const Case& c : cases) {
        std::uint8_t data[256];
        PassThroughBlock b = BlockFor(request::ReadFeatureState(), data);
        sg_io_hdr h{};
        h.dxfer_len = 256;
        h.mx_sb_len = 18;  // as PackRequest asks for the block's 18 bytes
        h.status = c.status;
        h.sb_len_wr = c.senseWritten;
        h.host_status = c.host;
        h.driver_status = c.driver;
        h.resid = c.resid;
        // Fixed-format sense for 6/28/00. The two 0xEE bytes lie just past the 18 that were asked
        // for, so copying one byte too many would show up in b.sense[18].
        std::uint8_t sense[64] = {0x70, 0, 0x06, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x28, 0x00, 0, 0, 0, 0, 0xEE, 0xEE};
        EXPECT_EQ(UnpackResult(h, sense, b, sizeof b), c.carriedOut) << c.name;
        // The block's contents are checked only for an exchange that took place.
        if (!c.carriedOut) continue;
        EXPECT_EQ(b.header.ScsiStatus, c.status) << c.name;
        EXPECT_EQ(b.header.DataTransferLength, c.transferred) << c.name;
        if (c.senseWritten) {
            EXPECT_EQ(HexBytes(b.sense, 14), "70 00 06 00 00 00 00 0A 00 00 00 00 28 00") << c.name;
            EXPECT_EQ(b.sense[18], 0) << c.name << ": no more than the 18 bytes asked for";
        }
    }
}

// A count of sense bytes beyond the buffer the request handed over reads no further than it.
TEST(SgIoPacking, SenseCountBeyondTheBuffer) {
    std::uint8_t data[256];
    PassThroughBlock b = BlockFor(request::ReadFeatureState(), data);
    // Asks for the block's full sense field, which is larger than the 8-byte array below, so the
    // array's size has to set the limit.
    b.header.SenseInfoLength = sizeof b.sense;
    std::array<std::uint8_t, 8> sense;
    // A pattern other than zero tells copied bytes from untouched ones: eight 5A must arrive, and
    // the zeros after them show that the copy stopped at the end of the array.
    sense.fill(0x5A);
    std::uint8_t cdb[16];
    sg_io_hdr h = PackRequest(b.header, cdb, sense.data(), sense.size());
    EXPECT_EQ(h.mx_sb_len, sense.size());
    h.status = 2;
    h.driver_status = 0x08;
    h.sb_len_wr = 200;  // more than asked for, as no sound driver reports
    ASSERT_TRUE(UnpackResult(h, sense.data(), b, sizeof b));
    EXPECT_EQ(HexBytes(b.sense, 10), "5A 5A 5A 5A 5A 5A 5A 5A 00 00");
}

// A drive at the ioctl boundary: answers from a script.
struct FakeDrive {
    // Used from the front, one entry for each call. Once it is empty, calls succeed without
    // changing the header.
    std::deque<std::pair<int, sg_io_hdr>> script;  // ioctl result and the fields it sets
    int calls = 0;
    std::vector<std::string> cdbs;
    // What the kernel copies into the data-in buffer whatever the outcome (a bounce buffer
    // holding an earlier command's bytes); empty: nothing.
    std::vector<std::uint8_t> copiedBack;
};
// FakeSgIo is passed as a plain function and can carry no state, so it finds its drive here. The
// fixture sets the pointer before opening the node and clears it last; a call while it is null
// would crash.
FakeDrive* g_drive = nullptr;

int FakeSgIo(int, sg_io_hdr* h) {
    // Counted and recorded before the script is looked at, so failed calls and re-sends are
    // included.
    ++g_drive->calls;
    g_drive->cdbs.push_back(HexBytes(h->cmdp, h->cmd_len));
    if (g_drive->script.empty()) return 0;
    auto [result, answer] = g_drive->script.front();
    g_drive->script.pop_front();
    // A failing ioctl reports through errno alone and leaves the header as packed. ENODEV is what
    // the tests expect to come out as RequestFailure::DeviceGone.
    if (result < 0) {
        errno = ENODEV;  // the node's device was removed
        return result;
    }
    // Only the result fields are taken from the script. Pointers and lengths stay as the backend
    // packed them, and the copies below depend on them.
    h->status = answer.status;
    h->host_status = answer.host_status;
    h->driver_status = answer.driver_status;
    h->sb_len_wr = answer.sb_len_wr;
    h->resid = answer.resid;
    // Done whatever the status says, so a failed command also leaves bytes behind. The smaller
    // size limits the copy: an 8-byte request takes the first 8 of 256 bytes.
    if (!g_drive->copiedBack.empty() && h->dxfer_direction == SG_DXFER_FROM_DEV)
        std::memcpy(h->dxferp, g_drive->copiedBack.data(), std::min<std::size_t>(h->dxfer_len, g_drive->copiedBack.size()));
    // Any nonzero count yields the same unit attention, 6/29/00, and writes 18 bytes. The scripts
    // therefore use 18 as the count, and the buffer must have room for that many.
    if (answer.sb_len_wr) {
        const std::uint8_t unitAttention[18] = {0x70, 0, 6, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x29, 0};
        std::memcpy(h->sbp, unitAttention, sizeof unitAttention);
    }
    return result;
}

// Every node the tests open stands in for an sg node.
int FakeSgVersion(int) { return 30536; }

// Puts an SgIoStorage with faked system calls in use for one test and opens a temporary file as
// its node, so commands run through the real command layer and backend into FakeSgIo.
class SgIoBackend : public ::testing::Test {
protected:
    void SetUp() override {
        g_drive = &drive;
        // Must come before OpenDevice, which opens the node through the storage in use at that
        // moment.
        scope.emplace(storage);
        std::string name = (std::filesystem::temp_directory_path() / "sgXXXXXX").string();
        // mkstemp replaces the X characters in name itself and creates the file. Only the
        // descriptor is closed again, since the file must exist for OpenDevice.
        const int fd = mkstemp(name.data());
        ASSERT_GE(fd, 0);
        close(fd);
        node = name;
        ASSERT_TRUE(OpenDevice(node)) << "any openable node stands in for /dev/sgN";
    }
    void TearDown() override {
        // The scope ends first, while the storage, the node and g_drive that it may still need are
        // in place.
        scope.reset();
        unlink(node.c_str());
        g_drive = nullptr;
    }
    // Without arguments beyond the status, resid and the other fields stay zero, which means a
    // full transfer. Answer(2, 0, 0x08, 18) is the unit attention used throughout.
    sg_io_hdr Answer(unsigned char status, unsigned short host = 0, unsigned short driver = 0, unsigned char sense = 0) {
        sg_io_hdr h{};
        h.status = status;
        h.host_status = host;
        h.driver_status = driver;
        h.sb_len_wr = sense;
        return h;
    }
    FakeDrive drive;
    // Declared before scope, so it is destroyed after it and outlasts its time as the storage in
    // use.
    SgIoStorage storage{FakeSgIo, FakeSgVersion};
    std::optional<StorageScope> scope;
    std::string node;
};

TEST_F(SgIoBackend, SameSemanticsAsOnWindows) {
    // The first answer is a unit attention and the second GOOD, so one IssueCommand makes two
    // calls.
    drive.script = {{0, Answer(2, 0, 0x08, 18)}, {0, Answer(0)}};
    EXPECT_TRUE(IssueCommand(request::StopDisc(), nullptr)) << "unit attention, sent again";
    EXPECT_EQ(drive.calls, 2);
    EXPECT_EQ(drive.cdbs[0], "1B 00 00 00 00 00 00 00 00 00 00 00");

    drive.script = {{-1, Answer(0)}};
    EXPECT_FALSE(IssueCommand(request::StopDisc(), nullptr)) << "the ioctl itself failed";
    EXPECT_EQ(CurrentDriveTarget().lastStatus, CommandStatus::OtherError);

    drive.script = {{0, Answer(0, 0x01)}};
    EXPECT_FALSE(IssueCommand(request::StopDisc(), nullptr)) << "the host adapter lost the device";
    EXPECT_EQ(CurrentDriveTarget().lastStatus, CommandStatus::OtherError);

    drive.script.clear();
    // Twenty answers are meant to outlast the re-sends. If kMaxUnitAttentionResends reached 20,
    // the script would run dry and the fake would answer GOOD.
    for (int i = 0; i < 20; ++i) drive.script.push_back({0, Answer(2, 0, 0x08, 18)});
    // The calls of the earlier steps are still in the count, and the check below is for this
    // command alone.
    drive.calls = 0;
    EXPECT_FALSE(IssueCommand(request::StopDisc(), nullptr));
    EXPECT_EQ(drive.calls, 1 + kMaxUnitAttentionResends) << "bounded re-sends";
    EXPECT_EQ(CurrentDriveTarget().lastStatus, CommandStatus::PowerOnReset);
}

// Bytes that come back with anything but GOOD are not the drive's answer: the backend leaves the
// buffer zero-filled, whatever the kernel copied into it.
TEST_F(SgIoBackend, DataOfAFailedCommandIsNeverHandedOn) {
    struct Case {
        const char* name;
        int result;
        sg_io_hdr answer;
        // carriedOut is what Control returns, and kept tells whether the copied bytes may remain
        // in the buffer. Busy is carried out but not kept. The failure reason is compared only
        // when carriedOut is false.
        bool carriedOut, kept;
        RequestFailure failure;
    } cases[] = {
        {"good", 0, Answer(0), true, true, RequestFailure::None},
        {"check condition with sense", 0, Answer(2, 0, 0x08, 18), true, false, RequestFailure::None},
        {"check condition without sense", 0, Answer(2), true, false, RequestFailure::None},
        {"busy", 0, Answer(0x08), true, false, RequestFailure::None},
        {"host adapter time-out", 0, Answer(0, 0x03), false, false, RequestFailure::TimedOut},
        {"driver time-out", 0, Answer(0, 0, 0x06), false, false, RequestFailure::TimedOut},
        {"device gone", 0, Answer(0, 0x01), false, false, RequestFailure::DeviceGone},
        {"host adapter error", 0, Answer(0, 0x07), false, false, RequestFailure::Other},
        {"ioctl failed, the device removed", -1, Answer(0), false, false, RequestFailure::DeviceGone},
    };
    drive.copiedBack.assign(256, 0x00);
    const std::uint8_t inquiry[8] = {0x05, 0x80, 0x00, 0x32, 0xF9, 0x00, 0x00, 0x12};  // an earlier answer
    std::copy(std::begin(inquiry), std::end(inquiry), drive.copiedBack.begin());
    // Opened directly at the storage, below the command layer, so that no re-send hides the
    // outcome of a single answer.
    const NativeHandle fd = storage.Open(node, DeviceAccess::ReadWrite);
    ASSERT_NE(fd, kNoHandle);
    for (const Case& c : cases) {
        drive.script = {{c.result, c.answer}};
        // A fresh zeroed buffer for each row, so bytes kept in the GOOD row cannot turn up in a
        // later one.
        std::array<std::uint8_t, 8> data{};
        PassThroughBlock b = BlockFor(request::ReadPowerTestResult(), data.data());
        EXPECT_EQ(storage.Control(fd, kIoctlScsiPassThroughDirect, &b, sizeof b, &b, sizeof b), c.carriedOut) << c.name;
        if (!c.carriedOut) {
            EXPECT_EQ(storage.LastRequestFailure(), c.failure) << c.name;
        }
        EXPECT_EQ(HexBytes(data.data(), data.size()), c.kept ? "05 80 00 32 F9 00 00 12" : "00 00 00 00 00 00 00 00")
            << c.name;
        if (!c.kept) {
            EXPECT_EQ(b.header.DataTransferLength, 0u) << c.name;
        }
    }
    storage.Close(fd);

    // Through the command layer: the power test's result refused twice (after a unit attention
    // that is sent again) reads as 0 and as a failure, never as the stale bytes.
    drive.script = {{0, Answer(2, 0, 0x08, 18)}, {0, Answer(2)}};
    // Starts at 1, so that the 0 expected below proves the output is written even on failure.
    std::uint32_t value = 1;
    EXPECT_FALSE(ReadPowerTestResult(value));
    EXPECT_EQ(value, 0u);
}

// Why a command was not carried out reaches its message: a time-out is named with its length,
// a removed drive as gone; the reason goes with the next command that is carried out.
TEST_F(SgIoBackend, WhyACommandWasNotCarriedOut) {
    // The number appears in the expected time-out message as 3 s.
    SetCommandTimeout(std::chrono::seconds(3));
    const struct {
        const char* name;
        int result;
        sg_io_hdr answer;
        const char* says;
    } cases[] = {
        {"time-out", 0, Answer(0, 0x03), "the drive did not answer within the time-out of 3 s"},
        {"device gone", 0, Answer(0, 0x01), "the drive is gone (unplugged, or off the bus)"},
        {"ioctl failed", -1, Answer(0), "the drive is gone (unplugged, or off the bus)"},
        {"another host error", 0, Answer(0, 0x07),
         "the request was not carried out (the drive did not answer, or the system refused it)"},
    };
    for (const auto& c : cases) {
        drive.script = {{c.result, c.answer}};
        EXPECT_FALSE(IssueCommand(request::StopDisc(), nullptr)) << c.name;
        EXPECT_EQ(DescribeAnswer(CurrentDriveTarget().lastAnswer), c.says) << c.name;
        // The recovery itself begins with a unit attention, so the old reason has to be gone after
        // a command that was sent twice.
        drive.script = {{0, Answer(2, 0, 0x08, 18)}, {0, Answer(0)}};
        EXPECT_TRUE(IssueCommand(request::StopDisc(), nullptr)) << c.name;
        EXPECT_EQ(CurrentDriveTarget().lastAnswer.failure, RequestFailure::None) << c.name << ": then carried out";
    }
}

// Both calls are accepted without a SCSI command. The count runs from SetUp on, so it also shows
// that opening the node sends none.
TEST_F(SgIoBackend, MediaNotificationRequestHasNothingToDo) {
    EXPECT_TRUE(SuspendMediaNotification());
    ResumeMediaNotification();
    EXPECT_EQ(drive.calls, 0);
}

TEST(SgIoOpen, Failures) {
    // Built without FakeSgVersion, which would accept any node as an sg node, so that the files
    // below can be turned down.
    SgIoStorage storage(FakeSgIo);
    EXPECT_EQ(storage.Open("/nonexistent/sg9", DeviceAccess::ReadWrite), kNoHandle);
    EXPECT_EQ(storage.LastOpenFailure(), OpenFailure::NotFound);
    EXPECT_NE(storage.LastOpenError(), 0);

    // Nodes that open but take no SCSI commands are closed again and said to be no SCSI device.
    char name[] = "/tmp/sgXXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    // A character device and a regular file both open, yet neither is an sg node. The cast gives
    // both list entries the type const char*, without which the list's type could not be deduced.
    for (const char* path : {"/dev/null", static_cast<const char*>(name)}) {
        EXPECT_EQ(storage.Open(path, DeviceAccess::ReadWrite), kNoHandle) << path;
        EXPECT_EQ(storage.LastOpenFailure(), OpenFailure::NotScsi) << path;
    }
    unlink(name);
}

}  // namespace
}  // namespace vrx::testing
