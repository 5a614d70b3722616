#include "command/quality.h"

namespace vrx {

namespace {

constexpr double kGradeBounds[] = {0.000125, 0.00025, 0.000525, 0.001155, 0.0026565, 0.0079695, 0.031878};

// By grade, 0 to 8.
constexpr GradeWord kGradeWords[] = {
    GradeWord::Perfect, GradeWord::Better,  GradeWord::Good, GradeWord::NotGood, GradeWord::NotGood,
    GradeWord::NotGood, GradeWord::Bad,     GradeWord::Bad,  GradeWord::Fatal,
};
// By GradeWord.
constexpr const char* kGradeWordTexts[] = {"Perfect", "Better", "Good", "Not Good", "Bad", "Fatal"};

}  // namespace

QualityGrade ComputeQualityGrade(const ErrorCounters& counters) {
    if (counters.transferredSectors == 0) return 0;
    const double r = static_cast<double>(counters.errorCount) / counters.transferredSectors;
    if (r == 0) return 0;
    QualityGrade grade = 1;
    for (double bound : kGradeBounds) {
        if (r < bound) return grade;
        ++grade;
    }
    return grade;
}

GradeWord WordOfGrade(QualityGrade grade) { return kGradeWords[grade > 8 ? 8 : grade]; }
const char* GradeWordText(GradeWord word) { return kGradeWordTexts[static_cast<std::size_t>(word)]; }

namespace {
// At least two digits, as "%02d" writes them.
void AppendTwoDigits(std::string& text, std::uint32_t value) {
    if (value < 10) text += '0';
    text += std::to_string(value);
}
}  // namespace

std::string FormatTimeCode(std::uint32_t frames) {
    // All the minutes: kept in 8 bits, 256 minutes and more left their rest in the seconds,
    // which a garbled counter then showed in the millions.
    const std::uint32_t minutes = frames / 4500;
    const std::uint32_t rest = frames % 4500;
    std::string text;
    AppendTwoDigits(text, minutes);
    text += ':';
    AppendTwoDigits(text, rest / 75);
    text += ':';
    AppendTwoDigits(text, rest % 75);
    return text;
}

PowerVerdict JudgePowerTest(bool driveStillAnswers, std::uint32_t resultValue) {
    if (!driveStillAnswers) return PowerVerdict::NotEnough;
    return resultValue > kPowerTestThreshold ? PowerVerdict::Enough : PowerVerdict::SlightlyNotEnough;
}

std::optional<CountdownTick> NextCountdownTick(std::uint32_t elapsedMs) {
    constexpr std::uint32_t tick = kCountdownTick.count();
    constexpr std::uint32_t shown = kCountdownTicks * tick;  // the time the numbers cover
    if (elapsedMs > shown - tick) return std::nullopt;
    const std::uint32_t elapsed = elapsedMs + tick;
    return CountdownTick{elapsed, static_cast<int>((shown - elapsed) / tick)};
}

}  // namespace vrx
