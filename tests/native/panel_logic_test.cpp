// discpanel's decisions that need no window: what the Setting page shows and sends, the
// verdict of the bus-power check, the indicator's geometry, the help file.
#include <gtest/gtest.h>

#include "pages/page_flows.h"
#include "pages/page_logic.h"
#include "resources/resource.h"
#include "shell/help_file.h"
#include "sim_fixture.h"

namespace pages {
namespace {

using vrx::ExactRipMode;
using vrx::QuietMode;

TEST(SettingPage, QuietSelectionFirstMatchWins) {
    struct Case {
        QuietTicks ticks;
        QuietMode expected;
    } cases[] = {
        {{false, true, true, true}, QuietMode::Off},
        {{true, true, true, true}, QuietMode::PersistentQuiet},
        {{true, false, true, true}, QuietMode::Quiet},
        {{true, false, false, true}, QuietMode::Performance},
        {{true, false, false, false}, QuietMode::Quiet},  // ON with no radio ticked
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuietSelection(c.ticks), c.expected)
            << c.ticks.on << c.ticks.persistent << c.ticks.quiet << c.ticks.performance;
}

TEST(SettingPage, ExactRipSelectionFirstMatchWins) {
    struct Case {
        ExactRipTicks ticks;
        ExactRipMode expected;
    } cases[] = {
        {{false, true, true}, ExactRipMode::Off},
        {{true, true, true}, ExactRipMode::Perfect},
        {{true, false, true}, ExactRipMode::Master},
        {{true, false, false}, ExactRipMode::Perfect},  // ON with no radio ticked
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExactRipSelection(c.ticks), c.expected) << c.ticks.on << c.ticks.perfect << c.ticks.master;
}

TEST(SettingPage, RefreshShowsTheDrivesModes) {
    struct Quiet {
        QuietMode mode;
        bool on, persistent, quiet, performance, enabled;
    } quiet[] = {
        {QuietMode::Off, false, false, false, false, false},
        {QuietMode::PersistentQuiet, true, true, false, false, true},
        {QuietMode::Quiet, true, false, true, false, true},
        {QuietMode::Performance, true, false, false, true, true},
    };
    for (const Quiet& q : quiet) {
        const QuietView v = ViewOf(q.mode);
        EXPECT_EQ(v.ticks.on, q.on) << int(q.mode);
        EXPECT_EQ(v.ticks.persistent, q.persistent) << int(q.mode);
        EXPECT_EQ(v.ticks.quiet, q.quiet) << int(q.mode);
        EXPECT_EQ(v.ticks.performance, q.performance) << int(q.mode);
        EXPECT_EQ(v.radiosEnabled, q.enabled) << int(q.mode);
        EXPECT_EQ(QuietSelection(v.ticks), q.mode) << "shown and sent back unchanged";
    }
    struct Rip {
        ExactRipMode mode;
        bool on, perfect, master, enabled;
    } rips[] = {
        {ExactRipMode::Off, false, false, false, false},
        {ExactRipMode::Perfect, true, true, false, true},
        {ExactRipMode::Master, true, false, true, true},
    };
    for (const Rip& r : rips) {
        const ExactRipView v = ViewOf(r.mode);
        EXPECT_EQ(v.ticks.on, r.on) << int(r.mode);
        EXPECT_EQ(v.ticks.perfect, r.perfect) << int(r.mode);
        EXPECT_EQ(v.ticks.master, r.master) << int(r.mode);
        EXPECT_EQ(v.enabled, r.enabled) << int(r.mode);
        EXPECT_EQ(ExactRipSelection(v.ticks), r.mode);
    }
}

TEST(SettingPage, Confirmations) {
    SettingClick tickRealTimeWithQuietOff;
    tickRealTimeWithQuietOff.realTime = true;
    EXPECT_TRUE(AsksToEnableQuiet(tickRealTimeWithQuietOff));
    EXPECT_FALSE(AsksToDisableRealTime(tickRealTimeWithQuietOff)) << "the quiet box did not change";

    SettingClick realTimeAlreadyOn = tickRealTimeWithQuietOff;
    realTimeAlreadyOn.rememberedRealTime = true;
    EXPECT_FALSE(AsksToEnableQuiet(realTimeAlreadyOn)) << "the drive already had it";

    SettingClick untickQuietWithRealTime;
    untickQuietWithRealTime.realTime = true;
    untickQuietWithRealTime.rememberedRealTime = true;
    untickQuietWithRealTime.rememberedQuietOn = true;
    EXPECT_TRUE(AsksToDisableRealTime(untickQuietWithRealTime));
    EXPECT_FALSE(AsksToEnableQuiet(untickQuietWithRealTime));

    SettingClick untickQuietAlone;
    untickQuietAlone.rememberedQuietOn = true;
    EXPECT_FALSE(AsksToDisableRealTime(untickQuietAlone));
}

TEST(SettingPage, WritesOfAClick) {
    SettingClick c;
    c.realTime = true;
    c.exactRip = {true, false, true};
    c.save = true;
    c.ejectAtPowerOn = true;
    SettingWrites w = WritesFor(c, true, false);  // agreed to enable the quiet feature
    EXPECT_EQ(w.alternate, QuietMode::Off) << "the alternate code follows the controls";
    EXPECT_EQ(w.quiet, QuietMode::Quiet);
    EXPECT_EQ(w.exactRip, ExactRipMode::Master);
    EXPECT_TRUE(w.realTime);
    EXPECT_TRUE(w.save);
    EXPECT_TRUE(w.ejectAtPowerOn);

    w = WritesFor(c, false, true);  // agreed to disable real time
    EXPECT_EQ(w.quiet, QuietMode::Off);
    EXPECT_FALSE(w.realTime);

    c.exactRip = {};
    EXPECT_TRUE(WritesFor(c, false, false).realTime) << "sent whatever the ExactRip mode";
}

// The string table's numbers of the grade words: 166 "Perfect" to 171 "Fatal".
// What the pages do with a drive that never completes the n-th of one command, on a system that
// hands it back as carried out with nothing moved (as Wine does on a USB drive).
class PageFlows : public vrx::testing::SimTest, public PageUser {
protected:
    // nth 0: a drive that holds nothing.
    vrx::sim::VrxDrive& HoldingDrive(std::uint8_t opcode, std::uint8_t bufferId, int nth) {
        vrx::sim::VrxConfig config;
        if (nth) config.hold = vrx::sim::VrxConfig::Hold{opcode, bufferId, nth};
        vrx::sim::VrxDrive& drive = OpenVrx('E', config);
        computer.HideTimeouts('E');
        drive.SetCurrent({3, 1, 0xFE, 0x01, true});  // persistent quiet, Perfect, real time on
        drive_ = &drive;
        return drive;
    }
    int StateReads() const {
        int n = 0;
        for (const vrx::sim::TraceEntry& e : computer.Trace()) n += e.cdb[0] == 0x3C && e.cdb[2] == vrx::kFeatureStateBuffer;
        return n;
    }
    // The person at the screen: OK to every question; puts a disc in when asked for one.
    bool Confirm(unsigned) override { return true; }
    void Notice(unsigned id) override {
        if (id == IDS_INSERT_DISC) drive_->InsertDisc(computer.Now());
    }

private:
    vrx::sim::VrxDrive* drive_ = nullptr;
};

// Whichever of its five reads fails, the Setting page shows a drive that does not answer (all
// off, the real-time box hidden and disabled) and reads no more; never the modes of the reads
// before it.
TEST_F(PageFlows, SettingViewShowsNoMixOfAFailedRefresh) {
    HoldingDrive(0, 0, 0);
    const SettingView whole = ReadSettingView();
    EXPECT_TRUE(whole.quiet.ticks.persistent && whole.exactRip.ticks.perfect && whole.realTimeShown &&
                whole.realTimeTicked == true);
    EXPECT_EQ(StateReads(), 5);
    for (int failing = 1; failing <= 5; ++failing) {
        vrx::CloseDrive();
        computer.Detach('E');
        HoldingDrive(0x3C, vrx::kFeatureStateBuffer, failing);
        const SettingView v = ReadSettingView();
        const std::string why = "read " + std::to_string(failing) + " held";
        EXPECT_FALSE(v.quiet.ticks.on || v.exactRip.ticks.on || v.realTimeShown || v.realTimeEnabled ||
                     v.ejectAtPowerOn || v.realTimeTicked.has_value())
            << why;
        EXPECT_EQ(StateReads(), failing) << why << ": no read after it";
    }
}

// A tick shows counters only from an answer whole: the held read leaves the page as it is, and
// the next tick, after the drive's reset, shows them again.
TEST_F(PageFlows, StatusTickShowsOnlyCountersTheDriveSent) {
    HoldingDrive(0x3C, vrx::kErrorCounterBuffer, 2).ReadAudio(10000);
    const auto first = ReadStatus();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->sectorCount, "10000");
    EXPECT_FALSE(ReadStatus().has_value()) << "the held read: nothing to show";
    const auto third = ReadStatus();
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->sectorCount, "10000");
}

