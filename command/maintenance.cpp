#include "command/commands.h"

namespace vrx {

namespace {

std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

constexpr char kMakerVendor[] = "TALVOREN";

}  // namespace

ErrorCounters DecodeErrorCounters(const std::array<std::uint8_t, 256>& block) {
    return {Get32(&block[8]), Get32(&block[0]), Get32(&block[4])};
}

std::uint32_t DecodePowerTestResult(const std::array<std::uint8_t, 8>& block) {
    return Get32(&block[4]);
}

bool ReadErrorCounters(ErrorCounters& counters) {
    std::array<std::uint8_t, 256> block{};
    const bool answered = ReadVendorBuffer(kErrorCountersRead, block.data());
    counters = DecodeErrorCounters(block);
    return answered;
}

bool ClearErrorCounters() { return WriteVendorBuffer(kErrorCountersClear, nullptr); }

bool StopDisc() {
    IssueCommand(request::StopDisc(), nullptr);
    return true;
}

bool EjectDisc(bool immediate) { return IssueCommand(request::EjectDisc(immediate), nullptr); }

bool IsDiscPresent() {
    std::array<std::uint8_t, 34> scratch{};
    for (int pauses = 0;; ++pauses) {
        if (IssueCommand(request::ReadDiscInformation(), scratch.data())) return true;
        if (CurrentDriveTarget().lastStatus != CommandStatus::BecomingReady) return false;
        if (pauses == kMaxBecomingReadyPauses) return false;
        Storage().Pause(kBecomingReadyPause);
    }
}

// A drive that answers the INQUIRY short is still on the bus. One that does not answer, one whose
// INQUIRY is refused (what answers then is its bridge or the system's target, for a unit that
// is no longer there: 5/25/00) and one that answers as another maker's have dropped off.
MakerCheck CheckMakerDrive() {
    std::array<std::uint8_t, 256> inquiry{};
    if (!ReadInquiryData(inquiry))
        return CurrentDriveTarget().lastAnswer.IsShort() ? MakerCheck::Unsaid : MakerCheck::Gone;
    return inquiry[8] == static_cast<std::uint8_t>(kMakerVendor[0]) ? MakerCheck::Maker : MakerCheck::Gone;
}

bool IsMakerDrive() { return CheckMakerDrive() == MakerCheck::Maker; }

bool StartPowerTest() { return WriteVendorBuffer(kPowerTestStart, nullptr); }

std::uint32_t ReadPowerTestResult() {
    std::uint32_t value;
    ReadPowerTestResult(value);
    return value;
}

bool ReadPowerTestResult(std::uint32_t& value) {
    std::array<std::uint8_t, 8> block{};
    const bool answered = ReadVendorBuffer(kPowerTestRead, block.data());
    value = DecodePowerTestResult(block);
    return answered;
}

bool ForceEject() { return WriteVendorBuffer(kForceEjectWrite, nullptr); }

}  // namespace vrx
