// The drive command layer: the one record of the selected drive, the pass-through
// primitive, the probe and naming of supported drives, and the catalogue of the drive's
// commands. Portable; the operating system is reached only through storage.h.
//
// Conventions:
// - Operations return true when the drive answered with SCSI status 0. After false the
//   reason is in CurrentDriveTarget().lastStatus, and the answer itself in .lastAnswer.
// - Every read goes into a buffer zeroed first. Data that arrives with any status other than
//   GOOD is never used: IssueCommand leaves such a buffer zero-filled. Of a GOOD answer only
//   the bytes the drive sent count: past the transferred length the buffer is zero-filled too.
// - Each decoder of an answer states how many bytes it reads (CommandRequest::needed). A GOOD
//   answer that moved fewer is a failed command, never zeros taken for values; so is a request
//   that the system hands back as carried out, with nothing moved, once the whole time-out
//   has passed (a time-out it did not report).
// - Multi-byte numbers in the drive's buffers are most significant byte first.
// - Nothing here prints or throws.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command/storage.h"

namespace vrx {

// ---------------------------------------------------------------------------------------
// Transport

// Classification of a failed command from its fixed-format sense data.
enum class CommandStatus : std::uint8_t {
    NoSense = 0,                      // 0/00/00
    OtherError = 1,                   // anything not listed; also a request that failed
    BecomingReady = 2,                // 2/04/01
    InitializingCommandRequired = 5,  // 2/04/02
    LongWriteInProgress = 6,          // 2/04/08
    MediumNotPresent = 7,             // 2/3A/00..02
    CommunicationTimeout = 8,         // 4/08/01
    SelfConfigurationFailed = 9,      // 4/4C/00
    MediumMayHaveChanged = 10,        // 6/28/00
    PowerOnReset = 11,                // 6/29/00
};

// Classifies sense byte 2 (compared whole, flag bits included), ASC and ASCQ.
CommandStatus ClassifySense(std::uint8_t senseKeyByte, std::uint8_t asc, std::uint8_t ascq);

// Sense key byte (byte 2, flag bits included), ASC and ASCQ of fixed-format sense data.
struct SenseCode {
    std::uint8_t key = 0, asc = 0, ascq = 0;
    bool operator==(const SenseCode&) const = default;
};

// What came back for a command that failed, whole, for messages that name it; decisions go by
// the classification (CommandStatus) alone.
struct CommandAnswer {
    bool carriedOut = true;       // false: the request itself failed (no handle, the system refused it,
                                  // the drive did not answer in time); no status or sense then
    std::uint8_t scsiStatus = 0;  // 0x02 CHECK CONDITION, 0x08 BUSY, ...
    SenseCode sense;              // all zero when the drive sent none
    RequestFailure failure = RequestFailure::None;  // why, when not carried out
    // A GOOD answer shorter than its reader needs: the data bytes it moved and those needed
    // (both 0 for every other answer).
    std::uint32_t transferred = 0, needed = 0;
    bool IsShort() const { return carriedOut && scsiStatus == 0 && transferred < needed; }
    bool operator==(const CommandAnswer&) const = default;
};

// Direction of the data phase, with the values of the pass-through request's DataIn.
enum class DataDirection : std::uint8_t { Out = 0, In = 1, None = 2 };

using Cdb = std::array<std::uint8_t, 12>;

// One command as a plain value: 12 CDB bytes, direction and transfer length in bytes, and of a
// data-in answer the bytes that its reader decodes (0: none are read).
struct CommandRequest {
    Cdb cdb{};
    DataDirection direction = DataDirection::None;
    std::uint32_t length = 0;
    std::uint32_t needed = 0;
};

// The one process-wide record of the drive that commands go to.
struct DriveTarget {
    char letter = 0;                // 'C' to 'Z'; 0 = none
    std::string path;               // the device path opened (also for devices without a letter)
    DeviceHandle command;           // opened read/write on the drive
    DeviceHandle notification;      // open while media-change notification is off
    CommandStatus lastStatus = CommandStatus::NoSense;  // meaningful right after a false
    CommandAnswer lastAnswer;                           // likewise
    std::uint32_t lastTransferred = 0;  // data bytes of the last answer taken as GOOD (0 after a false)
};

const DriveTarget& CurrentDriveTarget();

// "\\.\E:" for letter 'E'.
std::string DevicePath(char letter);

// Makes the letter the drive that commands go to and opens it read/write. Closes the
// handle that was open first; letter 0 stores 0 and returns false.
bool OpenDrive(char letter);
// The same for a device named by its path (a Linux sg node); the letter becomes 0.
bool OpenDevice(const std::string& path);
// Closes the command handle; the letter stays.
void CloseDrive();

// Time-out written into every pass-through request (360 s unless changed).
void SetCommandTimeout(std::chrono::seconds timeout);
std::chrono::seconds CommandTimeout();

// How often a command is sent again when the drive reports unit attention
// (MediumMayHaveChanged or PowerOnReset) before IssueCommand gives up with false.
inline constexpr int kMaxUnitAttentionResends = 8;

// Sends one command to the drive in DriveTarget. `buffer` holds `length` bytes (may be null
// when length is 0). True when the drive answered with SCSI status 0. A request that could
// not be carried out (no handle open, the system refused it, the time-out ran out, the drive
// is gone: kGoneChecks) returns false with OtherError, and lastAnswer says why. So does a
// request that the system hands back as carried out with status 0, whatever it says was
// transferred, when the whole time-out has passed (kHiddenTimeoutSlack): some systems report a
// time-out so (Wine on a USB drive, and behind the kernel's SCSI target), and a no-data command
// would otherwise look done; and one that failed for no reason given once the whole time-out had
// passed is a time-out too (Windows after it reset a USB device). After false, a
// data-in buffer holds `length` zero bytes: whatever the system put there with a failed
// command (an earlier command's bytes, on some systems) is not the drive's answer. After
// true, the bytes past the transferred length (lastTransferred) are zero, for the same reason.
bool IssueCommand(const Cdb& cdb, DataDirection direction, std::uint32_t length, void* buffer);
// The same, and a data-in answer must hold the `needed` bytes that its reader decodes: a GOOD
// answer with fewer is a failed command (OtherError; lastAnswer.IsShort() with both counts).
bool IssueCommand(const CommandRequest& request, void* buffer);

// A request that failed for no reason given, or a read that brought nothing, is checked for a
// drive that has gone (unplugged during the command): its path is tried again, up to this many
// more times, this far apart, before the failure stays as it was.
inline constexpr int kGoneChecks = 5;
inline constexpr std::chrono::milliseconds kGoneCheckPause{200};

// How much earlier than the time-out an empty "carried out" may come back and still be taken
// for the time-out: the system's timer may fire up to a tick of its clock early against ours.
inline constexpr std::chrono::milliseconds kHiddenTimeoutSlack{20};

// Takes the GOOD answer of the last command (lastTransferred bytes) for a reader that decodes
// `needed` bytes of it: true when it holds them; otherwise the command counts as failed, as
// IssueCommand with `needed` does, and the `length` bytes of `buffer` are zeroed.
bool AnswerHolds(std::uint32_t needed, void* buffer, std::uint32_t length);

// The pass-through block (passthrough.h) of one command, exactly as IssueCommand sends it.
struct PassThroughBlock;
void FillPassThroughBlock(PassThroughBlock& block, const Cdb& cdb, DataDirection direction, std::uint32_t length,
                          void* buffer, std::chrono::seconds timeout);

// READ BUFFER / WRITE BUFFER. Offset and length are 24-bit fields: a larger value sends
// nothing and returns false with OtherError.
bool ReadVendorBuffer(std::uint8_t mode, std::uint8_t bufferId, std::uint32_t offset,
                      std::uint32_t length, void* buffer);
bool WriteVendorBuffer(std::uint8_t mode, std::uint8_t bufferId, std::uint32_t offset,
                       std::uint32_t length, const void* buffer);

// Switches the system's media-change notification for the drive off (true on success)
// until ResumeMediaNotification.
bool SuspendMediaNotification();
void ResumeMediaNotification();

// Vendor buffers of the drive and the offsets used in buffer 0xE6.
inline constexpr std::uint8_t kIdentityBuffer = 0xF1;
inline constexpr std::uint8_t kFeatureStateBuffer = 0xF4;
inline constexpr std::uint8_t kErrorCounterBuffer = 0xF5;
inline constexpr std::uint8_t kSettingsPageBuffer = 0xFA;
inline constexpr std::uint8_t kMaintenanceBuffer = 0xE6;
inline constexpr std::uint32_t kPowerTestOffset = 0x010000;
inline constexpr std::uint32_t kForceEjectOffset = 0x020000;

// The bytes of each answer that its decoder reads (the fields up to the last one it uses):
// the bridge identity's text (bytes 16 to 31), the state block's (FeatureState, up to byte 40),
// the three counters and the power test's value. INQUIRY's depend on its additional length
// (InquiryBytesNeeded).
inline constexpr std::uint32_t kIdentityBytesRead = 32;
inline constexpr std::uint32_t kFeatureStateBytesRead = 41;
inline constexpr std::uint32_t kErrorCounterBytesRead = 12;
inline constexpr std::uint32_t kPowerTestBytesRead = 8;

// Where one READ BUFFER or WRITE BUFFER of the catalogue goes: mode, buffer, offset, length,
// and of a read the bytes its decoder needs.
struct VendorBufferAccess {
    std::uint8_t mode, bufferId;
    std::uint32_t offset, length;
    std::uint32_t needed = 0;
};
inline constexpr VendorBufferAccess kIdentityRead{2, kIdentityBuffer, 0, 48, kIdentityBytesRead};
inline constexpr VendorBufferAccess kFeatureStateRead{1, kFeatureStateBuffer, 0, 256, kFeatureStateBytesRead};
inline constexpr VendorBufferAccess kSettingsPageWrite{1, kSettingsPageBuffer, 0, 256};
inline constexpr VendorBufferAccess kErrorCountersRead{2, kErrorCounterBuffer, 0, 32, kErrorCounterBytesRead};
inline constexpr VendorBufferAccess kErrorCountersClear{2, kErrorCounterBuffer, 0, 0};
inline constexpr VendorBufferAccess kPowerTestStart{2, kMaintenanceBuffer, kPowerTestOffset, 0};
inline constexpr VendorBufferAccess kPowerTestRead{2, kMaintenanceBuffer, kPowerTestOffset, 8, kPowerTestBytesRead};
inline constexpr VendorBufferAccess kForceEjectWrite{2, kMaintenanceBuffer, kForceEjectOffset, 0};

// ReadVendorBuffer / WriteVendorBuffer of one catalogue access; `buffer` holds its length. A
// read fails also when the answer is shorter than the access needs.
inline bool ReadVendorBuffer(const VendorBufferAccess& a, void* buffer) {
    return ReadVendorBuffer(a.mode, a.bufferId, a.offset, a.length, buffer) && AnswerHolds(a.needed, buffer, a.length);
}
inline bool WriteVendorBuffer(const VendorBufferAccess& a, const void* buffer) {
    return WriteVendorBuffer(a.mode, a.bufferId, a.offset, a.length, buffer);
}

// ---------------------------------------------------------------------------------------
// Discovery and naming. Texts are the drive's single-byte characters; a program that shows
// them converts them with the system's ANSI code page.

inline constexpr std::string_view kModelIdentifier = "VRX-K210";

// Bridge identity text of the drive at that letter (opened and closed again), or "".
std::string ReadIdentity(char letter);
std::string ReadIdentityAt(const std::string& path);

// What probing one device path found: whether it opened (and why not), how the identity read
// was answered, and the identity text. Leaves the device closed.
struct Probe {
    bool opened = false;
    OpenFailure openFailure = OpenFailure::None;
    int openError = 0;
    bool identityAnswered = false;       // the drive answered the read with status 0
    CommandStatus identityStatus = CommandStatus::NoSense;  // when it did not
    CommandAnswer identityAnswer;                           // likewise, whole
    std::string identity;
};
Probe ProbeDevice(const std::string& path);
bool IsSupportedIdentity(std::string_view identity);
// Drive-box label of the drive at that letter: "E : " then INQUIRY bytes 8 to 44.
std::string ReadDriveLabel(char letter);
// The same for a device path, with `name` ("sr0") in place of the letter.
std::string ReadDriveLabelAt(const std::string& path, std::string_view name);
// Model name of the open drive: exactly "VRX-K210" when the INQUIRY text holds it,
// otherwise INQUIRY bytes 8 to 47 up to the first zero byte.
std::string ReadModelName();
// The supported drives among C to Z in ascending order, each with its label: for every
// letter ReadIdentity, and for an accepted one ReadDriveLabel. Leaves no drive open.
struct FoundDrive {
    char letter;
    std::string label;
};
std::vector<FoundDrive> FindSupportedDrives();

// Standard INQUIRY (254 bytes) into a zeroed 256-byte buffer. False also when the answer is
// shorter than InquiryBytesNeeded of it.
bool ReadInquiryData(std::array<std::uint8_t, 256>& buffer);
// The bytes of an INQUIRY answer that the decoders below read: up to the end of the model text
// (byte 47), but no further than the answer's own length (its additional length, byte 4, plus
// 5), and at least the 5 bytes that carry that length.
std::uint32_t InquiryBytesNeeded(const std::array<std::uint8_t, 256>& inquiry);

// Pure decoders behind the operations above.
std::string IdentityText(const std::array<std::uint8_t, 256>& identityBlock);
std::string DriveLabel(std::string_view name, const std::array<std::uint8_t, 256>& inquiry);
inline std::string DriveLabel(char letter, const std::array<std::uint8_t, 256>& inquiry) {
    return DriveLabel(std::string_view(&letter, 1), inquiry);
}
std::string ModelName(const std::array<std::uint8_t, 256>& inquiry);

// ---------------------------------------------------------------------------------------
// Feature commands

enum class QuietMode : std::uint8_t { Off, Performance, Quiet, PersistentQuiet };
enum class ExactRipMode : std::uint8_t { Off, Perfect, Master };

// How a mode is named in words: the word discctl takes and prints ("persistent") and the name
// it shows ("Persistent Quiet Mode"). One table per mode enum, a row per mode in enum order.
struct ModeName {
    const char* word;
    const char* text;
};
inline constexpr ModeName kQuietModeNames[] = {
    {"off", "Off"}, {"performance", "Performance Mode"}, {"quiet", "Quiet Mode"}, {"persistent", "Persistent Quiet Mode"}};
inline constexpr ModeName kExactRipModeNames[] = {{"off", "Off"}, {"perfect", "Perfect Mode"}, {"master", "Master Mode"}};
static_assert(std::size(kQuietModeNames) == static_cast<std::size_t>(QuietMode::PersistentQuiet) + 1);
static_assert(std::size(kExactRipModeNames) == static_cast<std::size_t>(ExactRipMode::Master) + 1);
inline const ModeName& NameOf(QuietMode mode) { return kQuietModeNames[static_cast<std::size_t>(mode)]; }
inline const ModeName& NameOf(ExactRipMode mode) { return kExactRipModeNames[static_cast<std::size_t>(mode)]; }

// The drive's 256-byte state block (vendor buffer 0xF4).
struct FeatureState {
    std::array<std::uint8_t, 256> bytes{};

