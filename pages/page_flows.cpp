#include "pages/page_flows.h"

#include "command/commands.h"
#include "resources/resource.h"

namespace pages {

SettingView ReadSettingView() {
    SettingView view;
    view.quiet = ViewOf(vrx::GetQuietMode());
    vrx::FeatureState state;
    vrx::ReadFeatureState(state);
    const vrx::ExactRipMode mode = vrx::GetExactRipMode(state);
    view.exactRip = ViewOf(mode);
    vrx::ReadFeatureState(state);
    view.realTimeShown = state.RealTimeAvailable();
    if (mode != vrx::ExactRipMode::Off) {
        view.realTimeEnabled = true;
        vrx::ReadFeatureState(state);
        view.realTimeTicked = state.RealTimeOn();
    }
    vrx::ReadFeatureState(state);
    view.ejectAtPowerOn = state.EjectAtPowerOn();
    return view;
}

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

std::optional<StatusReading> ReadStatus() {
    if (!ReadRealTimeSupport()) return std::nullopt;
    vrx::ErrorCounters counters;
    vrx::ReadErrorCounters(counters);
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

bool PowerCheck::Start(PageUser& user) {
    vrx::SuspendMediaNotification();
    if (vrx::IsDiscPresent()) vrx::EjectDisc(false);
    user.Notice(IDS_INSERT_DISC);
    if (!vrx::IsDiscPresent()) {
        user.Notice(IDS_NO_DISC);
        vrx::ResumeMediaNotification();
        return false;
    }
    vrx::StopDisc();
    vrx::StartPowerTest();
    elapsedMs_ = 0;
    counting_ = true;
    return true;
}

PowerCheck::Tick PowerCheck::NextTick() {
    Tick tick;
    if (const auto next = vrx::NextCountdownTick(elapsedMs_)) {
        elapsedMs_ = next->elapsedMs;
        tick.secondsLeft = next->secondsLeft;
        return tick;
    }
    counting_ = false;
    const bool answers = vrx::IsMakerDrive();
    const std::uint32_t value = answers ? vrx::ReadPowerTestResult() : 0;
    vrx::ResumeMediaNotification();
    tick.result = PowerCheckResult{DisplayOf(vrx::JudgePowerTest(answers, value)), !answers};
    return tick;
}

}  // namespace pages
