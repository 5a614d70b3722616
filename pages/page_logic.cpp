/*
 * Translates between what the controls show and what the command layer understands: ticks to modes
 * and back, grades and verdicts to string ids and colours, and a grade to the geometry and shading
 * of the indicator. The functions touch neither drive nor window and keep no state, so the result
 * depends on the arguments alone. The rules on quiet mode and real-time ExactRip are delegated to
 * vrx.
 */
#include "pages/page_logic.h"

#include "resources/resource.h"

namespace pages {

using vrx::ExactRipMode;
using vrx::QuietMode;

// The order settles conflicting ticks: persistent beats quiet, which beats performance. On with no
// radio ticked, as right after switching on from Off, gives Quiet.
QuietMode QuietSelection(const QuietTicks& t) {
    if (!t.on) return QuietMode::Off;
    if (t.persistent) return QuietMode::PersistentQuiet;
    if (t.quiet) return QuietMode::Quiet;
    if (t.performance) return QuietMode::Performance;
    return QuietMode::Quiet;
}

ExactRipMode ExactRipSelection(const ExactRipTicks& t) {
    if (!t.on) return ExactRipMode::Off;
    if (t.perfect) return ExactRipMode::Perfect;
    if (t.master) return ExactRipMode::Master;
    return ExactRipMode::Perfect;
}

// The inverse of QuietSelection: at most one radio is ticked, and feeding the ticks back gives the
// same mode.
QuietView ViewOf(QuietMode mode) {
    QuietView v;
    v.ticks.on = mode != QuietMode::Off;
    v.ticks.persistent = mode == QuietMode::PersistentQuiet;
    v.ticks.quiet = mode == QuietMode::Quiet;
    v.ticks.performance = mode == QuietMode::Performance;
    v.radiosEnabled = v.ticks.on;
    return v;
}

ExactRipView ViewOf(ExactRipMode mode) {
    ExactRipView v;
    v.ticks.on = mode != ExactRipMode::Off;
    v.ticks.perfect = mode == ExactRipMode::Perfect;
    v.ticks.master = mode == ExactRipMode::Master;
    v.enabled = v.ticks.on;
    return v;
}

namespace {
vrx::SettingChange ChangeOf(const SettingClick& c) {
    // Filled by position: the two current values first, then the two remembered ones.
    return {c.quiet.on, c.realTime, c.rememberedQuietOn, c.rememberedRealTime};
}
}  // namespace

bool AsksToEnableQuiet(const SettingClick& c) { return vrx::RealTimeNeedsQuiet(ChangeOf(c)); }

bool AsksToDisableRealTime(const SettingClick& c) { return vrx::QuietOffEndsRealTime(ChangeOf(c)); }

SettingWrites WritesFor(const SettingClick& c, bool quietForced, bool realTimeRefused) {
    const vrx::DriveSettings asked{QuietSelection(c.quiet), ExactRipSelection(c.exactRip), c.realTime,
                                   c.ejectAtPowerOn};
    return vrx::WritesFor(asked, c.save, quietForced, realTimeRefused);
}

unsigned GradeWordId(vrx::QualityGrade grade) {
    switch (vrx::WordOfGrade(grade)) {
        case vrx::GradeWord::Perfect: return IDS_GRADE_PERFECT;
        case vrx::GradeWord::Better: return IDS_GRADE_BETTER;
        case vrx::GradeWord::Good: return IDS_GRADE_GOOD;
        case vrx::GradeWord::NotGood: return IDS_GRADE_NOT_GOOD;
        case vrx::GradeWord::Bad: return IDS_GRADE_BAD;
        // Fatal shares the final return with any value outside the enumeration, so an unknown word
        // never reads as a good grade.
        case vrx::GradeWord::Fatal: break;
    }
    return IDS_GRADE_FATAL;
}

VerdictDisplay DisplayOf(vrx::PowerVerdict verdict) {
    switch (verdict) {
        case vrx::PowerVerdict::Enough: return {IDS_POWER_ENOUGH, 0x008000};
        // Colours are COLORREF values, with red in the low byte: 0x0082FF is red 255, green 130,
        // blue 0, an orange.
        case vrx::PowerVerdict::SlightlyNotEnough: return {IDS_POWER_SLIGHTLY_NOT_ENOUGH, 0x0082FF};
        case vrx::PowerVerdict::NotEnough: break;
    }
    return {IDS_POWER_NOT_ENOUGH, 0x0000FF};
}

// Integer division leaves up to 7 pixels unused at the right. For 162 by 22, a is 20 and middle
// 10: the first cell spans x 1 to 19 and the last 141 to 159, both y 2 to 20. Below a width of 24
// the cells have no width left.
std::array<IndicatorCell, 8> IndicatorCells(int width, int height) {
    const int a = width / 8;
    const int middle = (height - 2) / 2;
    std::array<IndicatorCell, 8> cells{};
    for (int i = 0; i < 8; ++i) cells[i] = {i * a + 1, 2, (i + 1) * a - 1, height - 2, middle};
    return cells;
}

namespace {
// The middle colour follows the edge colour: red-based bands turn to (red, half, half),
// a green band to (half, green, half).
Rgb16 MiddleOf(Rgb16 e) {
    // Red is tested first, so the yellow edge, which has red and green, also takes this rule.
    if (e.red) return {e.red, 0x8000, 0x8000};
    if (e.green) return {0x8000, e.green, 0x8000};
    return {0x8000, 0x8000, 0x0000};
}
}  // namespace

IndicatorBand BandOf(vrx::QualityGrade grade) {
    IndicatorBand band;
    if (grade <= 2) {
        band.colour = 0x00FF00;
        band.edge = {0x0000, 0xFF00, 0x0000};
    } else if (grade <= 5) {
        band.colour = 0x00FFFF;
        band.edge = {0xFF00, 0xFF00, 0x0000};
    } else {
        band.colour = 0x0000FF;
        band.edge = {0xFF00, 0x0000, 0x0000};
    }
    band.middle = MiddleOf(band.edge);
    return band;
}

// Grade 0 lights nothing. The cap keeps Paint's loop inside its arrays of eight: a grade of 12
// gives 8.
int LitCells(vrx::QualityGrade grade) { return grade > 8 ? 8 : grade; }

}  // namespace pages
