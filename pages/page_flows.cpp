/*
 * Carries out the pages' actions as fixed sequences of drive commands and turns the answers into
 * values ready to show. Questions and notices go through PageUser, and a Cancel returns before the
 * action's first command. Apart from the bus-power check, which keeps its countdown between calls,
 * nothing is remembered here: each function asks the drive anew.
 */
#include "pages/page_flows.h"

#include "command/commands.h"
#include "resources/resource.h"

namespace pages {

SettingView ReadSettingView() {
    bool answered = true;
    // A fresh read of the state; after one that the drive did not answer whole, the all-zero
    // state without asking again (each more could wait out the time-out again).
    const auto read = [&answered] {
        // The && skips the command once a read has failed. A state from a failed read is dropped
        // as well, since it may be filled only in part.
        vrx::FeatureState state;
        if (answered && !vrx::ReadFeatureState(state)) answered = false;
        return answered ? state : vrx::FeatureState{};
    };
    SettingView view;
    view.quiet = ViewOf(vrx::DecodeQuietMode(read()));
    const vrx::ExactRipMode mode = vrx::GetExactRipMode(read());
    view.exactRip = ViewOf(mode);
    view.realTimeShown = read().RealTimeAvailable();
    if (mode != vrx::ExactRipMode::Off) {
        view.realTimeEnabled = true;
        view.realTimeTicked = read().RealTimeOn();
    }
    view.ejectAtPowerOn = read().EjectAtPowerOn();
    // Never what earlier reads said mixed with the view of a drive that does not answer.
    if (answered) return view;
    // The flags keep their defaults, so the real-time box is hidden and its tick is left unset.
    SettingView none;
    none.quiet = ViewOf(vrx::QuietMode::Off);
    none.exactRip = ViewOf(vrx::ExactRipMode::Off);
    return none;
}

// Both questions come before the first write, so Cancel at the second also discards a yes to the
// first. The two flags tell WritesFor which questions were confirmed.
bool ApplySettingClick(const SettingClick& click, PageUser& user) {
    bool quietForced = false, realTimeRefused = false;
    if (AsksToEnableQuiet(click)) {
        if (!user.Confirm(IDS_CONFIRM_QUIET_ON)) return false;
        quietForced = true;
    }
    if (AsksToDisableRealTime(click)) {
        if (!user.Confirm(IDS_CONFIRM_REAL_TIME_OFF)) return false;
        realTimeRefused = true;
    }
    // The same four writes, in the same order, as `discctl set` sends.
    vrx::SendSettingWrites(WritesFor(click, quietForced, realTimeRefused));
    return true;
}

bool ReadRealTimeSupport() {
    vrx::FeatureState state;
    vrx::ReadFeatureState(state);
    return state.RealTimeAvailable();
}

// The caller cannot tell the causes of nullopt apart: a failed state read, no real-time support or
// a failed counter read.
std::optional<StatusReading> ReadStatus() {
    vrx::FeatureState state;
    if (!vrx::ReadFeatureState(state) || !state.RealTimeAvailable()) return std::nullopt;
    vrx::ErrorCounters counters;
    if (!vrx::ReadErrorCounters(counters)) return std::nullopt;
    StatusReading reading;
    reading.grade = vrx::ComputeQualityGrade(counters);
    reading.gradeWordId = GradeWordId(reading.grade);
    reading.sectorCount = std::to_string(counters.transferredSectors);
    reading.timeCode = vrx::FormatTimeCode(counters.lastSectorTime);
    return reading;
}

void ClearCounters() { vrx::ClearErrorCounters(); }

void EjectDisc() { vrx::EjectDisc(true); }

bool ForceEjectDisc(PageUser& user) {
    if (!user.Confirm(IDS_CONFIRM_FORCE_EJECT)) return false;
    // The pause sits inside the guarded call so that the guard also covers the second in which the
    // tray moves.
    user.Guarded([] {
        vrx::ForceEject();
        vrx::Storage().Pause(std::chrono::milliseconds(1000));
    });
    return true;
}

bool RestoreDefaults(PageUser& user) {
    if (!user.Confirm(IDS_CONFIRM_DEFAULTS)) return false;
    vrx::RestoreFactoryDefaults();
    return true;
}

// Notification stays off after a true return, and NextTick turns it on again at the end. Each path
// that returns false must therefore resume it here.
bool PowerCheck::Start(PageUser& user) {
    vrx::SuspendMediaNotification();
    if (vrx::IsDiscPresent()) vrx::EjectDisc(false);
    user.Notice(IDS_INSERT_DISC);
    // Asked again because the notice returns only when closed, by which time a disc may be in.
    // This call can itself pause while the drive becomes ready.
    if (!vrx::IsDiscPresent()) {
        user.Notice(IDS_NO_DISC);
        vrx::ResumeMediaNotification();
        return false;
    }
    vrx::StopDisc();
    if (!vrx::StartPowerTest()) {  // no test runs: there is no verdict to wait for
        vrx::ResumeMediaNotification();
        return false;
    }
    elapsedMs_ = 0;
    counting_ = true;
    return true;
}

PowerCheck::Tick PowerCheck::NextTick() {
    Tick tick;
    // An empty value means the countdown is over, and the code below then runs once.
    if (const auto next = vrx::NextCountdownTick(elapsedMs_)) {
        elapsedMs_ = next->elapsedMs;
        tick.secondsLeft = next->secondsLeft;
        return tick;
    }
    counting_ = false;
    const vrx::MakerCheck maker = vrx::CheckMakerDrive();
    const bool answers = maker == vrx::MakerCheck::Maker;
    std::uint32_t value = 0;
    // A drive that is gone counts as reported without a read, and is judged with answers false and
    // value 0. Maker needs a successful read; any other outcome leaves the verdict empty.
    const bool reported = maker == vrx::MakerCheck::Gone || (answers && vrx::ReadPowerTestResult(value));
    vrx::ResumeMediaNotification();
    tick.result = PowerCheckResult{};
    if (reported) tick.result->verdict = DisplayOf(vrx::JudgePowerTest(answers, value));
    tick.result->driveGone = maker == vrx::MakerCheck::Gone;
    return tick;
}

}  // namespace pages
