// The pass-through request block, laid out as the Windows storage stack reads it.
//
// ScsiPassThroughDirect mirrors SCSI_PASS_THROUGH_DIRECT field for field, so natural
// alignment gives the platform's own layout: 44 bytes in a 32-bit process, 56 in a 64-bit
// one. PassThroughBlock adds the sense area behind it: in a 32-bit process the block is the
// 80 bytes the drive tools have always sent, sense at offset 48.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrx {

struct ScsiPassThroughDirect {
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

struct PassThroughBlock {
    ScsiPassThroughDirect header;
    std::uint32_t gap;           // keeps the sense area where the 32-bit block has it
    std::uint8_t sense[32];      // 18 bytes are asked for
};

inline constexpr std::uint8_t kCdbLength = 12;
inline constexpr std::uint8_t kSenseLength = 18;
inline constexpr std::uint32_t kSenseOffset = offsetof(PassThroughBlock, sense);

// SCSI status CHECK CONDITION: sense data describe the failure.
inline constexpr std::uint8_t kCheckCondition = 0x02;

// Where the fields and the sense area lie, by word size; the fields up to TimeOutValue do
// not move.
struct BlockLayout {
    std::size_t dataBuffer, senseInfoOffset, cdb, header, sense, block;
};
inline constexpr BlockLayout kLayout32{20, 24, 28, 44, 48, 80};
inline constexpr BlockLayout kLayout64{24, 32, 36, 56, 60, 96};
inline constexpr BlockLayout kLayout = sizeof(void*) == 4 ? kLayout32 : kLayout64;

#define VRX_OFFSET(field, at) static_assert(offsetof(ScsiPassThroughDirect, field) == (at), #field)
VRX_OFFSET(Length, 0);
VRX_OFFSET(ScsiStatus, 2);
VRX_OFFSET(PathId, 3);
VRX_OFFSET(TargetId, 4);
VRX_OFFSET(Lun, 5);
VRX_OFFSET(CdbLength, 6);
VRX_OFFSET(SenseInfoLength, 7);
VRX_OFFSET(DataIn, 8);
VRX_OFFSET(DataTransferLength, 12);
VRX_OFFSET(TimeOutValue, 16);
VRX_OFFSET(DataBuffer, kLayout.dataBuffer);
VRX_OFFSET(SenseInfoOffset, kLayout.senseInfoOffset);
VRX_OFFSET(Cdb, kLayout.cdb);
#undef VRX_OFFSET
static_assert(sizeof(ScsiPassThroughDirect) == kLayout.header);
static_assert(kSenseOffset == kLayout.sense);
static_assert(sizeof(PassThroughBlock) == kLayout.block);

}  // namespace vrx
