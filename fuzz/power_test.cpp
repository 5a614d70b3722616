// The bus-power test's result (vendor buffer 0xE6 at 0x010000) from any answer and transfer
// length, and the verdict shown for it.
#include "command/quality.h"
#include "fuzz/fuzzed_drive.h"
#include "pages/page_logic.h"

void vrx::fuzz::FuzzDrive(Input& input, FuzzedDrive& drive) {
    const bool answers = input.Byte() & 1;  // whether the drive is still there at the end
    std::uint32_t value = 1;
    FUZZ_CHECK(ReadPowerTestResult(value) == drive.Whole(kPowerTestBytesRead));
    const std::vector<std::uint8_t> block = drive.Decoded(8, kPowerTestBytesRead);
    FUZZ_CHECK(value == Get32(&block[4]));  // 0 from an answer shorter than the value

    const PowerVerdict verdict = JudgePowerTest(answers, value);
    if (!answers) FUZZ_CHECK(verdict == PowerVerdict::NotEnough);
    else FUZZ_CHECK(verdict == (value > kPowerTestThreshold ? PowerVerdict::Enough : PowerVerdict::SlightlyNotEnough));
    const pages::VerdictDisplay shown = pages::DisplayOf(verdict);
    FUZZ_CHECK(shown.stringId >= 227 && shown.stringId <= 229);
    FUZZ_CHECK((shown.stringId == 229) == (verdict == PowerVerdict::Enough));
}
