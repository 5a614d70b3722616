// Judgements over what the drive reports, shared by the Status and Utility pages and discctl.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "command/commands.h"

namespace vrx {

// 0 (no errors) to 8 (fatal).
using QualityGrade = std::uint8_t;

// Grade of the error rate r = errors / transferred sectors: 0 without sectors or errors,
// otherwise the first grade whose bound r is below; r at or above 0.031878 is 8.
QualityGrade ComputeQualityGrade(const ErrorCounters& counters);

// The word of a grade: 0 Perfect, 1 Better, 2 Good, 3 to 5 Not Good, 6 and 7 Bad, 8 (and
// above) Fatal.
enum class GradeWord : std::uint8_t { Perfect, Better, Good, NotGood, Bad, Fatal };
GradeWord WordOfGrade(QualityGrade grade);
// The word in English ("Not Good"), for programs without the string table.
const char* GradeWordText(GradeWord word);

// "MM:SS:FF" of a frame count (75 frames a second): minutes of at least two digits, as many
// as the count holds (a disc has fewer than 256 minutes; a garbled counter may read more).
std::string FormatTimeCode(std::uint32_t frames);

// The bus-power check's verdict.
enum class PowerVerdict : std::uint8_t {
    NotEnough,          // the drive dropped off the bus
    SlightlyNotEnough,  // result value 4400 or below
    Enough,             // result value above 4400
};
inline constexpr std::uint32_t kPowerTestThreshold = 4400;
PowerVerdict JudgePowerTest(bool driveStillAnswers, std::uint32_t resultValue);

// The bus-power check's countdown while the drive runs its test: one tick a second; the first
// 25 ticks show the seconds left, 24 down to 0, and the 26th ends it, when the result is read.
inline constexpr std::chrono::milliseconds kCountdownTick{1000};
inline constexpr std::uint32_t kCountdownTicks = 25;  // ticks that show a number
struct CountdownTick {
    std::uint32_t elapsedMs;  // since the test started, after this tick
    int secondsLeft;
};
// The tick after `elapsedMs` (0 for the first), or nullopt at the tick that ends the countdown.
std::optional<CountdownTick> NextCountdownTick(std::uint32_t elapsedMs);

}  // namespace vrx
