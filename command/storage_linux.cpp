/*
 * Carries pass-through requests to a device over Linux's SG_IO ioctl. Control packs the caller's
 * block into an sg_io_hdr, runs it through call_, then unpacks status, sense and transfer count
 * into that same block. When the call or its result is bad, the cause is sorted into a
 * RequestFailure. Open and Control keep the reason for their outcome in members that later calls
 * overwrite, so it has to be read before the next request.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "command/commands.h"
#include "command/sgio.h"

namespace vrx {

namespace sgio {

namespace {
// Status of the host adapter and of the driver, as the sg driver reports them.
constexpr unsigned kDriverStatusMask = 0x0F;
constexpr unsigned kDriverSense = 0x08;  // sense data follow: the command was carried out
constexpr unsigned kDriverTimeout = 0x06;
constexpr unsigned kHostNoConnect = 0x01, kHostTimeOut = 0x03;
}  // namespace

// A time-out can show in the host status or in the low four bits of the driver status. The mask
// drops the upper bits: 0x16 & 0x0F is 0x06, a time-out.
RequestFailure ResultFailure(const sg_io_hdr& result) {
    if (result.host_status == kHostTimeOut || (result.driver_status & kDriverStatusMask) == kDriverTimeout)
        return RequestFailure::TimedOut;
    if (result.host_status == kHostNoConnect) return RequestFailure::DeviceGone;
    return RequestFailure::Other;
}

RequestFailure CallFailure(int error) {
    if (error == ENODEV || error == ENXIO) return RequestFailure::DeviceGone;
    if (error == ETIMEDOUT) return RequestFailure::TimedOut;
    return RequestFailure::Other;
}

// The header returned only points at `cdb`, `sense` and the request's data buffer, so all three
// must outlive the ioctl. `cdb` needs room for 16 bytes.
sg_io_hdr PackRequest(const ScsiPassThroughDirect& request, std::uint8_t* cdb, std::uint8_t* sense,
                      std::uint8_t senseCapacity) {
    sg_io_hdr h;
    std::memset(&h, 0, sizeof h);
    h.interface_id = 'S';
    const auto direction = static_cast<DataDirection>(request.DataIn);
    // Either a zero length or no direction rules out a transfer; length and data pointer are then
    // cleared below, so the three fields always agree.
    if (request.DataTransferLength == 0 || direction == DataDirection::None)
        h.dxfer_direction = SG_DXFER_NONE;
    else
        h.dxfer_direction = direction == DataDirection::In ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
    h.cmd_len = request.CdbLength > 16 ? 16 : request.CdbLength;
    std::memcpy(cdb, request.Cdb, h.cmd_len);
    h.cmdp = cdb;
    h.mx_sb_len = request.SenseInfoLength < senseCapacity ? request.SenseInfoLength : senseCapacity;
    h.sbp = sense;
    h.dxfer_len = h.dxfer_direction == SG_DXFER_NONE ? 0 : request.DataTransferLength;
    h.dxferp = h.dxfer_len ? request.DataBuffer : nullptr;
    // Multiplied in 64 bits because 4,294,968 s is already more milliseconds than 32 bits hold.
    // The cap stays one below the all-ones value, which sg takes as no time-out at all.
    const std::uint64_t ms = std::uint64_t{request.TimeOutValue} * 1000;
    h.timeout = ms > 0xFFFFFFFEu ? 0xFFFFFFFEu : static_cast<unsigned>(ms);
    return h;
}

// True means the command was carried out, not that it succeeded: a check condition with sense data
// also returns true, with its status in the block. On false the block is left untouched.
bool UnpackResult(const sg_io_hdr& result, const std::uint8_t* sense, PassThroughBlock& block,
                  std::uint32_t blockSize) {
    const unsigned driver = result.driver_status & kDriverStatusMask;
    if (result.host_status != 0 || (driver != 0 && driver != kDriverSense)) return false;
    ScsiPassThroughDirect& h = block.header;
    h.ScsiStatus = result.status;
    // The offset counts from the start of the block. This test also keeps the subtraction below
    // from wrapping. With 18 sense bytes written, 32 asked for and 24 left in the block, 18 are
    // copied.
    if (h.SenseInfoOffset < blockSize) {
        // No more than the sense buffer that the request handed over holds, whatever count
        // came back.
        std::size_t n = result.sb_len_wr < result.mx_sb_len ? result.sb_len_wr : result.mx_sb_len;
        n = n < h.SenseInfoLength ? n : h.SenseInfoLength;
        n = n < blockSize - h.SenseInfoOffset ? n : blockSize - h.SenseInfoOffset;
        std::memcpy(reinterpret_cast<std::uint8_t*>(&block) + h.SenseInfoOffset, sense, n);
    }
    // The residue is what was not transferred: 2048 requested with 512 left gives 1536. A negative
    // residue counts as 0, and one as large as the request gives 0 instead of wrapping.
    const int resid = result.resid < 0 ? 0 : result.resid;
    h.DataTransferLength = static_cast<unsigned>(resid) >= result.dxfer_len ? 0 : result.dxfer_len - resid;
    return true;
}

int RealSgIo(int fd, sg_io_hdr* header) { return ::ioctl(fd, SG_IO, header); }

int RealSgVersion(int fd) {
    int version = 0;
    return ::ioctl(fd, SG_GET_VERSION_NUM, &version) < 0 ? -1 : version;
}

NativeHandle SgIoStorage::Open(const std::string& path, DeviceAccess access) {
    // O_NONBLOCK lets an optical drive open even with no disc in it.
    const int fd = ::open(path.c_str(), (access == DeviceAccess::ReadWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK);
    if (fd >= 0 && version_(fd) < 0) {
        // Saved before close, which may itself change errno.
        error_ = errno;
        ::close(fd);
        failure_ = OpenFailure::NotScsi;
        return kNoHandle;
    }
    if (fd >= 0) {
        failure_ = OpenFailure::None;
        error_ = 0;
        return fd;
    }
    error_ = errno;
    failure_ = error_ == ENOENT || error_ == ENXIO || error_ == ENODEV ? OpenFailure::NotFound
               : error_ == EACCES || error_ == EPERM                  ? OpenFailure::AccessDenied
                                                                      : OpenFailure::Other;
    return kNoHandle;
}

bool SgIoStorage::Control(NativeHandle handle, std::uint32_t code, void* in, std::uint32_t inSize, void* out,
                          std::uint32_t outSize) {
    // Answered without an ioctl, and requestFailure_ keeps its earlier value.
    if (code == kIoctlStorageMcnControl) return true;
    // The result is written over the request, so both pointers must name one block of one size;
    // outSize later bounds the sense copy.
    if (code != kIoctlScsiPassThroughDirect || in == nullptr || out != in || inSize < sizeof(ScsiPassThroughDirect) ||
        outSize != inSize) {
        requestFailure_ = RequestFailure::Other;
        return false;
    }
    auto& block = *static_cast<PassThroughBlock*>(out);
    std::uint8_t cdb[16], sense[64] = {};
    sg_io_hdr h = PackRequest(block.header, cdb, sense, sizeof sense);
    bool carriedOut = false;
    if (call_(static_cast<int>(handle), &h) < 0)
        requestFailure_ = CallFailure(errno);
    else if (!(carriedOut = UnpackResult(h, sense, block, outSize)))
        requestFailure_ = ResultFailure(h);
    else
        requestFailure_ = RequestFailure::None;
    // A command that ended with a non-zero status still returns true and keeps its sense, but its
    // data count becomes 0 and its whole input buffer is zeroed.
    if (!carriedOut || block.header.ScsiStatus != 0) {
        // Not the drive's answer: what the kernel copied back may be an earlier command's bytes.
        if (h.dxfer_direction == SG_DXFER_FROM_DEV && h.dxferp != nullptr) std::memset(h.dxferp, 0, h.dxfer_len);
        block.header.DataTransferLength = 0;
    }
    return carriedOut;
}

void SgIoStorage::Close(NativeHandle handle) { ::close(static_cast<int>(handle)); }

void SgIoStorage::Pause(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace sgio

StorageSystem& PlatformStorage() {
    static sgio::SgIoStorage storage;
    return storage;
}

}  // namespace vrx
