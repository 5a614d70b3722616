// discpanel's rows of the fault matrix: the real dialogs on a simulated computer set up by the
// scenario, worked as the user works them; the controls, the message boxes and the trace.
#include "support.h"

#include "command/quality.h"
#include "pages/page_logic.h"
#include "tests/fault_matrix.h"

namespace panel_test {
namespace {

// Expected colour of the power check's result text. Rows whose check ends without a verdict have
// shows = 0 and take the default, so ResultColour() must then be 0 as well.
COLORREF VerdictColour(unsigned stringId) {
    switch (stringId) {
        case IDS_POWER_NOT_ENOUGH: return RGB(255, 0, 0);
        case IDS_POWER_SLIGHTLY_NOT_ENOUGH: return RGB(255, 130, 0);
        case IDS_POWER_ENOUGH: return RGB(0, 128, 0);
        default: return 0;
    }
}

class PanelFaults : public Panel, public ::testing::WithParamInterface<faults::Case> {
protected:
    // Every page and action a user reaches, confirming whatever is asked.
    void UseEveryPage() {
        ClickTab(1);
        Ticks(Status(), 2);
        Click(Status(), IDC_CLEAR);
        ClickTab(2);
        Click(Utility(), IDC_EJECT);
        Answered(AnsweringMessageBoxes({IDOK}, [&] { Click(Utility(), IDC_FORCE_EJECT); }));
        Answered(AnsweringMessageBoxes({IDOK}, [&] { Click(Utility(), IDC_DEFAULTS); }));
        ClickTab(0);
        // Neither click is expected to raise a message box: the every-page rows name
        // IDS_CONFIRM_DEFAULTS as the last one, so a box recorded here would come after it and
        // fail the case. The two answers only keep an unexpected box from blocking.
        Answered(AnsweringMessageBoxes({IDOK, IDOK}, [&] {
            Click(Setting(), IDC_SAVE);
            Click(Setting(), IDC_QUIET_ON);
        }));
    }
    // Appends in order of appearance, because the test compares only boxes.back() with the row.
    void Answered(const std::vector<MessageBoxSeen>& seen) { boxes.insert(boxes.end(), seen.begin(), seen.end()); }

    // The Status page shows no counters but those of the drive's last answer to a counter read.
    void ExpectCountersAsReported() {
        const std::wstring count = ItemText(Status()->Handle(), IDC_SECTOR_COUNT);
        const std::wstring time = ItemText(Status()->Handle(), IDC_TIME_CODE);
        // Both texts must be empty to skip; if only one is filled, the comparison goes on and
        // fails.
        if (count.empty() && time.empty()) return;  // no tick has shown any
        const vrx::sim::TraceEntry* last = nullptr;
        // Later matches overwrite earlier ones, leaving the last counter read with status 0. In
        // gone-while-polling two reads reach the drive before it vanishes, so the page must still
        // show the second.
        for (const vrx::sim::TraceEntry& e : computer.Trace())
            if (e.Is(0x3C) && e.cdb[2] == vrx::kErrorCounterBuffer && e.status == 0) last = &e;
        ASSERT_NE(last, nullptr) << "counters shown that the drive never reported";
        // DecodeErrorCounters takes a full block, so a shorter answer is padded with zeros; dataIn
        // must not exceed 256 bytes.
        std::array<std::uint8_t, 256> block{};
        std::copy(last->dataIn.begin(), last->dataIn.end(), block.begin());
        const vrx::ErrorCounters reported = vrx::DecodeErrorCounters(block);
        EXPECT_EQ(count, std::to_wstring(reported.transferredSectors));
        const std::string code = vrx::FormatTimeCode(reported.lastSectorTime);
        EXPECT_EQ(time, std::wstring(code.begin(), code.end()));
        EXPECT_EQ(ItemText(Status()->Handle(), IDC_GRADE_TEXT),
                  ui::LoadText(pages::GradeWordId(vrx::ComputeQualityGrade(reported))));
    }

    std::vector<MessageBoxSeen> boxes;
};

TEST_P(PanelFaults, EndsAsItMust) {
    const faults::Case& c = GetParam();
    SCOPED_TRACE(std::string(c.fault) + " (scenario " + c.scenario + ", " + c.action + ")");
    // The scenario has to be in place before Start(), which opens the window and scans for drives.
    ASSERT_TRUE(vrx::sim::LoadScenario(computer, c.scenario));
    Start();
    const std::string action = c.action;
    std::wstring shown;
    if (action == "start") {
        shown = ItemText(Main(), IDC_NO_DRIVE_TEXT);
        EXPECT_EQ(dlg->HasPages(), c.drives > 0) << "pages only for a drive found";
    } else {
        // The actions below work on the pages, so the test stops here if none were created.
        ASSERT_TRUE(dlg->HasPages());
        if (action == "every-page") {
            UseEveryPage();
            shown = ItemText(Status()->Handle(), IDC_HEADING);
        } else if (action == "power-check") {
            boxes = RunPowerCheck(computer.Vrx('E'));
            // A check that ends early, as in never-ready with its no-disc box, is not counting and
            // gets no ticks.
            if (Utility()->Counting()) Ticks(Utility(), 26);
            shown = ItemText(Utility()->Handle(), IDC_RESULT_TEXT);
            EXPECT_EQ(Utility()->ResultColour(), VerdictColour(c.shows));
            EXPECT_FALSE(Utility()->Counting());
            EXPECT_FALSE(dlg->Busy()) << "the check has ended";
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Main(), IDC_DRIVE_BOX)));
            EXPECT_FALSE(computer.MediaNotificationOff('E')) << "notification on again";
        } else if (action == "status-poll") {
            // The test's ticks alone: the page's own timer would add one whenever a real second
            // passes, which on a busy machine it does.
            KillTimer(Status()->Handle(), 0);
            ClickTab(1);
            Ticks(Status(), 4);
            shown = ItemText(Status()->Handle(), IDC_GRADE_TEXT);
        } else {
            FAIL() << "no such action: " << action;
        }
        // Left out for "start", where there may be no Status page to read.
        ExpectCountersAsReported();
    }
    EXPECT_EQ(shown, c.shows ? ui::LoadText(c.shows) : std::wstring());
    EXPECT_EQ(boxes.empty() ? std::wstring() : boxes.back().text, c.box ? ui::LoadText(c.box) : std::wstring());
    EXPECT_EQ(SendDlgItemMessageW(Main(), IDC_DRIVE_BOX, CB_GETCOUNT, 0, 0), c.drives) << "items in the drive box";
    const vrx::DriveTarget& target = vrx::CurrentDriveTarget();
    // The letter counts only while the handle is open; a closed target gives 0, as in
    // gone-after-scan, where the box still lists one drive.
    EXPECT_EQ(target.command.IsOpen() ? target.letter : 0, c.open) << "the drive open now";

    std::vector<std::string> trace;
    for (const vrx::sim::TraceEntry& e : computer.Trace()) trace.push_back(vrx::sim::FormatTraceEntry(e));
    // Both entries are checked, so every row must fill both: a null text would reach string::find.
    // Matching is by substring, so ":" with 0 demands an empty trace.
    for (const faults::Sent& s : c.sent)
        EXPECT_EQ(faults::CountSent(trace, s.text), s.times) << "\"" << s.text << "\" in the trace:\n"
                                                             << ::testing::PrintToString(trace);
}

// The row's name becomes the test's name, so it must be unique among these rows and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Matrix, PanelFaults, ::testing::ValuesIn(faults::CasesFor(faults::Program::Discpanel)),
                         [](const ::testing::TestParamInfo<faults::Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace panel_test
