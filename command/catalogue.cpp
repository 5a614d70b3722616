// Pure builders of every command the layer sends; nothing here touches a device.
#include "command/commands.h"

namespace vrx::request {

namespace {

// Stores the low 24 bits, most significant byte first: 0x010000 becomes 01 00 00. Higher bits are
// dropped without notice.
void Put24(Cdb& cdb, std::size_t at, std::uint32_t value) {
    cdb[at] = static_cast<std::uint8_t>(value >> 16);
    cdb[at + 1] = static_cast<std::uint8_t>(value >> 8);
    cdb[at + 2] = static_cast<std::uint8_t>(value);
}

// Common layout of READ BUFFER and WRITE BUFFER: offset in CDB bytes 3 to 5, length in bytes 6 to
// 8.
CommandRequest Buffer(std::uint8_t opcode, DataDirection direction, std::uint8_t mode,
                      std::uint8_t bufferId, std::uint32_t offset, std::uint32_t length) {
    CommandRequest r;
    r.cdb[0] = opcode;
    r.cdb[1] = mode;
    r.cdb[2] = bufferId;
    Put24(r.cdb, 3, offset);
    Put24(r.cdb, 6, length);
    r.direction = direction;
    // Masked the way Put24 cuts the CDB field, so the host's transfer size and the drive's agree:
    // 0x1000010 becomes 0x10 in both.
    r.length = length & 0xFFFFFF;
    return r;
}

// Direction and length keep their defaults (None, 0), as this command has no data phase. In byte
// 4, bit 0 clear means stop and bit 1 asks for the eject.
CommandRequest StartStopUnit(std::uint8_t byte1, std::uint8_t byte4) {
    CommandRequest r;
    r.cdb[0] = 0x1B;
    r.cdb[1] = byte1;
    r.cdb[4] = byte4;
    return r;
}

}  // namespace

CommandRequest ReadBuffer(std::uint8_t mode, std::uint8_t bufferId, std::uint32_t offset,
                          std::uint32_t length) {
    return Buffer(0x3C, DataDirection::In, mode, bufferId, offset, length);
}

// Data-out also when nothing is sent: the drive takes a zero-length WRITE BUFFER as a trigger.
CommandRequest WriteBuffer(std::uint8_t mode, std::uint8_t bufferId, std::uint32_t offset,
                           std::uint32_t length) {
    return Buffer(0x3B, DataDirection::Out, mode, bufferId, offset, length);
}

// Carries over `needed`, which the four-argument form leaves at 0; with it IssueCommand can fail a
// GOOD answer that is too short to decode.
CommandRequest ReadBuffer(const VendorBufferAccess& a) {
    CommandRequest r = ReadBuffer(a.mode, a.bufferId, a.offset, a.length);
    r.needed = a.needed;
    return r;
}
CommandRequest WriteBuffer(const VendorBufferAccess& a) { return WriteBuffer(a.mode, a.bufferId, a.offset, a.length); }

CommandRequest Inquiry() {
    CommandRequest r;
    r.cdb[0] = 0x12;
    // The allocation length, which must equal r.length below. It stays within the 256-byte blocks
    // that callers pass.
    r.cdb[4] = 0xFE;
    r.direction = DataDirection::In;
    r.length = 0xFE;
    r.needed = 5;  // up to the additional length; what more is read depends on it (InquiryBytesNeeded)
    return r;
}

CommandRequest ReadIdentity() { return ReadBuffer(kIdentityRead); }
CommandRequest ReadFeatureState() { return ReadBuffer(kFeatureStateRead); }
CommandRequest WriteSettingsPage() { return WriteBuffer(kSettingsPageWrite); }

// Operation code 0xBB (SET CD SPEED) with the drive's vendor mode byte in byte 10.
CommandRequest QuietDrive(std::uint8_t modeByte) {
    CommandRequest r;
    r.cdb[0] = 0xBB;
    r.cdb[4] = 0xFE;
    r.cdb[10] = modeByte;
    return r;
}

// The mode byte is 0x80, plus 0x40 to save, plus code A. The parts are added, not ORed, so a code
// has to stay below 0x40 or it would carry into the save bit. A code of 1 would give 0x81 unsaved
// and 0xC1 saved.
CommandRequest SetQuietMode(QuietMode mode, bool save) {
    return QuietDrive(static_cast<std::uint8_t>(0x80 + (save ? 0x40 : 0) + QuietCodeA(mode)));
}

// Uses code B and never sets the 0x40 save bit.
CommandRequest SetQuietModeAlt(QuietMode mode) {
    return QuietDrive(static_cast<std::uint8_t>(0x80 + QuietCodeB(mode)));
}

CommandRequest ReadErrorCounters() { return ReadBuffer(kErrorCountersRead); }
CommandRequest ClearErrorCounters() { return WriteBuffer(kErrorCountersClear); }
CommandRequest StopDisc() { return StartStopUnit(0x00, 0x00); }
// Byte 1 bit 0 makes the drive answer at once instead of when the eject has finished.
CommandRequest EjectDisc(bool immediate) { return StartStopUnit(immediate ? 0x01 : 0x00, 0x02); }

CommandRequest ReadDiscInformation() {
    CommandRequest r;
    r.cdb[0] = 0x51;
    // Low byte of the allocation length; it must match r.length. `needed` stays 0, so a shorter
    // GOOD answer still counts as success, with the rest of the buffer zeroed.
    r.cdb[8] = 34;
    r.direction = DataDirection::In;
    r.length = 34;
    return r;
}

CommandRequest StartPowerTest() { return WriteBuffer(kPowerTestStart); }
CommandRequest ReadPowerTestResult() { return ReadBuffer(kPowerTestRead); }
// Differs from StartPowerTest only in the offset: CDB byte 3 is 0x02 here and 0x01 there.
CommandRequest ForceEject() { return WriteBuffer(kForceEjectWrite); }

}  // namespace vrx::request