// The bus-power check: no verdict when the drive did not report its value, never the "slightly
// not enough" of zeros it did not send; a start it did not take ends the check at once.
TEST_F(PageFlows, PowerCheckHasNoVerdictWithoutTheDrivesValue) {
    HoldingDrive(0x3C, vrx::kMaintenanceBuffer, 1);
    PowerCheck check;
    ASSERT_TRUE(check.Start(*this));
    PowerCheck::Tick tick;
    for (int n = 0; n < 26 && !tick.result; ++n) tick = check.NextTick();
    ASSERT_TRUE(tick.result.has_value());
    EXPECT_FALSE(tick.result->verdict.has_value()) << "the result read held";
    EXPECT_FALSE(tick.result->driveGone);
    EXPECT_FALSE(computer.MediaNotificationOff('E'));

    vrx::CloseDrive();
    computer.Detach('E');
    HoldingDrive(0x3B, vrx::kMaintenanceBuffer, 1);
    EXPECT_FALSE(check.Start(*this)) << "the start held: no test runs";
    EXPECT_FALSE(check.Counting());
    EXPECT_FALSE(computer.MediaNotificationOff('E'));
}

// How the drive answers the INQUIRY at the end of the bus-power check decides between a verdict
// and none: only a drive that no longer answers, or answers as another maker's, has dropped off
// (red, scanned again); one that answers short is still there and said nothing.
TEST_F(PageFlows, PowerCheckEndsByHowTheDriveAnswersItsInquiry) {
    struct Case {
        const char* name;
        std::function<void(vrx::sim::VrxDrive&)> atTheEnd;  // done to the drive before the last tick
        std::optional<unsigned> shows;
        bool gone;
    } cases[] = {
        {"whole, the maker's", [](vrx::sim::VrxDrive&) {}, IDS_POWER_ENOUGH, false},
        {"short", [](vrx::sim::VrxDrive& d) { d.Config().answers = vrx::sim::AnswerFault::Short; }, std::nullopt,
         false},
        {"held", [](vrx::sim::VrxDrive& d) { d.Config().hold = vrx::sim::VrxConfig::Hold{0x12, {}, 1}; },
         IDS_POWER_NOT_ENOUGH, true},
        {"another maker's", [](vrx::sim::VrxDrive& d) { d.Config().inquiry.vendor = "OTHERCO"; }, IDS_POWER_NOT_ENOUGH,
         true},
    };
    for (const Case& c : cases) {
        vrx::CloseDrive();
        computer.Detach('E');
        vrx::sim::VrxDrive& drive = HoldingDrive(0, 0, 0);
        PowerCheck check;
        ASSERT_TRUE(check.Start(*this)) << c.name;
        PowerCheck::Tick tick;
        for (int n = 0; n < 25; ++n) {
            computer.Advance(vrx::kCountdownTick);
            tick = check.NextTick();
        }
        ASSERT_FALSE(tick.result.has_value()) << c.name << ": still counting";
        computer.Advance(vrx::kCountdownTick);
        c.atTheEnd(drive);
        tick = check.NextTick();
        ASSERT_TRUE(tick.result.has_value()) << c.name;
        EXPECT_EQ(tick.result->verdict ? std::optional<unsigned>(tick.result->verdict->stringId) : std::nullopt,
                  c.shows)
            << c.name;
        EXPECT_EQ(tick.result->driveGone, c.gone) << c.name;
        EXPECT_FALSE(computer.MediaNotificationOff('E')) << c.name;
    }
}

