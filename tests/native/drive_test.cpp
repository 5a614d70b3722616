// The command layer against the simulated VRX-K210: behaviour across several commands.
#include "sim_fixture.h"

namespace vrx::testing {
namespace {

using std::chrono::milliseconds;

class Drive : public SimTest {};

// Each row differs from the one before in several fields, so a setting that failed to reach the
// drive would show up as the previous row's value. Nothing is saved: the values only have to hold
// while the drive stays powered.
TEST_F(Drive, SettingsAreReadBackAsWritten) {
    OpenVrx('E');
    struct Case {
        DriveSettings settings;
    } cases[] = {
        {{QuietMode::Off, ExactRipMode::Off, false, false}},
        {{QuietMode::Performance, ExactRipMode::Perfect, true, true}},
        {{QuietMode::Quiet, ExactRipMode::Master, false, true}},
        {{QuietMode::PersistentQuiet, ExactRipMode::Master, true, false}},
    };
    for (const Case& c : cases) {
        ApplySettings(c.settings, false);
        FeatureState state;
        ASSERT_TRUE(ReadFeatureState(state));
        const DriveSettings read = SettingsFromState(state);
        EXPECT_EQ(read.quiet, c.settings.quiet);
        EXPECT_EQ(read.exactRip, c.settings.exactRip);
        EXPECT_EQ(read.realTime, c.settings.realTime);
        EXPECT_EQ(read.ejectAtPowerOn, c.settings.ejectAtPowerOn);
        EXPECT_EQ(GetQuietMode(), c.settings.quiet);
    }
}

TEST_F(Drive, PowerCycleKeepsOnlyWhatWasSaved) {
    sim::VrxDrive& drive = OpenVrx('E');
    // The second argument decides whether the values are saved. The second call changes every
    // field without saving, so after the power cycle the first call's values return, except eject
    // at power-on: the drive keeps that one by itself, which is why true survives.
    ApplySettings({QuietMode::Performance, ExactRipMode::Master, true, false}, true);
    ApplySettings({QuietMode::Off, ExactRipMode::Perfect, false, true}, false);
    drive.PowerCycle(computer.Now());
    FeatureState state;
    ASSERT_TRUE(ReadFeatureState(state)) << "the power-on unit attention is re-sent through";
    const DriveSettings after = SettingsFromState(state);
    EXPECT_EQ(after.quiet, QuietMode::Performance);
    EXPECT_EQ(after.exactRip, ExactRipMode::Master);
    EXPECT_TRUE(after.realTime);
    EXPECT_TRUE(after.ejectAtPowerOn) << "eject at power-on is kept by the drive";
    EXPECT_TRUE(drive.TrayOpen()) << "and honoured";
}

TEST_F(Drive, FactoryDefaults) {
    sim::VrxDrive& drive = OpenVrx('E');
    // Saved on purpose: otherwise the power cycle alone would undo these values and the test would
    // prove nothing about the restore. The defaults are not all "off", since quiet mode returns to
    // Quiet. The closed tray at the end shows that eject at power-on was cleared too.
    ApplySettings({QuietMode::Off, ExactRipMode::Master, true, true}, true);
    RestoreFactoryDefaults();
    drive.PowerCycle(computer.Now());
    FeatureState state;
    ReadFeatureState(state);
    const DriveSettings d = SettingsFromState(state);
    EXPECT_EQ(d.quiet, QuietMode::Quiet);
    EXPECT_EQ(d.exactRip, ExactRipMode::Off);
    EXPECT_FALSE(d.realTime);
    EXPECT_FALSE(d.ejectAtPowerOn);
    EXPECT_FALSE(drive.TrayOpen());
}

TEST_F(Drive, NoRealTimeOnADriveWithoutIt) {
    sim::VrxConfig config;
    config.realTimeSupport = false;
    OpenVrx('E', config);
    // Exact rip mode has to take effect even though the drive has no real-time function.
    SetExactRipMode(ExactRipMode::Perfect, true, false);
    FeatureState state;
    ReadFeatureState(state);
    EXPECT_FALSE(state.RealTimeAvailable());
    EXPECT_FALSE(state.RealTimeOn());
    EXPECT_EQ(GetExactRipMode(state), ExactRipMode::Perfect);
}

TEST_F(Drive, DiscPresentWaitsWhileTheDriveBecomesReady) {
    sim::VrxDrive& drive = OpenVrx('E');
    // The drive is asked at 0, 1000 and 2000 ms. At 1000 ms the 1500 ms spin-up is still running,
    // so a second pause is needed and the clock ends at 2000, not 1500.
    drive.Config().spinUp = milliseconds(1500);
    drive.InsertDisc(computer.Now());
    // Leaves only the commands of IsDiscPresent in the trace.
    computer.ClearTrace();
    EXPECT_TRUE(IsDiscPresent());
    EXPECT_EQ(computer.Now(), milliseconds(2000)) << "two pauses of 1000 ms";
    std::vector<std::string> answers;
    for (const sim::TraceEntry& e : computer.Commands())
        answers.push_back(e.status ? std::to_string(e.sense.key) + "/" + std::to_string(e.sense.asc) : "good");
    EXPECT_EQ(answers, (std::vector<std::string>{"6/40", "2/4", "2/4", "good"}))
        << "the disc-change unit attention is re-sent at once, then two not-ready answers";
}

TEST_F(Drive, DiscPresentGivesUpOnADriveThatNeverBecomesReady) {
    sim::VrxDrive& drive = OpenVrx('E');
    // Far longer than all the pauses together, so the limit on pauses ends the wait. The status
    // stays BecomingReady, which lets a caller tell this from an empty drive although both return
    // false.
    drive.Config().spinUp = std::chrono::hours(24);
    drive.InsertDisc(computer.Now());
    EXPECT_FALSE(IsDiscPresent());
    EXPECT_EQ(CurrentDriveTarget().lastStatus, CommandStatus::BecomingReady);
    EXPECT_EQ(computer.Now(), kBecomingReadyPause * kMaxBecomingReadyPauses);
}

TEST_F(Drive, NoDiscAnswersAtOnce) {
    sim::VrxDrive& drive = OpenVrx('E');
    drive.RemoveDisc();
    EXPECT_FALSE(IsDiscPresent());
    EXPECT_EQ(CurrentDriveTarget().lastStatus, CommandStatus::MediumNotPresent);
    EXPECT_EQ(computer.Commands().back().sense, (sim::Sense{2, 0x3A, 0x02})) << "tray open";
    EXPECT_TRUE(EjectDisc(false));
    // Byte 4 holds the start and load/eject bits; both set means load.
    ASSERT_TRUE(IssueCommand(CommandRequest{{0x1B, 0, 0, 0, 0x03}}, nullptr));  // close the empty tray
    EXPECT_FALSE(IsDiscPresent());
    EXPECT_EQ(computer.Commands().back().sense, (sim::Sense{2, 0x3A, 0x01})) << "tray closed";
    // No simulated time has passed: a missing disc, with the tray open or closed, must not lead to
    // the pauses used for a drive that is becoming ready.
    EXPECT_EQ(computer.Now(), milliseconds(0));
}

TEST_F(Drive, EjectAndForcedEject) {
    sim::VrxDrive& drive = OpenVrx('E');
    EXPECT_TRUE(EjectDisc(true));
    EXPECT_TRUE(drive.TrayOpen());
    drive.InsertDisc(computer.Now());
    EXPECT_TRUE(ForceEject());
    EXPECT_TRUE(drive.TrayOpen());
    // The count is 1 after two ejects, so EjectDisc(true) does not go through the forced eject.
    EXPECT_EQ(drive.ForcedEjects(), 1);
}

TEST_F(Drive, CountersFollowTheAudioRead) {
    sim::VrxConfig config;
    // 100000 sectors at 0.00013 give the 13 errors expected below.
    config.errorRate = 0.00013;
    sim::VrxDrive& drive = OpenVrx('E', config);
    drive.ReadAudio(100000);
    ErrorCounters c;
    ASSERT_TRUE(ReadErrorCounters(c));
    EXPECT_EQ(c.errorCount, 13u);
    EXPECT_EQ(c.transferredSectors, 100000u);
    EXPECT_EQ(c.lastSectorTime, 100000u);
    EXPECT_TRUE(ClearErrorCounters());
    // Reads into the same struct, so the old 13 and 100000 would remain if the drive's zeros were
    // not written to it.
    ReadErrorCounters(c);
    EXPECT_EQ(c.errorCount + c.transferredSectors + c.lastSectorTime, 0u);
}

TEST_F(Drive, PowerTestGivesItsValueOnceTheTestTimeHasPassed) {
    OpenVrx('E');
    EXPECT_TRUE(StartPowerTest());
    computer.Advance(milliseconds(24000));
    // Zero stands for "no value yet". It changes to a value between 24000 and 26000 ms, so reading
    // too early looks like a result of 0 and not like a failure.
    EXPECT_EQ(ReadPowerTestResult(), 0u);
    computer.Advance(milliseconds(2000));
    EXPECT_TRUE(IsMakerDrive());
    EXPECT_EQ(ReadPowerTestResult(), 4800u);
}

TEST_F(Drive, DriveWithoutEnoughPowerDropsOffTheBus) {
    sim::VrxConfig config;
    config.dropsOffInPowerTest = true;
    OpenVrx('E', config);
    EXPECT_TRUE(StartPowerTest());
    computer.Advance(milliseconds(26000));
    // The result is 0 here as well, the same as for an unfinished test. What tells the two apart
    // is whether the drive still answers as the maker's, so that has to be asked along with the
    // result.
    EXPECT_FALSE(IsMakerDrive());
    EXPECT_EQ(ReadPowerTestResult(), 0u);
    EXPECT_TRUE(FindSupportedDrives().empty()) << "a re-scan no longer finds it";
}

// Three kinds of refusal, all with sense key 5: 0x20 for an unknown opcode, 0x24 for a wrong field
// in the CDB, here buffer 0x77, and 0x26 for a wrong value in the data sent. Each check reads the
// last command in the trace, so it must directly follow the call it belongs to.
TEST_F(Drive, UnknownCommandsAndFields) {
    OpenVrx('E');
    EXPECT_FALSE(IssueCommand(CommandRequest{{0xA8}}, nullptr));
    EXPECT_EQ(computer.Commands().back().sense, (sim::Sense{5, 0x20, 0x00}));
    std::uint8_t b[16] = {};
    EXPECT_FALSE(ReadVendorBuffer(2, 0x77, 0, 16, b));
    EXPECT_EQ(computer.Commands().back().sense, (sim::Sense{5, 0x24, 0x00}));
    SettingsPage bad{};
    bad[0] = 0x01;
    bad[1] = 0x80;
    bad[2] = 1;  // on, but neither Perfect's nor Master's level
    EXPECT_FALSE(WriteVendorBuffer(1, kSettingsPageBuffer, 0, 256, bad.data()));
    EXPECT_EQ(computer.Commands().back().sense, (sim::Sense{5, 0x26, 0x00}));
}

}  // namespace
}  // namespace vrx::testing
