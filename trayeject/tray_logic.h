// The parts of discpop that need no window and no device: the identity rule, the two CDBs,
// the pass-through block, the steps on one drive and the letter search. Portable and
// header-only, so the native tests reach them without windows.h, and the Linux discpop (qt/)
// takes the same steps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace discpop {

using Cdb = std::array<std::uint8_t, 12>;

// Buffer id of the drive bridge's identity block and its length in bytes.
inline constexpr std::uint8_t kIdentityBufferId = 0xF1;
inline constexpr std::uint8_t kIdentityBlockLength = 48;
// The identity field inside that block.
inline constexpr std::size_t kIdentityOffset = 16;
inline constexpr std::size_t kIdentityLength = 16;

// Time-outs of the two commands, in seconds.
inline constexpr std::uint32_t kReadTimeoutSeconds = 10;
inline constexpr std::uint32_t kEjectTimeoutSeconds = 15;

// True when bytes 16 to 31 of the 48-byte identity block equal one of the two supported
// bridge identities exactly: all 16 bytes, case-sensitive, so a zero byte inside the field
// makes it unequal.
inline bool IsSupportedIdentity(const std::uint8_t* identityBlock) {
    static constexpr char kKnown[][kIdentityLength + 1] = {"QRB 3306KM27    ", "QRB 3306GENERAL "};
    const std::uint8_t* field = identityBlock + kIdentityOffset;
    for (const char* known : kKnown)
        if (std::memcmp(field, known, kIdentityLength) == 0) return true;
    return false;
}

// The same for an answer to the identity read that moved `transferred` bytes: the field must be
// among them. What lies past them is not the drive's answer (the system may leave an earlier
// command's bytes there, or nothing at all when it hands back a request that timed out).
inline bool IsSupportedAnswer(const std::uint8_t* identityBlock, std::uint32_t transferred) {
    return transferred >= kIdentityOffset + kIdentityLength && IsSupportedIdentity(identityBlock);
}

// READ BUFFER, mode data, of buffer `id` from offset 0; `length` is the allocation length.
inline Cdb ReadBufferCdb(std::uint8_t id, std::uint8_t length) {
    return {0x3C, 0x02, id, 0x00, 0x00, 0x00, 0x00, 0x00, length, 0x00, 0x00, 0x00};
}

// START STOP UNIT with LoEj 1, Start 0 and Immed 0: eject, and report when it is done.
inline Cdb EjectCdb() { return {0x1B, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}; }

// Direction codes of the pass-through request.
enum class Direction : std::uint8_t {
    DataIn = 1,  // the device sends data into the buffer
    NoData = 2,  // nothing is transferred
};

// SCSI_PASS_THROUGH_DIRECT field for field: natural alignment gives the platform's own layout,
// 44 bytes in a 32-bit process and 56 in a 64-bit one.
struct PassThroughRequest {
    std::uint16_t Length;
    std::uint8_t ScsiStatus;
    std::uint8_t PathId;
    std::uint8_t TargetId;
    std::uint8_t Lun;
    std::uint8_t CdbLength;
    std::uint8_t SenseInfoLength;
    std::uint8_t DataIn;
    std::uint32_t DataTransferLength;
    std::uint32_t TimeOutValue;
    void* DataBuffer;
    std::uint32_t SenseInfoOffset;
    std::uint8_t Cdb[16];
};

// The request, then room for the sense data; input and output of one request. In a 32-bit
// process this is the 80-byte block with the sense area at offset 48.
struct PassThroughBlock {
    PassThroughRequest request;
    std::uint32_t gap;
    std::uint8_t sense[32];
};

inline constexpr std::uint8_t kSenseLength = 18;

