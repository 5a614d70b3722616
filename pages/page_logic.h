// The pages' decisions, as plain functions of values: what the controls show for what the
// drive reports, what a click sends, the string ids of grades and verdicts (the command layer
// decides them), and the indicator's geometry. The dialogs only move values between their controls and these.
#pragma once

#include <array>
#include <cstdint>

#include "command/commands.h"
#include "command/quality.h"

namespace pages {

// ---- Setting page ----------------------------------------------------------------------

// Ticks of the quiet group: 1012, 1003, 1004, 1005.
struct QuietTicks {
    bool on = false, persistent = false, quiet = false, performance = false;
};
// Ticks of the read-accuracy group: 1007, 1008, 1009.
struct ExactRipTicks {
    bool on = false, perfect = false, master = false;
};

// The selection the controls stand for (first match wins).
vrx::QuietMode QuietSelection(const QuietTicks& ticks);
vrx::ExactRipMode ExactRipSelection(const ExactRipTicks& ticks);

// What the quiet group shows for a mode: its ticks and whether the radios are enabled.
struct QuietView {
    QuietTicks ticks;
    bool radiosEnabled = false;
};
QuietView ViewOf(vrx::QuietMode mode);

// What the read-accuracy group shows for a mode; the radios and 1010 are enabled when on.
struct ExactRipView {
    ExactRipTicks ticks;
    bool enabled = false;
};
ExactRipView ViewOf(vrx::ExactRipMode mode);

// The state of the page's check boxes as a click leaves them, and as the last refresh did.
struct SettingClick {
    QuietTicks quiet;
    ExactRipTicks exactRip;
    bool realTime = false;
    bool save = false;
    bool ejectAtPowerOn = false;
    bool rememberedQuietOn = false;
    bool rememberedRealTime = false;
};

// Ticking the real-time flag while the quiet feature is off asks string 212 first.
bool AsksToEnableQuiet(const SettingClick& click);
// Unticking the quiet feature while the real-time flag is ticked asks string 137 first.
bool AsksToDisableRealTime(const SettingClick& click);

// The arguments of the four setting commands a click sends. The rule behind the two
// confirmations and these writes is the command layer's, shared with discctl set.
using SettingWrites = vrx::SettingWrites;
// quietForced: the user agreed to 212 (the quiet feature goes to Quiet);
// realTimeRefused: the user agreed to 137 (the real-time flag goes off).
SettingWrites WritesFor(const SettingClick& click, bool quietForced, bool realTimeRefused);

// ---- Status page -----------------------------------------------------------------------

// String id of the grade's word (IDS_GRADE_PERFECT to IDS_GRADE_FATAL).
unsigned GradeWordId(vrx::QualityGrade grade);
// The word of grade 8 ("Fatal") is drawn in red, every other in the page's text colour.
inline bool GradeInRed(vrx::QualityGrade grade) { return grade == 8; }

// ---- Utility page ----------------------------------------------------------------------

// The countdown is the command layer's (vrx::NextCountdownTick).

// The verdict's string id (IDS_POWER_ENOUGH, ...) and text colour (COLORREF, 0x00BBGGRR).
struct VerdictDisplay {
    unsigned stringId;
    std::uint32_t colour;
};
VerdictDisplay DisplayOf(vrx::PowerVerdict verdict);

// ---- Error indicator -------------------------------------------------------------------

// One cell of the bar in client pixels; `middle` is the row where the gloss turns.
struct IndicatorCell {
    int left, top, right, bottom, middle;
};
std::array<IndicatorCell, 8> IndicatorCells(int width, int height);

// Colours of the band a grade is drawn in. Channels are 16-bit as GDI's TRIVERTEX takes them.
struct Rgb16 {
    std::uint16_t red, green, blue;
};
struct IndicatorBand {
    std::uint32_t colour;  // COLORREF of the cell outline and fill
    Rgb16 edge;            // top and bottom edge of a lit cell
    Rgb16 middle;          // row `middle`
};
IndicatorBand BandOf(vrx::QualityGrade grade);
// Cells lit for a grade: the grade itself, never more than the eight cells.
int LitCells(vrx::QualityGrade grade);

}  // namespace pages
