/*
 * Pins the calculations of command/quality.h at their edges, with literal inputs and no drive
 * behind them. The tests share no state, so their order does not matter. Neighbouring inputs on
 * both sides of a bound show which side the bound itself falls on.
 */
#include <gtest/gtest.h>

#include <vector>

#include "command/quality.h"

namespace vrx {
namespace {

// The grade follows errors divided by sectors. Zero sectors gives 0 whatever the error count,
// while a single error in 0xFFFFFFFF sectors still gives 1, so a tiny ratio is not rounded down to
// a perfect grade.
TEST(QualityGrade, Boundaries) {
    struct Case {
        std::uint32_t errors, sectors;
        QualityGrade grade;
    } cases[] = {
        {0, 0, 0},            {5, 0, 0},  // no sectors
        {0, 100000, 0},       {1, 100000, 1},
        {12, 100000, 1},      {13, 100000, 2},  // r = 0.00012 and 0.00013
        {125, 1000000, 2},    // r exactly 0.000125 is not below the first bound
        {25, 100000, 3},      {52, 100000, 3}, {53, 100000, 4},
        {115, 100000, 4},     {116, 100000, 5}, {265, 100000, 5}, {266, 100000, 6},
        {796, 100000, 6},     {797, 100000, 7},
        {31877, 1000000, 7},  {31878, 1000000, 8},  // r exactly 0.031878 is Fatal
        {1, 1, 8},            {0xFFFFFFFF, 1, 8},   {1, 0xFFFFFFFF, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeQualityGrade({0, c.errors, c.sectors}), c.grade) << c.errors << " in " << c.sectors;
}

TEST(QualityGrade, Words) {
    const char* words[] = {"Perfect", "Better", "Good", "Not Good", "Not Good", "Not Good", "Bad", "Bad", "Fatal", "Fatal"};
    for (QualityGrade g = 0; g <= 9; ++g) EXPECT_STREQ(GradeWordText(WordOfGrade(g)), words[g]) << int(g);
    // A grade beyond 9 takes the worst word.
    EXPECT_EQ(WordOfGrade(255), GradeWord::Fatal);
}

TEST(PowerTest, CountdownShowsTwentyFourToZeroThenEnds) {
    std::vector<int> shown;
    std::uint32_t elapsed = 0;
    int ticks = 0;
    // The caller carries the state: each tick's elapsedMs goes into the next call, until 25 ticks
    // have brought it to 25000.
    while (const auto tick = NextCountdownTick(elapsed)) {
        shown.push_back(tick->secondsLeft);
        elapsed = tick->elapsedMs;
        ASSERT_LT(++ticks, 100) << "the countdown never ends";
    }
    ASSERT_EQ(shown.size(), kCountdownTicks);
    EXPECT_EQ(shown.front(), 24);
    EXPECT_EQ(shown.back(), 0);
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i], shown[i - 1] - 1);
    EXPECT_EQ(elapsed, 25000u) << "the 26th tick finds 25000 and gives the verdict";
    EXPECT_TRUE(NextCountdownTick(24000).has_value());
    EXPECT_FALSE(NextCountdownTick(24001).has_value());
}

// 75 frames make a second and 4500 a minute: 337649 is 75 minutes (337500) with 149 left, which is
// 1 second and 74 frames.
TEST(TimeCode, Frames) {
    struct Case {
        std::uint32_t frames;
        const char* text;
    } cases[] = {
        {0, "00:00:00"}, {74, "00:00:74"}, {75, "00:01:00"}, {4499, "00:59:74"},
        {4500, "01:00:00"}, {72000, "16:00:00"}, {337649, "75:01:74"},
        // More than a disc holds, as a garbled counter reads: every minute shown, and seconds
        // and frames still within theirs.
        {1151999, "255:59:74"}, {1152000, "256:00:00"}, {0xFFFFFFFF, "954437:10:45"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatTimeCode(c.frames), c.text) << c.frames;
}

// The value must exceed 4400, and counts only when the first argument is true.
TEST(PowerVerdict, Threshold) {
    EXPECT_EQ(JudgePowerTest(true, 4400), PowerVerdict::SlightlyNotEnough);
    EXPECT_EQ(JudgePowerTest(true, 4401), PowerVerdict::Enough);
    EXPECT_EQ(JudgePowerTest(true, 0), PowerVerdict::SlightlyNotEnough);
    EXPECT_EQ(JudgePowerTest(false, 9999), PowerVerdict::NotEnough);
}

}  // namespace
}  // namespace vrx
