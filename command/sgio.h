// The Linux backend of the storage seam: the pass-through request carried out with the SG_IO
// ioctl of the sg driver (version 3 interface) on /dev/sgN. Linux only.
#pragma once

#include <scsi/sg.h>

#include <cstdint>

#include "command/passthrough.h"
#include "command/storage.h"

namespace vrx::sgio {

// The sg header for a pass-through block: same CDB (CdbLength bytes), direction, length,
// buffer and sense length; the time-out in milliseconds. `sense` receives the sense data.
sg_io_hdr PackRequest(const ScsiPassThroughDirect& request, std::uint8_t* cdb, std::uint8_t* sense,
                      std::uint8_t senseCapacity);

// Writes what came back into the block: SCSI status, the sense bytes at SenseInfoOffset (at
// most SenseInfoLength, and no more than `sense` holds: the result's mx_sb_len) and the bytes
// transferred. False when the request itself did not go
// through (the host adapter or the driver reports an error other than "sense data follow").
bool UnpackResult(const sg_io_hdr& result, const std::uint8_t* sense, PassThroughBlock& block,
                  std::uint32_t blockSize);

// Why a request whose result UnpackResult refused was not carried out: the host adapter's or
// the driver's time-out (DID_TIME_OUT, DRIVER_TIMEOUT), the device gone (DID_NO_CONNECT), or
// another reason. And the same for an SG_IO ioctl that failed with `error` (errno).
RequestFailure ResultFailure(const sg_io_hdr& result);
RequestFailure CallFailure(int error);

// The ioctls, replaceable for tests: what ioctl(fd, SG_IO, header) returns; and whether the
// node takes SG_IO at all (ioctl SG_GET_VERSION_NUM: the sg driver's version, or -1).
using SgIoCall = int (*)(int fd, sg_io_hdr* header);
int RealSgIo(int fd, sg_io_hdr* header);
using SgVersionCall = int (*)(int fd);
int RealSgVersion(int fd);

class SgIoStorage final : public StorageSystem {
public:
    explicit SgIoStorage(SgIoCall call = RealSgIo, SgVersionCall version = RealSgVersion)
        : call_(call), version_(version) {}

    // Opens read/write for commands (the sg driver then passes any operation code) and
    // read-only without access rights. A node that opens but takes no SG_IO (a file,
    // /dev/null) is closed again: kNoHandle with OpenFailure::NotScsi.
    NativeHandle Open(const std::string& path, DeviceAccess access) override;
    // The pass-through request through SG_IO. Unless the drive answered with status GOOD, the
    // request's data-in buffer is left zero-filled: with a failed command the kernel may hand
    // back bytes of an earlier one. The media-change-notification request has no counterpart
    // here and succeeds without effect.
    bool Control(NativeHandle handle, std::uint32_t code, void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize) override;
    void Close(NativeHandle handle) override;
    void Pause(std::chrono::milliseconds duration) override;
    OpenFailure LastOpenFailure() const override { return failure_; }
    RequestFailure LastRequestFailure() const override { return requestFailure_; }
    int LastOpenError() const override { return error_; }

private:
    SgIoCall call_;
    SgVersionCall version_;
    OpenFailure failure_ = OpenFailure::None;
    int error_ = 0;
    RequestFailure requestFailure_ = RequestFailure::None;
};

}  // namespace vrx::sgio
