#include <cstring>

#include "command/commands.h"
#include "command/passthrough.h"

namespace vrx {

namespace {

StorageSystem* g_storage = nullptr;
std::chrono::seconds g_timeout{360};

// Never destroyed: the command handle goes with the process, as on Windows.
DriveTarget& Target() {
    static DriveTarget* target = new DriveTarget;
    return *target;
}

struct SenseRule {
    std::uint8_t key, asc, ascq;
    CommandStatus status;
};

constexpr SenseRule kSenseRules[] = {
    {0, 0x00, 0x00, CommandStatus::NoSense},
    {2, 0x04, 0x01, CommandStatus::BecomingReady},
    {2, 0x04, 0x02, CommandStatus::InitializingCommandRequired},
    {2, 0x04, 0x08, CommandStatus::LongWriteInProgress},
    {2, 0x3A, 0x00, CommandStatus::MediumNotPresent},
    {2, 0x3A, 0x01, CommandStatus::MediumNotPresent},
    {2, 0x3A, 0x02, CommandStatus::MediumNotPresent},
    {4, 0x08, 0x01, CommandStatus::CommunicationTimeout},
    {4, 0x4C, 0x00, CommandStatus::SelfConfigurationFailed},
    {6, 0x28, 0x00, CommandStatus::MediumMayHaveChanged},
    {6, 0x29, 0x00, CommandStatus::PowerOnReset},
};

bool IsUnitAttention(CommandStatus status) {
    return status == CommandStatus::MediumMayHaveChanged || status == CommandStatus::PowerOnReset;
}

DeviceHandle OpenPath(const std::string& path, DeviceAccess access) {
    StorageSystem& storage = Storage();
    return DeviceHandle(storage, storage.Open(path, access));
}

bool OpenCommandHandle(char letter, const std::string& path) {
    DriveTarget& target = Target();
    target.command.Reset();
    target.letter = letter;
    target.path = path;
    if (path.empty()) return false;
    target.command = OpenPath(path, DeviceAccess::ReadWrite);
    return target.command.IsOpen();
}

// One send of the request; false when the request itself was not carried out. `took` is how
// long the system held it, on the clock of the storage system that carried it.
bool SendOnce(const Cdb& cdb, DataDirection direction, std::uint32_t length, void* buffer,
              PassThroughBlock& block, std::chrono::milliseconds& took) {
    FillPassThroughBlock(block, cdb, direction, length, buffer, g_timeout);
    DriveTarget& target = Target();
    took = {};
    if (!target.command.IsOpen()) return false;
    StorageSystem& storage = *target.command.Owner();
    const std::chrono::milliseconds start = storage.SteadyTime();
    const bool carriedOut = storage.Control(target.command.Get(), kIoctlScsiPassThroughDirect, &block, sizeof block,
                                            &block, sizeof block);
    took = storage.SteadyTime() - start;
    return carriedOut;
}

// Whether a request came back only once its whole time-out had passed. Such a request ran out of
// it, whatever the system says: handed back as carried out with status GOOD and nothing moved
// (Wine on a USB drive) or all of it (Wine behind the kernel's SCSI target, whose sg node reports
// no residue for a command it aborted), or failed for no reason given (Windows, ERROR_IO_DEVICE
// after it reset the USB device). The system ends a command when its time-out passes, so no
// answer of the drive's comes back after it; its own answers, empty ones too, come long before.
bool OutlastedTimeout(std::chrono::milliseconds took) { return took + kHiddenTimeoutSlack >= g_timeout; }

bool IsHiddenTimeout(const PassThroughBlock& block, std::chrono::milliseconds took) {
    return block.header.ScsiStatus == 0 && OutlastedTimeout(took);
}

// Whether the drive has left: its path no longer opens (nothing is sent to it). A drive unplugged
// during a command may come back as a request refused for no reason given, or, through some
// systems (Wine), as one carried out with nothing moved; and the request may end before the
// system has taken the device away, so the path is tried for a little while.
bool DriveHasGone() {
    DriveTarget& target = Target();
    if (!target.command.IsOpen() || target.path.empty()) return false;
    StorageSystem& storage = *target.command.Owner();
    for (int tries = 0;; ++tries) {
        const NativeHandle probe = storage.Open(target.path, DeviceAccess::NoAccess);
        if (probe != kNoHandle) {
            storage.Close(probe);
        } else if (storage.LastOpenFailure() == OpenFailure::NotFound) {
            return true;
        }
        if (tries == kGoneChecks) return false;
        storage.Pause(kGoneCheckPause);
    }
}

void Failed(CommandAnswer answer) {
    DriveTarget& target = Target();
    target.lastStatus = CommandStatus::OtherError;
    target.lastAnswer = answer;
    target.lastTransferred = 0;
}

// Zeroes a data-in buffer from byte `from` on: what the drive did not send there is not its
// answer, whatever the system left in it (Linux's sg driver hands back its whole buffer, with
// an earlier command's bytes past the transferred count or after a CHECK CONDITION).
void DiscardDataIn(DataDirection direction, std::uint32_t length, void* buffer, std::uint32_t from = 0) {
    if (direction == DataDirection::In && buffer != nullptr && from < length)
        std::memset(static_cast<std::uint8_t*>(buffer) + from, 0, length - from);
}

}  // namespace

void FillPassThroughBlock(PassThroughBlock& block, const Cdb& cdb, DataDirection direction, std::uint32_t length,
                          void* buffer, std::chrono::seconds timeout) {
    std::memset(&block, 0, sizeof block);
    ScsiPassThroughDirect& h = block.header;
    h.Length = sizeof(ScsiPassThroughDirect);
    h.CdbLength = kCdbLength;
    h.SenseInfoLength = kSenseLength;
    h.DataIn = static_cast<std::uint8_t>(direction);
    h.DataTransferLength = length;
    h.TimeOutValue = static_cast<std::uint32_t>(timeout.count());
    h.DataBuffer = length != 0 ? buffer : nullptr;  // absent for commands without data
    h.SenseInfoOffset = kSenseOffset;
    std::memcpy(h.Cdb, cdb.data(), cdb.size());
}

StorageSystem& Storage() { return g_storage ? *g_storage : PlatformStorage(); }

StorageScope::StorageScope(StorageSystem& storage) : previous_(g_storage), previousTimeout_(g_timeout) {
    g_storage = &storage;
}

StorageScope::~StorageScope() {
    ResumeMediaNotification();
    Target() = DriveTarget{};
    g_timeout = previousTimeout_;
    g_storage = previous_;
}

CommandStatus ClassifySense(std::uint8_t senseKeyByte, std::uint8_t asc, std::uint8_t ascq) {
    for (const SenseRule& rule : kSenseRules) {
        if (rule.key == senseKeyByte && rule.asc == asc && rule.ascq == ascq) return rule.status;
    }
    return CommandStatus::OtherError;
}

const DriveTarget& CurrentDriveTarget() { return Target(); }

std::string DevicePath(char letter) { return std::string("\\\\.\\") + letter + ':'; }

bool OpenDrive(char letter) { return OpenCommandHandle(letter, letter ? DevicePath(letter) : std::string()); }

bool OpenDevice(const std::string& path) { return OpenCommandHandle(0, path); }

void CloseDrive() { Target().command.Reset(); }

void SetCommandTimeout(std::chrono::seconds timeout) { g_timeout = timeout; }
std::chrono::seconds CommandTimeout() { return g_timeout; }

bool IssueCommand(const Cdb& cdb, DataDirection direction, std::uint32_t length, void* buffer) {
    DriveTarget& target = Target();
    PassThroughBlock block;
    std::chrono::milliseconds took;
    for (int resends = 0;; ++resends) {
        if (!SendOnce(cdb, direction, length, buffer, block, took)) {
            RequestFailure why = target.command.IsOpen() ? target.command.Owner()->LastRequestFailure()
                                                         : RequestFailure::Other;
            if (why == RequestFailure::Other && OutlastedTimeout(took))
                why = RequestFailure::TimedOut;
            else if (why != RequestFailure::TimedOut && why != RequestFailure::DeviceGone && DriveHasGone())
                why = RequestFailure::DeviceGone;
            Failed(CommandAnswer{false, 0, {}, why});
            DiscardDataIn(direction, length, buffer);
            return false;
        }
        if (IsHiddenTimeout(block, took)) {
            Failed(CommandAnswer{false, 0, {}, RequestFailure::TimedOut});
            DiscardDataIn(direction, length, buffer);
            return false;
        }
        if (block.header.ScsiStatus == 0) {
            const std::uint32_t moved = direction == DataDirection::In ? block.header.DataTransferLength : 0;
            target.lastTransferred = moved < length ? moved : length;
            DiscardDataIn(direction, length, buffer, target.lastTransferred);
            return true;
        }
        // Also before a re-send: a shorter answer to it would leave some of these bytes behind.
        DiscardDataIn(direction, length, buffer);
        const std::uint8_t* sense = block.sense;
        target.lastStatus = ClassifySense(sense[2], sense[12], sense[13]);
        target.lastAnswer = CommandAnswer{true, block.header.ScsiStatus, {sense[2], sense[12], sense[13]}};
        target.lastTransferred = 0;
        if (!IsUnitAttention(target.lastStatus) || resends == kMaxUnitAttentionResends) return false;
    }
}

bool IssueCommand(const CommandRequest& request, void* buffer) {
    return IssueCommand(request.cdb, request.direction, request.length, buffer) &&
           (request.direction != DataDirection::In || AnswerHolds(request.needed, buffer, request.length));
}

bool AnswerHolds(std::uint32_t needed, void* buffer, std::uint32_t length) {
    const std::uint32_t transferred = Target().lastTransferred;
    if (transferred >= needed) return true;
    if (transferred == 0 && DriveHasGone())
        Failed(CommandAnswer{false, 0, {}, RequestFailure::DeviceGone});
    else
        Failed(CommandAnswer{true, 0, {}, RequestFailure::None, transferred, needed});
    DiscardDataIn(DataDirection::In, length, buffer);
    return false;
}

namespace {
// Offset and length are 24-bit fields: a larger value sends nothing and fails the command.
bool FieldsFit(std::uint32_t offset, std::uint32_t length) {
    if (offset <= 0xFFFFFF && length <= 0xFFFFFF) return true;
    Failed(CommandAnswer{false, 0, {}, RequestFailure::Other});
    return false;
}
}  // namespace

bool ReadVendorBuffer(std::uint8_t mode, std::uint8_t bufferId, std::uint32_t offset,
                      std::uint32_t length, void* buffer) {
    return FieldsFit(offset, length) && IssueCommand(request::ReadBuffer(mode, bufferId, offset, length), buffer);
}

// The pass-through request takes one non-const buffer for both directions; a data-out
// transfer only reads it.
bool WriteVendorBuffer(std::uint8_t mode, std::uint8_t bufferId, std::uint32_t offset,
                       std::uint32_t length, const void* buffer) {
    return FieldsFit(offset, length) &&
           IssueCommand(request::WriteBuffer(mode, bufferId, offset, length), const_cast<void*>(buffer));
}

bool SuspendMediaNotification() {
    DriveTarget& target = Target();
    target.notification.Reset();
    if (target.path.empty()) return false;
    target.notification = OpenPath(target.path, DeviceAccess::NoAccess);
    if (!target.notification.IsOpen()) return false;
    std::uint32_t off = 1;
    if (!target.notification.Owner()->Control(target.notification.Get(), kIoctlStorageMcnControl,
                                              &off, sizeof off, nullptr, 0)) {
        target.notification.Reset();
        return false;
    }
    return true;
}

void ResumeMediaNotification() { Target().notification.Reset(); }

}  // namespace vrx
