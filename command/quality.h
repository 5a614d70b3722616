// Judgements over what the drive reports, shared by the Status and Utility pages and discctl.
#pragma once

#include <cstdint>
#include <string>

#include "command/commands.h"

namespace vrx {

// 0 (no errors) to 8 (fatal).
using QualityGrade = std::uint8_t;

// Grade of the error rate r = errors / transferred sectors: 0 without sectors or errors,
// otherwise the first grade whose bound r is below; r at or above 0.031878 is 8.
QualityGrade ComputeQualityGrade(const ErrorCounters& counters);

// String-table id of the grade's word: 166 "Perfect" to 171 "Fatal".
unsigned GradeWordId(QualityGrade grade);
// The English word, for programs without the string table.
const char* GradeWord(QualityGrade grade);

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

}  // namespace vrx