TEST(StatusPage, GradeWordIds) {
    const unsigned ids[] = {166, 167, 168, 169, 169, 169, 170, 170, 171, 171};
    for (vrx::QualityGrade g = 0; g <= 9; ++g) EXPECT_EQ(GradeWordId(g), ids[g]) << int(g);
}

TEST(UtilityPage, VerdictTextAndColour) {
    struct Case {
        bool answers;
        std::uint32_t value;
        unsigned id;
        std::uint32_t colour;
    } cases[] = {
        {true, 4401, 229, 0x008000}, {true, 4400, 228, 0x0082FF}, {true, 0, 228, 0x0082FF}, {false, 9000, 227, 0x0000FF},
    };
    for (const Case& c : cases) {
        const VerdictDisplay d = DisplayOf(vrx::JudgePowerTest(c.answers, c.value));
        EXPECT_EQ(d.stringId, c.id) << c.value;
        EXPECT_EQ(d.colour, c.colour) << c.value;
    }
}

TEST(ErrorIndicator, CellGeometry) {
    const auto cells = IndicatorCells(91, 18);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(cells[i].left, i * 11 + 1) << i;
        EXPECT_EQ(cells[i].right, (i + 1) * 11 - 1) << i;
        EXPECT_EQ(cells[i].right - cells[i].left, 9) << i;
        EXPECT_EQ(cells[i].top, 2);
        EXPECT_EQ(cells[i].bottom, 16);
        EXPECT_EQ(cells[i].middle, 8) << "(H - 2) / 2, not the midpoint of the cell";
    }
    EXPECT_EQ(91 - cells[7].right, 3 + 1) << "three spare columns right of the last cell's gap";
    EXPECT_EQ(IndicatorCells(91, 19)[0].middle, 8);
    EXPECT_EQ(IndicatorCells(7, 10)[0].right, -1) << "narrower than eight pixels: empty cells";
}

