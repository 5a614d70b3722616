// What the pages do with the drive, in order: the reads behind what they show, what a click
// sends and the questions asked first, the Status page's tick, and the Utility page's actions
// with the bus-power check's steps. Both front ends, the Win32 pages and the Qt ones, call these
// and only move values between their controls and them; they reach the person at the screen
// through PageUser. Every command goes to the drive open in the command layer at that moment.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "command/quality.h"
#include "pages/page_logic.h"

namespace pages {

// The person at the screen, as a page asks them.
class PageUser {
public:
    // A question with OK and Cancel (the string's id); true only for OK.
    virtual bool Confirm(unsigned stringId) = 0;
    // A notice with OK alone; returns once it has been closed.
    virtual void Notice(unsigned stringId) = 0;
    // Runs the forced eject's command and its pause; the Windows page holds its eject guard
    // around them.
    virtual void Guarded(const std::function<void()>& forcedEject) { forcedEject(); }

protected:
    ~PageUser() = default;
};

// ---- Setting page ----------------------------------------------------------------------

// What the Setting page shows for the drive.
struct SettingView {
    QuietView quiet;
    ExactRipView exactRip;
    bool realTimeShown = false;    // the drive has real-time ExactRip
    bool realTimeEnabled = false;  // ExactRip is on
    // Read only while ExactRip is on; otherwise the box keeps the tick it has.
    std::optional<bool> realTimeTicked;
    bool ejectAtPowerOn = false;
};
// The page's refresh: the quiet mode, then FeatureState three times, and once more for the
// real-time flag while ExactRip is on. The first read that the drive does not answer whole
// ends it: the page then shows what it shows for a drive that does not answer (the view of an
// all-zero state), never that mixed with what an earlier read reported.
SettingView ReadSettingView();

// A click on the Setting page, with the controls as the click left them: the questions the rule
// calls for (string 212, then 137), then the four writes. False when a question was answered
// with Cancel, and nothing was sent. Either way the page then reads the drive back.
bool ApplySettingClick(const SettingClick& click, PageUser& user);

// ---- Status page -----------------------------------------------------------------------

// The page's refresh: whether the drive has real-time ExactRip (one FeatureState read). Without
// it the page shows string 204 in place of the counters.
bool ReadRealTimeSupport();

// What one tick shows.
struct StatusReading {
    vrx::QualityGrade grade = 0;
    unsigned gradeWordId = 0;  // the grade's word, drawn in red for grade 8 (GradeInRed)
    std::string sectorCount;   // decimal
    std::string timeCode;      // "MM:SS:FF"
};
// One tick while the Status tab is shown: FeatureState, then the counters when the drive has
// real-time ExactRip. nullopt when it has not (after the one read), or when the drive did not
// answer a read whole: the page stays as it is (zeros would read as "Perfect", which the drive
// never said).
std::optional<StatusReading> ReadStatus();

// The Clear button.
void ClearCounters();

// ---- Utility page ----------------------------------------------------------------------

// The EJECT button: eject, immediate; no question, no message.
void EjectDisc();
// Forced eject: asks string 152; on OK the forced eject, then 1 s for the tray, in which
// nothing answers. False when cancelled (nothing sent).
bool ForceEjectDisc(PageUser& user);
// Factory defaults: asks string 145; on OK restores them. False when cancelled.
bool RestoreDefaults(PageUser& user);

// How a bus-power check ended.
struct PowerCheckResult {
    // None when the drive is still there but answered short when asked whose it is, or did not
    // report the measured value: the countdown's text goes and nothing is shown (an answer it never sent
    // must not read as a verdict).
    std::optional<VerdictDisplay> verdict;
    // The drive stopped answering during the test (dropped off the bus): the host scans the
    // drives again.
    bool driveGone = false;
};

// The bus-power check, started by the Run button. The page is busy (its buttons and the drive
// box disabled, the tabs held) from the click until Start returns false or a tick returns the
// result.
class PowerCheck {
public:
    // Media-change notification off, the disc ejected when there is one, string 138 ("insert a
    // disc"), and the drive asked again. True when a disc is in and the drive's test has
    // started: Tick once every vrx::kCountdownTick from now on. False when no disc was found
    // (string 139 was shown) or the drive did not start its test (nothing shown): notification
    // is on again, and the check is over.
    bool Start(PageUser& user);

    // One tick of the countdown (vrx::NextCountdownTick). While it counts, the seconds left to
    // show with string 102; at the tick that ends it, the result: the drive asked whether it
    // still answers, the measured value read, notification on again.
    struct Tick {
        int secondsLeft = 0;
        std::optional<PowerCheckResult> result;
    };
    // Only while Counting().
    Tick NextTick();

    // Between a Start that returned true and the tick that returns the result.
    bool Counting() const { return counting_; }

private:
    std::uint32_t elapsedMs_ = 0;
    bool counting_ = false;
};

}  // namespace pages
