#include "command/commands.h"

namespace vrx {

namespace {

using Block = std::array<std::uint8_t, 256>;

constexpr std::string_view kAcceptedIdentities[] = {"QRB 3306KM27", "QRB 3306GENERAL"};

// The bytes from `from` up to the first zero byte, reading no further than `end`.
std::string TextBetween(const Block& block, std::size_t from, std::size_t end) {
    std::string text;
    for (std::size_t i = from; i < end && block[i] != 0; ++i) text += static_cast<char>(block[i]);
    return text;
}

}  // namespace

std::string IdentityText(const Block& identityBlock) { return TextBetween(identityBlock, 16, 32); }

std::string DriveLabel(char letter, const Block& inquiry) {
    return std::string{letter, ' ', ':', ' '} + TextBetween(inquiry, 8, 45);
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

bool ReadInquiryData(Block& buffer) { return IssueCommand(request::Inquiry(), buffer.data()); }

std::string ReadIdentity(char letter) {
    if (!OpenDrive(letter)) return {};
    Block block{};
    IssueCommand(request::ReadIdentity(), block.data());
    CloseDrive();
    return IdentityText(block);
}

std::string ReadDriveLabel(char letter) {
    if (!OpenDrive(letter)) return {};
    Block inquiry{};
    ReadInquiryData(inquiry);
    CloseDrive();
    return DriveLabel(letter, inquiry);
}

std::vector<FoundDrive> FindSupportedDrives() {
    std::vector<FoundDrive> found;
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        const std::string identity = ReadIdentity(letter);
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