TEST(ErrorIndicator, Bands) {
    struct Case {
        vrx::QualityGrade grade;
        std::uint32_t colour;
        Rgb16 edge, middle;
    } cases[] = {
        {0, 0x00FF00, {0, 0xFF00, 0}, {0x8000, 0xFF00, 0x8000}},
        {2, 0x00FF00, {0, 0xFF00, 0}, {0x8000, 0xFF00, 0x8000}},
        {3, 0x00FFFF, {0xFF00, 0xFF00, 0}, {0xFF00, 0x8000, 0x8000}},
        {5, 0x00FFFF, {0xFF00, 0xFF00, 0}, {0xFF00, 0x8000, 0x8000}},
        {6, 0x0000FF, {0xFF00, 0, 0}, {0xFF00, 0x8000, 0x8000}},
        {8, 0x0000FF, {0xFF00, 0, 0}, {0xFF00, 0x8000, 0x8000}},
    };
    for (const Case& c : cases) {
        const IndicatorBand b = BandOf(c.grade);
        EXPECT_EQ(b.colour, c.colour) << int(c.grade);
        EXPECT_EQ(b.edge.red, c.edge.red) << int(c.grade);
        EXPECT_EQ(b.edge.green, c.edge.green) << int(c.grade);
        EXPECT_EQ(b.edge.blue, c.edge.blue) << int(c.grade);
        EXPECT_EQ(b.middle.red, c.middle.red) << int(c.grade);
        EXPECT_EQ(b.middle.green, c.middle.green) << int(c.grade);
        EXPECT_EQ(b.middle.blue, c.middle.blue) << int(c.grade);
    }
    EXPECT_EQ(LitCells(0), 0);
    EXPECT_EQ(LitCells(8), 8);
    EXPECT_EQ(LitCells(200), 8) << "never beyond the eight cells";
}

}  // namespace
}  // namespace pages

namespace shell {
namespace {

TEST(HelpFile, NameFromModelAndLocale) {
    struct Case {
        std::string model;
        unsigned long locale;
        std::string file;
    } cases[] = {
        {"VRX-K210", 1033, "VRX-K210_English.chm"},
        {"VRX-K210", 1041, "VRX-K210_Japanese.chm"},
        {"VRX-K210", 2057, "VRX-K210_English.chm"},
        {"", 1033, "_English.chm"},
        {"OPTIWAREDVD-RW DW-880   2.10", 1041, "OPTIWAREDVD-RW DW-880   2.10_Japanese.chm"},
        {"..\\..\\Windows\\evil", 1033, "_English.chm"},
        {"a/b", 1033, "_English.chm"},
        {"C:model", 1033, "_English.chm"},
        {"..", 1033, "_English.chm"},
        {"bell\a", 1033, "_English.chm"},
        {"del\x7f", 1033, "_English.chm"},
        {"v1.0 (rev. 2)", 1033, "v1.0 (rev. 2)_English.chm"},  // single dots are fine
    };
    for (const Case& c : cases) EXPECT_EQ(HelpFileName(c.model, c.locale), c.file) << c.model;
}

}  // namespace
}  // namespace shell