    bool RealTimeOn() const { return bytes[28] != 0; }
    bool RealTimeAvailable() const { return bytes[29] != 0; }
    bool EjectAtPowerOn() const { return bytes[40] == 1; }
};

QuietMode DecodeQuietMode(const FeatureState& state);
ExactRipMode GetExactRipMode(const FeatureState& state);

// Code A (FeatureState byte 2, SetQuietMode) and code B (SetQuietModeAlt).
std::uint8_t QuietCodeA(QuietMode mode);
std::uint8_t QuietCodeB(QuietMode mode);

// The 256-byte parameter list written to vendor buffer 0xFA.
using SettingsPage = std::array<std::uint8_t, 256>;
SettingsPage ExactRipPage(ExactRipMode mode, bool realTime, bool save);
SettingsPage EjectAtPowerOnPage(bool on);

// False, with the state all zeros, when the drive did not answer with the bytes decoded.
bool ReadFeatureState(FeatureState& state);
QuietMode GetQuietMode();
// The writes do not judge the drive's answer: one it refuses still returns true, and reading
// the state again shows what it took. False only when a request was not carried out (the
// time-out ran out, the drive is gone, the system refused it); a sequence stops there.
bool SetQuietMode(QuietMode mode, bool save);
bool SetQuietModeAlt(QuietMode mode);
bool SetExactRipMode(ExactRipMode mode, bool realTime, bool save);
bool SetEjectAtPowerOn(bool on);
bool RestoreFactoryDefaults();

// Everything the Setting page applies at once, in the order the drive expects:
// SetQuietModeAlt, SetQuietMode, SetExactRipMode, SetEjectAtPowerOn.
struct DriveSettings {
    QuietMode quiet = QuietMode::Quiet;
    ExactRipMode exactRip = ExactRipMode::Off;
    bool realTime = false;
    bool ejectAtPowerOn = false;
};
DriveSettings SettingsFromState(const FeatureState& state);
// Sends the writes of the settings (SendSettingWrites); false as that returns false.
bool ApplySettings(const DriveSettings& settings, bool save);

// The rule that settings changes keep, the Setting page's and `discctl set`'s alike:
// real-time ExactRip needs the quiet-drive feature. `was*` is the drive as last read, the
// others the settings as now asked for.
struct SettingChange {
    bool quietOn = false, realTime = false;
    bool wasQuietOn = false, wasRealTime = false;
};
// Turning the real-time flag on while the quiet feature is off: the quiet feature must come
// on too (the page asks "Enable the Advanced Quiet Drive Feature. OK?").
bool RealTimeNeedsQuiet(const SettingChange& change);
// Turning the quiet feature off while the real-time flag is on: the flag must go off too (the
// page asks "Disable the Real Time Exact Rip. OK?").
bool QuietOffEndsRealTime(const SettingChange& change);

// The arguments of the four setting commands, in the order they are sent.
struct SettingWrites {
    QuietMode alternate;    // SetQuietModeAlt
    QuietMode quiet;        // SetQuietMode
    ExactRipMode exactRip;  // SetExactRipMode
    bool realTime;
    bool save;
    bool ejectAtPowerOn;    // SetEjectAtPowerOn
};
// The writes for settings as asked. quietForced: the quiet feature goes to Quiet for the
// real-time flag (SetQuietMode only; the alternate code keeps the mode asked for);
// realTimeRefused: the real-time flag goes off.
SettingWrites WritesFor(const DriveSettings& asked, bool save, bool quietForced, bool realTimeRefused);
// Sends the four, in order. A write that the drive refuses does not stop the others (what the
// drive took shows when it is read again); one that was not carried out (the time-out ran
// out, the drive is gone) does: false then, with the reason in lastAnswer, and nothing more
// is sent. RestoreFactoryDefaults does the same with its writes.
bool SendSettingWrites(const SettingWrites& writes);

// ---------------------------------------------------------------------------------------
// Status and maintenance commands

struct ErrorCounters {
    std::uint32_t lastSectorTime = 0;      // frames of 1/75 s
    std::uint32_t errorCount = 0;
    std::uint32_t transferredSectors = 0;
};

ErrorCounters DecodeErrorCounters(const std::array<std::uint8_t, 256>& block);
std::uint32_t DecodePowerTestResult(const std::array<std::uint8_t, 8>& block);

// False when the drive did not answer with the counters; they are 0 then, not to be shown.
bool ReadErrorCounters(ErrorCounters& counters);
bool ClearErrorCounters();
bool StopDisc();
bool EjectDisc(bool immediate);

// Pauses between READ DISC INFORMATION tries while the drive is becoming ready, and how
// many of them IsDiscPresent waits before it gives up with false.
inline constexpr std::chrono::milliseconds kBecomingReadyPause{1000};
inline constexpr int kMaxBecomingReadyPauses = 60;
bool IsDiscPresent();

// What the INQUIRY at the end of the bus-power test says of the drive.
enum class MakerCheck : std::uint8_t {
    Maker,     // it answered whole, as the maker's drive: it is still on the bus
    Gone,      // no answer (time-out, the drive gone), a refusal, or another maker's drive: it has
               // dropped off
    Unsaid,    // status GOOD, but shorter than its fields: still there, nothing said
};
MakerCheck CheckMakerDrive();
// CheckMakerDrive() == MakerCheck::Maker.
bool IsMakerDrive();
bool StartPowerTest();
std::uint32_t ReadPowerTestResult();
// The same read, with its outcome: false when the drive did not answer it with status 0
// (`value` is then 0).
bool ReadPowerTestResult(std::uint32_t& value);
bool ForceEject();

// ---------------------------------------------------------------------------------------
// The catalogue: pure builders of every command the layer sends.

namespace request {
CommandRequest ReadBuffer(std::uint8_t mode, std::uint8_t bufferId, std::uint32_t offset,
                          std::uint32_t length);
CommandRequest WriteBuffer(std::uint8_t mode, std::uint8_t bufferId, std::uint32_t offset,
                           std::uint32_t length);
CommandRequest ReadBuffer(const VendorBufferAccess& access);
CommandRequest WriteBuffer(const VendorBufferAccess& access);
CommandRequest Inquiry();
CommandRequest ReadIdentity();
CommandRequest ReadFeatureState();
CommandRequest WriteSettingsPage();
CommandRequest QuietDrive(std::uint8_t modeByte);
CommandRequest SetQuietMode(QuietMode mode, bool save);
CommandRequest SetQuietModeAlt(QuietMode mode);
CommandRequest ReadErrorCounters();
CommandRequest ClearErrorCounters();
CommandRequest StopDisc();
CommandRequest EjectDisc(bool immediate);
CommandRequest ReadDiscInformation();
CommandRequest StartPowerTest();
CommandRequest ReadPowerTestResult();
CommandRequest ForceEject();
}  // namespace request

}  // namespace vrx