// Offsets in a 32-bit and in a 64-bit process.
#define DISCPOP_AT(field, in32, in64) \
    static_assert(offsetof(PassThroughRequest, field) == (sizeof(void*) == 4 ? (in32) : (in64)), #field)
DISCPOP_AT(Length, 0, 0);
DISCPOP_AT(ScsiStatus, 2, 2);
DISCPOP_AT(PathId, 3, 3);
DISCPOP_AT(TargetId, 4, 4);
DISCPOP_AT(Lun, 5, 5);
DISCPOP_AT(CdbLength, 6, 6);
DISCPOP_AT(SenseInfoLength, 7, 7);
DISCPOP_AT(DataIn, 8, 8);
DISCPOP_AT(DataTransferLength, 12, 12);
DISCPOP_AT(TimeOutValue, 16, 16);
DISCPOP_AT(DataBuffer, 20, 24);
DISCPOP_AT(SenseInfoOffset, 24, 32);
DISCPOP_AT(Cdb, 28, 36);
static_assert(sizeof(PassThroughRequest) == (sizeof(void*) == 4 ? 44 : 56));
static_assert(offsetof(PassThroughBlock, sense) == (sizeof(void*) == 4 ? 48 : 60));
static_assert(sizeof(PassThroughBlock) == (sizeof(void*) == 4 ? 80 : 96));
#undef DISCPOP_AT

// Zero-fills the block and sets it up for one command. `data` receives `length` bytes for
// DataIn; for NoData the length must be 0 and `data` null.
inline void FillPassThrough(PassThroughBlock& block, std::uint32_t timeoutSeconds, Direction direction,
                            std::uint32_t length, void* data, const Cdb& cdb) {
    std::memset(&block, 0, sizeof block);
    PassThroughRequest& r = block.request;
    r.Length = sizeof(PassThroughRequest);
    r.CdbLength = static_cast<std::uint8_t>(cdb.size());
    r.SenseInfoLength = kSenseLength;
    r.DataIn = static_cast<std::uint8_t>(direction);
    r.DataTransferLength = length;
    r.TimeOutValue = timeoutSeconds;
    r.DataBuffer = data;
    r.SenseInfoOffset = offsetof(PassThroughBlock, sense);
    std::memcpy(r.Cdb, cdb.data(), cdb.size());
}

// The steps on one drive, whichever way a program reaches it: `carryOut(block)` performs one
// pass-through request with the block as input and output and returns false when the request
// could not be carried out (DeviceIoControl on Windows, the storage seam on Linux).

// One command; true when it was carried out and the drive returned SCSI status 0. The sense
// data are not looked at and the command is never repeated. `data` receives `length` bytes
// for DataIn; for NoData the length must be 0. `transferred` (when given) receives the data
// bytes the request moved, as the system reports them.
template <class CarryOut>
bool SendCommand(CarryOut&& carryOut, std::uint32_t timeoutSeconds, Direction direction, std::uint32_t length,
                 std::uint8_t* data, const Cdb& cdb, std::uint32_t* transferred = nullptr) {
    PassThroughBlock block;
    FillPassThrough(block, timeoutSeconds, direction, length, direction == Direction::DataIn ? data : nullptr, cdb);
    if (!carryOut(block)) return false;
    if (transferred) *transferred = block.request.DataTransferLength;
    return block.request.ScsiStatus == 0;
}

// READ BUFFER of buffer `id` into `data`, whose first `length` bytes are zeroed first;
// `transferred` receives the bytes the drive sent.
template <class CarryOut>
bool ReadDataBuffer(CarryOut&& carryOut, std::uint8_t id, std::uint8_t length, std::uint8_t* data,
                    std::uint32_t& transferred) {
    std::memset(data, 0, length);
    transferred = 0;
    return SendCommand(carryOut, kReadTimeoutSeconds, Direction::DataIn, length, data, ReadBufferCdb(id, length),
                       &transferred);
}

// Whether the drive is supported: its identity block, read into `data` (room for
// kIdentityBlockLength bytes), holds one of the two identities among the bytes the drive sent.
// A drive that rejects the read, or sends too little, is not.
template <class CarryOut>
bool IsSupportedDrive(CarryOut&& carryOut, std::uint8_t* data) {
    std::uint32_t transferred = 0;
    return ReadDataBuffer(carryOut, kIdentityBufferId, kIdentityBlockLength, data, transferred) &&
           IsSupportedAnswer(data, transferred);
}

// Ejects the disc; true when the drive reports it done.
template <class CarryOut>
bool TrayEject(CarryOut&& carryOut) {
    return SendCommand(carryOut, kEjectTimeoutSeconds, Direction::NoData, 0, nullptr, EjectCdb());
}

// The letter that FindSupportedDrive reports when it finds none.
inline constexpr char kNoDrive = 'C';

// Tries the letters from `start` (either case) up to 'Z' in ascending order and returns the
// first for which `isSupported(letter, context)` is true; kNoDrive when none is, or when
// `start` lies outside D to Z. Drive C is never tried.
inline char FirstSupportedLetter(char start, bool (*isSupported)(char letter, void* context),
                                 void* context) {
    if (start >= 'a' && start <= 'z') start = static_cast<char>(start - 'a' + 'A');
    if (start < 'D' || start > 'Z') return kNoDrive;
    for (char letter = start; letter <= 'Z'; ++letter)
        if (isSupported(letter, context)) return letter;
    return kNoDrive;
}

}  // namespace discpop
