// Sense classification from any SCSI status and sense bytes: through IssueCommand, whose
// unit-attention re-sends must stay bounded, and IsDiscPresent, whose wait must too.
#include "fuzz/fuzzed_drive.h"

namespace vrx::fuzz {
namespace {

bool IsUnitAttention(CommandStatus s) {
    return s == CommandStatus::MediumMayHaveChanged || s == CommandStatus::PowerOnReset;
}

// The classification, re-derived from the sense key byte, ASC and ASCQ one by one.
void CheckClassification(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
    const CommandStatus s = ClassifySense(key, asc, ascq);
    switch (s) {
        case CommandStatus::NoSense: FUZZ_CHECK(key == 0 && asc == 0 && ascq == 0); break;
        case CommandStatus::BecomingReady: FUZZ_CHECK(key == 2 && asc == 0x04 && ascq == 0x01); break;
        case CommandStatus::InitializingCommandRequired: FUZZ_CHECK(key == 2 && asc == 0x04 && ascq == 0x02); break;
        case CommandStatus::LongWriteInProgress: FUZZ_CHECK(key == 2 && asc == 0x04 && ascq == 0x08); break;
        case CommandStatus::MediumNotPresent: FUZZ_CHECK(key == 2 && asc == 0x3A && ascq <= 0x02); break;
        case CommandStatus::CommunicationTimeout: FUZZ_CHECK(key == 4 && asc == 0x08 && ascq == 0x01); break;
        case CommandStatus::SelfConfigurationFailed: FUZZ_CHECK(key == 4 && asc == 0x4C && ascq == 0x00); break;
        case CommandStatus::MediumMayHaveChanged: FUZZ_CHECK(key == 6 && asc == 0x28 && ascq == 0x00); break;
        case CommandStatus::PowerOnReset: FUZZ_CHECK(key == 6 && asc == 0x29 && ascq == 0x00); break;
        case CommandStatus::OtherError: FUZZ_CHECK(key != 0 || asc != 0 || ascq != 0); break;
        default: FUZZ_CHECK(!"a value outside the enumeration");
    }
}

// One IssueCommand: sent again only after unit attention, at most 8 times; true exactly when
// the last answer had status 0.
void CheckIssue(FuzzedDrive& drive) {
    drive.answers.clear();
    const bool ok = IssueCommand(request::StopDisc(), nullptr);
    const std::vector<Answer>& a = drive.answers;
    FUZZ_CHECK(!a.empty() && a.size() <= 9);  // the first send and at most 8 more
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
        FUZZ_CHECK(!a[i].refused && a[i].status != 0 && IsUnitAttention(ClassifySense(a[i].sense[2], a[i].sense[12], a[i].sense[13])));
    const Answer& last = a.back();
    FUZZ_CHECK(ok == (!last.refused && last.status == 0));
    if (ok) return;
    const CommandStatus expected =
        last.refused ? CommandStatus::OtherError : ClassifySense(last.sense[2], last.sense[12], last.sense[13]);
    FUZZ_CHECK(CurrentDriveTarget().lastStatus == expected);
    if (IsUnitAttention(expected)) FUZZ_CHECK(a.size() == 9);
}

// IsDiscPresent: pauses only while the drive is becoming ready, at most 60 of them.
void CheckDiscPresent(FuzzedDrive& drive) {
    drive.answers.clear();
    drive.pauses = 0;
    const bool present = IsDiscPresent();
    FUZZ_CHECK(drive.pauses <= kMaxBecomingReadyPauses);
    const Answer& last = drive.answers.back();
    FUZZ_CHECK(present == (!last.refused && last.status == 0));
    if (!present && CurrentDriveTarget().lastStatus == CommandStatus::BecomingReady)
        FUZZ_CHECK(drive.pauses == kMaxBecomingReadyPauses);
}

}  // namespace
}  // namespace vrx::fuzz

void vrx::fuzz::FuzzDrive(Input& input, FuzzedDrive& drive) {
    // In this order: the arguments of one call are read in no fixed order.
    const std::uint8_t key = input.Byte(), asc = input.Byte(), ascq = input.Byte();
    CheckClassification(key, asc, ascq);
    CheckIssue(drive);
    CheckDiscPresent(drive);
}
