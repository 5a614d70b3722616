/*
 * Finds out which devices are supported drives and turns their identity and INQUIRY answers into
 * text. A probe opens the device, reads the identity block, closes the device and decodes the
 * text; labels follow the same path with INQUIRY. All of it works through the single current drive
 * target, so a probe or label read replaces whatever drive was open and leaves none open.
 * ReadModelName and ReadInquiryData instead need a drive that is already open.
 */
#include <algorithm>

#include "command/commands.h"

namespace vrx {

namespace {

using Block = std::array<std::uint8_t, 256>;

// Looked for anywhere in the identity text, so padding or extra characters around them do not
// matter.
constexpr std::string_view kAcceptedIdentities[] = {"QRB 3306KM27", "QRB 3306GENERAL"};

// The bytes from `from` up to the first zero byte, reading no further than `end`.
std::string TextBetween(const Block& block, std::size_t from, std::size_t end) {
    std::string text;
    for (std::size_t i = from; i < end && block[i] != 0; ++i) text += static_cast<char>(block[i]);
    return text;
}

}  // namespace

// A block left zeroed by a failed read gives an empty string, since the text ends at its first
// zero byte.
std::string IdentityText(const Block& identityBlock) { return TextBetween(identityBlock, 16, 32); }

std::string DriveLabel(std::string_view name, const Block& inquiry) {
    return std::string(name) + " : " + TextBetween(inquiry, 8, 45);
}

std::string ModelName(const Block& inquiry) {
    std::string text = TextBetween(inquiry, 8, 48);
    if (text.find(kModelIdentifier) != std::string::npos) return std::string(kModelIdentifier);
    return text;
}

bool IsSupportedIdentity(std::string_view identity) {
    for (std::string_view accepted : kAcceptedIdentities) {
        if (identity.find(accepted) != std::string_view::npos) return true;
    }
    return false;
}

std::uint32_t InquiryBytesNeeded(const Block& inquiry) {
    constexpr std::uint32_t kModelEnd = 48;
    // Byte 4 counts the bytes after itself, hence the 5. A value of 31 needs 36 bytes, 91 is
    // capped at 48, and 0 needs just 5.
    return std::min<std::uint32_t>(5 + inquiry[4], kModelEnd);
}

// Checks in two steps: the request itself demands the 5 bytes that hold the length, and only then
// can byte 4 say how many more the decoders need. A short answer leaves the buffer zeroed.
bool ReadInquiryData(Block& buffer) {
    return IssueCommand(request::Inquiry(), buffer.data()) &&
           AnswerHolds(InquiryBytesNeeded(buffer), buffer.data(), static_cast<std::uint32_t>(buffer.size()));
}

namespace {

// The identity of the drive just opened; closes it again.
Probe ProbeOpened(Probe probe) {
    probe.opened = true;
    Block block{};
    probe.identityAnswered = ReadVendorBuffer(kIdentityRead, block.data());
    if (!probe.identityAnswered) {
        // Copied right after the failure, because the shared record only describes the latest
        // command.
        probe.identityStatus = CurrentDriveTarget().lastStatus;
        probe.identityAnswer = CurrentDriveTarget().lastAnswer;
    }
    CloseDrive();
    probe.identity = IdentityText(block);
    return probe;
}

// Must run straight after the failed open, before another open replaces the stored reason.
Probe NotOpened() {
    Probe probe;
    probe.openFailure = Storage().LastOpenFailure();
    probe.openError = Storage().LastOpenError();
    return probe;
}

// The label of the drive just opened; closes it again.
std::string LabelOfOpened(std::string_view name) {
    Block inquiry{};
    // The result can be ignored: after a failure the block is all zeros and the label is just the
    // name and " : ".
    ReadInquiryData(inquiry);
    CloseDrive();
    return DriveLabel(name, inquiry);
}

}  // namespace

Probe ProbeDevice(const std::string& path) { return OpenDevice(path) ? ProbeOpened({}) : NotOpened(); }

std::string ReadIdentity(char letter) { return OpenDrive(letter) ? ProbeOpened({}).identity : std::string(); }

std::string ReadIdentityAt(const std::string& path) { return ProbeDevice(path).identity; }

std::string ReadDriveLabel(char letter) {
    return OpenDrive(letter) ? LabelOfOpened(std::string_view(&letter, 1)) : std::string();
}

std::string ReadDriveLabelAt(const std::string& path, std::string_view name) {
    return OpenDevice(path) ? LabelOfOpened(name) : std::string();
}

std::vector<FoundDrive> FindSupportedDrives() {
    std::vector<FoundDrive> found;
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        const std::string identity = ReadIdentity(letter);
        // An accepted drive is opened a second time for its label, because ReadIdentity has
        // already closed it.
        if (!identity.empty() && IsSupportedIdentity(identity)) found.push_back({letter, ReadDriveLabel(letter)});
    }
    return found;
}

std::string ReadModelName() {
    Block inquiry{};
    ReadInquiryData(inquiry);
    return ModelName(inquiry);
}

}  // namespace vrx
