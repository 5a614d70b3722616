// The three pages on the simulated drive: what they show, what each action sends, and
// nothing more.
#include "support.h"

#include "tests/native/sim_fixture.h"
#include "tests/page_cases.h"

namespace panel_test {
namespace {

using std::chrono::milliseconds;
using vrx::testing::HexBytes;

// Checks the three pages by clicking their controls and comparing the commands that reach a
// simulated drive with exact lists. StartWith sets the drive's state before the window opens and
// clears the trace after it, so a test sees only its own traffic. A change on the Setting page is
// written out as a whole group and then read back, so the controls end up showing the drive's
// state, not the click. Sent gives every command with its drive letter; Writes keeps the changing
// ones and adds the start of their data. Status traffic comes from ticks, which the tests send
// themselves.
constexpr char kReadState[] = "E 3C 01 F4 00 00 00 00 01 00 00 00 00";
// Asks for 0x20 = 32 bytes, against 0x100 = 256 for the state read above. The tests tell the two
// reads apart by the whole line.
constexpr char kReadCounters[] = "E 3C 02 F5 00 00 00 00 00 20 00 00 00";

class Pages : public Panel {
protected:
    // One VRX-K210 at E, settings as given, past its power-on unit attention.
    vrx::sim::VrxDrive& StartWith(vrx::sim::DriveSettingsState settings, vrx::sim::VrxConfig config = {}) {
        vrx::sim::VrxDrive& drive = computer.AttachVrx('E', config);
        // Set before Start, so the pages' first read already finds these settings.
        drive.SetCurrent(settings);
        Start();
        // Drops the start-up reads; a test that needs a different tab clears again after
        // switching, because that can read too.
        computer.ClearTrace();
        return drive;
    }
    bool Checked(ui::Dialog* page, int id) const {
        return SendDlgItemMessageW(page->Handle(), id, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    bool Enabled(ui::Dialog* page, int id) const { return IsWindowEnabled(GetDlgItem(page->Handle(), id)) != FALSE; }
    // Looks at the control's own style bit. IsWindowVisible would also be false for each control
    // of a page whose tab is not selected, and tests ask about such pages.
    bool Shown(ui::Dialog* page, int id) const {
        return (GetWindowLongW(GetDlgItem(page->Handle(), id), GWL_STYLE) & WS_VISIBLE) != 0;
    }
    // Delivers the timer message directly, so no test waits for real time and the number of ticks
    // is exact.
    void Tick(ui::Dialog* page) {
        SendMessageW(page->Handle(), WM_TIMER, 0, 0);
        Pump();
    }
    // Only the commands that change something in the drive.
    std::vector<std::string> Writes() const {
        // Lines here have no drive letter, unlike those of Sent. A command with data gets its
        // first 7 bytes appended, so any data it carries must be at least 7 bytes long.
        std::vector<std::string> w;
        for (const auto& e : computer.Commands())
            if (e.Is(0xBB) || e.Is(0x3B) || e.Is(0x1B)) w.push_back(HexBytes(e.cdb) + (e.dataOut.empty() ? "" : " | " + HexBytes(e.dataOut.data(), 7)));
        return w;
    }
};

// The fields are the quiet code (0 off, 1 Performance, 2 Quiet, 3 Persistent), ExactRip on, its
// two mode bytes, and real time. FE 01 is Perfect, 08 40 is Master.
constexpr vrx::sim::DriveSettingsState kQuietOffPerfect{0, 1, 0xFE, 0x01, false};
constexpr vrx::sim::DriveSettingsState kFactory{2, 0, 0, 0, false};

// ---- the clicks of the table the Qt pages are held to as well ---------------------------

TEST_F(Pages, ClicksOfTheSharedTable) {
    for (const page_cases::Click& c : page_cases::Clicks()) {
        SCOPED_TRACE(c.name);
        // A fresh window on a fresh drive: the save box, say, belongs to the page.
        if (dlg) DestroyWindow(dlg->Handle());
        // The window is destroyed first and the object released after it; Pump then clears
        // leftover messages before the next window starts.
        dlg.reset();
        Pump();
        // Detaching first gives each row a new drive, so settings saved by an earlier row cannot
        // carry over.
        computer.Detach('E');
        StartWith(c.drive);
        const int tab = static_cast<int>(c.tab);
        ClickTab(tab);
        ASSERT_TRUE(Enabled(Page(tab), c.control));
        // Selecting the tab may have read the state, and those reads are not part of the row's
        // expected lines.
        computer.ClearTrace();
        // One answer for each question, in the order in which the boxes appear.
        std::vector<int> answers;
        for (bool ok : c.answers) answers.push_back(ok ? IDOK : IDCANCEL);
        const auto boxes = AnsweringMessageBoxes(answers, [&] { Click(Page(tab), c.control); });
        // Must stop here on a mismatch, since the loop indexes c.questions by the number of boxes.
        ASSERT_EQ(boxes.size(), c.questions.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].text, ui::LoadText(c.questions[i]));
            EXPECT_EQ(boxes[i].caption, L"discpanel");
            EXPECT_TRUE(boxes[i].hadOk && boxes[i].hadCancel && boxes[i].exclamation);
        }
        EXPECT_EQ(page_cases::Lines(computer), c.sent);
    }
}

// ---- Setting page ----------------------------------------------------------------------

TEST_F(Pages, SettingShowsWhatTheDriveReports) {
    // Quiet code 3 has to tick Persistent alone, and the bytes 08 40 Master; eject at power-on is
    // off in this state and the save box starts clear.
    StartWith({3, 1, 0x08, 0x40, true});
    EXPECT_TRUE(Checked(Setting(), IDC_QUIET_ON));
    EXPECT_TRUE(Checked(Setting(), IDC_PERSISTENT_QUIET));
    EXPECT_FALSE(Checked(Setting(), IDC_QUIET));
    EXPECT_TRUE(Enabled(Setting(), IDC_PERFORMANCE));
    EXPECT_TRUE(Checked(Setting(), IDC_EXACTRIP_ON));
    EXPECT_TRUE(Checked(Setting(), IDC_MASTER));
    EXPECT_TRUE(Checked(Setting(), IDC_REAL_TIME));
    EXPECT_TRUE(Shown(Setting(), IDC_REAL_TIME));
    EXPECT_TRUE(Enabled(Setting(), IDC_REAL_TIME));
    EXPECT_FALSE(Checked(Setting(), IDC_EJECT_AT_POWER_ON));
    EXPECT_FALSE(Checked(Setting(), IDC_SAVE));
    EXPECT_EQ(ItemText(Setting()->Handle(), IDC_PERSISTENT_QUIET),
              JapaneseInterface() ? L"常時静音モード" : L"Persistent Quiet Mode");
}

TEST_F(Pages, SettingDecodesOddStateBytes) {
    // Byte 2 stays at the odd value 7 while byte 3 picks the radio: 1 gives Performance, 3
    // Persistent, and the unknown 9 falls back to Quiet. For eject at power-on only byte 40 equal
    // to 1 counts, so 2 leaves it unticked.
    struct Case {
        std::uint8_t byte2, byte3, byte40;
        int ticked;
    } cases[] = {{7, 1, 2, IDC_PERFORMANCE}, {7, 9, 0, IDC_QUIET}, {7, 3, 1, IDC_PERSISTENT_QUIET}};
    vrx::sim::VrxDrive& drive = StartWith(kFactory);
    for (const Case& c : cases) {
        // The overrides stay in force for each of the refresh's reads, so all of them return the
        // same odd bytes.
        drive.featureOverrides = {{2, c.byte2}, {3, c.byte3}, {40, c.byte40}};
        Setting()->RefreshFromDrive();
        for (int id : {IDC_PERSISTENT_QUIET, IDC_QUIET, IDC_PERFORMANCE})
            EXPECT_EQ(Checked(Setting(), id), id == c.ticked) << int(c.byte2) << "/" << int(c.byte3) << " radio " << id;
        EXPECT_EQ(Checked(Setting(), IDC_EJECT_AT_POWER_ON), c.byte40 == 1) << "byte 40 = " << int(c.byte40);
    }
}

TEST_F(Pages, SettingHidesRealTimeOnADriveWithoutIt) {
    vrx::sim::VrxConfig config;
    config.realTimeSupport = false;
    // ExactRip is on and set to Perfect here, so the missing box is due to the drive's lack of
    // support and not to ExactRip being off.
    StartWith({2, 1, 0xFE, 0x01, false}, config);
    EXPECT_FALSE(Shown(Setting(), IDC_REAL_TIME));
}

TEST_F(Pages, SettingClickSendsTheWholePageThenReadsBack) {
    StartWith(kFactory);
    Click(Setting(), IDC_PERFORMANCE);
    // Sent shows no data, so the three 3B lines look alike; the order of their contents is checked
    // through Writes in the save test.
    EXPECT_EQ(Sent(), (std::vector<std::string>{
                          "E BB 00 00 00 FE 00 00 00 00 00 80 00",  // alternate code of Performance
                          "E BB 00 00 00 FE 00 00 00 00 00 81 00",  // code A, not saved
                          "E 3B 01 FA 00 00 00 00 01 00 00 00 00",  // ExactRip off
                          "E 3B 01 FA 00 00 00 00 01 00 00 00 00",  // zero page
                          "E 3B 01 FA 00 00 00 00 01 00 00 00 00",  // eject at power-on off
                          kReadState, kReadState, kReadState, kReadState,  // the refresh (ExactRip off)
                      }));
    EXPECT_TRUE(Checked(Setting(), IDC_PERFORMANCE));
    // Asks the drive itself, so a radio that merely kept the click would not be enough.
    EXPECT_EQ(computer.Vrx('E')->Current().quietCode, 1);
}

TEST_F(Pages, SaveAloneSendsEverythingWithTheSaveFlag) {
    StartWith(kFactory);
    Click(Setting(), IDC_SAVE);
    // Byte 10 is 80 plus the quiet code, and saving adds 40: Quiet gives 80 + 2 + 40 = C2. The
    // alternate code before it, 81, is sent without the save flag. In the ExactRip data the sixth
    // byte, 01, is the save flag.
    EXPECT_EQ(Writes(), (std::vector<std::string>{
                            "BB 00 00 00 FE 00 00 00 00 00 81 00",
                            "BB 00 00 00 FE 00 00 00 00 00 C2 00",
                            "3B 01 FA 00 00 00 00 01 00 00 00 00 | 01 80 00 00 00 01 00",
                            "3B 01 FA 00 00 00 00 01 00 00 00 00 | 00 00 00 00 00 00 00",
                            "3B 01 FA 00 00 00 00 01 00 00 00 00 | 0F 00 00 00 00 00 00",
                        }));
    EXPECT_TRUE(Checked(Setting(), IDC_SAVE)) << "the save box belongs to the page";
}

TEST_F(Pages, TickingQuietWhileOffAppliesQuiet) {
    StartWith({0, 0, 0, 0, false});
    // With quiet off the radios cannot be clicked, so ticking the quiet box has to choose a mode
    // by itself.
    EXPECT_FALSE(Enabled(Setting(), IDC_QUIET));
    Click(Setting(), IDC_QUIET_ON);
    // Index 0 is the alternate code; the quiet code proper comes second.
    EXPECT_EQ(Writes().at(1), "BB 00 00 00 FE 00 00 00 00 00 82 00");
    EXPECT_TRUE(Checked(Setting(), IDC_QUIET));
    for (int id : {IDC_PERSISTENT_QUIET, IDC_QUIET, IDC_PERFORMANCE}) EXPECT_TRUE(Enabled(Setting(), id)) << id;
}

TEST_F(Pages, TickingExactRipWhileOffAppliesPerfect) {
    StartWith(kFactory);
    Click(Setting(), IDC_EXACTRIP_ON);
    // Index 2 is the ExactRip page, after the two quiet commands. Its data reads on (01), Perfect
    // (FE 01), not saved (00), real time off (00).
    EXPECT_EQ(Writes().at(2), "3B 01 FA 00 00 00 00 01 00 00 00 00 | 01 80 01 FE 01 00 00");
    EXPECT_TRUE(Checked(Setting(), IDC_PERFECT));
    EXPECT_TRUE(Enabled(Setting(), IDC_MASTER));
    EXPECT_TRUE(Enabled(Setting(), IDC_REAL_TIME));
}

TEST_F(Pages, RealTimeWithQuietOffAsksFirst) {
    // Real time needs a quiet mode, so turning it on from quiet off changes two settings and is
    // confirmed first.
    StartWith(kQuietOffPerfect);
    ASSERT_TRUE(Enabled(Setting(), IDC_REAL_TIME));
    auto boxes = AnsweringMessageBoxes({IDCANCEL}, [&] { Click(Setting(), IDC_REAL_TIME); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, ui::LoadText(IDS_CONFIRM_QUIET_ON));
    EXPECT_EQ(boxes[0].caption, L"discpanel");
    EXPECT_TRUE(boxes[0].hadOk && boxes[0].hadCancel && boxes[0].exclamation);
    // Writes is used and not Sent, because the page still reads the drive again after Cancel.
    EXPECT_TRUE(Writes().empty()) << "Cancel sends nothing";
    EXPECT_FALSE(Checked(Setting(), IDC_REAL_TIME)) << "the drive read again undoes the click";

    computer.ClearTrace();
    boxes = AnsweringMessageBoxes({IDOK}, [&] { Click(Setting(), IDC_REAL_TIME); });
    ASSERT_EQ(boxes.size(), 1u);
    // The alternate code still belongs to the old state, Off, while the second command already
    // carries Quiet. Only the last data byte of the ExactRip page differs from plain Perfect: 01
    // for real time on.
    EXPECT_EQ(Writes(), (std::vector<std::string>{
                            "BB 00 00 00 FE 00 00 00 00 00 83 00",  // SetQuietModeAlt Off
                            "BB 00 00 00 FE 00 00 00 00 00 82 00",  // SetQuietMode Quiet
                            "3B 01 FA 00 00 00 00 01 00 00 00 00 | 01 80 01 FE 01 00 01",  // real time on
                            "3B 01 FA 00 00 00 00 01 00 00 00 00 | 00 00 00 00 00 00 00",
                            "3B 01 FA 00 00 00 00 01 00 00 00 00 | 0F 00 00 00 00 00 00",
                        }));
    EXPECT_TRUE(Checked(Setting(), IDC_QUIET_ON));
    EXPECT_TRUE(Checked(Setting(), IDC_REAL_TIME));
}

// The reverse of the test before: turning quiet off has to take real time with it, so OK must send
// both changes and Cancel neither.
TEST_F(Pages, QuietOffWithRealTimeAsksFirst) {
    StartWith({2, 1, 0xFE, 0x01, true});
    auto boxes = AnsweringMessageBoxes({IDCANCEL}, [&] { Click(Setting(), IDC_QUIET_ON); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, ui::LoadText(IDS_CONFIRM_REAL_TIME_OFF));
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(Checked(Setting(), IDC_QUIET_ON));

    boxes = AnsweringMessageBoxes({IDOK}, [&] { Click(Setting(), IDC_QUIET_ON); });
    ASSERT_EQ(boxes.size(), 1u);
    // No clear is needed between the two clicks, since the cancelled one was just shown to have
    // written nothing.
    const std::vector<std::string> w = Writes();
    // Guards the indexing below; a shorter list would be read past its end.
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[1], "BB 00 00 00 FE 00 00 00 00 00 80 00") << "quiet off";
    EXPECT_EQ(w[2], "3B 01 FA 00 00 00 00 01 00 00 00 00 | 01 80 01 FE 01 00 00") << "real time off";
    EXPECT_FALSE(Checked(Setting(), IDC_REAL_TIME));
}

TEST_F(Pages, TabSwitchesSendOnlyTheirReads) {
    StartWith(kFactory);
    // Only moves into or out of the Setting tab read the drive; going between Status and Utility
    // sends nothing. Each read group is four because ExactRip is off in the factory state.
    struct Step {
        int tab;
        std::vector<std::string> sent;
    } steps[] = {
        {1, {kReadState, kReadState, kReadState, kReadState}},  // the Setting page re-reads as it hides
        {2, {}},
        {0, {kReadState, kReadState, kReadState, kReadState}},  // and as it shows
        {2, {kReadState, kReadState, kReadState, kReadState}},
        {1, {}},
    };
    for (const Step& s : steps) {
        computer.ClearTrace();
        ClickTab(s.tab);
        EXPECT_EQ(Sent(), s.sent) << "to tab " << s.tab;
    }
}

// ---- Status page -----------------------------------------------------------------------

TEST_F(Pages, StatusTicksOnlyWhileItsTabIsShown) {
    vrx::sim::VrxDrive& drive = StartWith(kFactory);
    // Gives the counters something to show, so the empty text after the first tick proves that the
    // tick was ignored, not that there was nothing to report.
    drive.ReadAudio(100000);
    Tick(Status());
    EXPECT_TRUE(Sent().empty()) << "Setting tab shown";
    EXPECT_EQ(ItemText(Status()->Handle(), IDC_GRADE_TEXT), L"") << "nothing before the first tick";
    EXPECT_EQ(Status()->m_indicator.m_grade, 0);

    ClickTab(1);
    computer.ClearTrace();
    Tick(Status());
    EXPECT_EQ(Sent(), (std::vector<std::string>{kReadState, kReadCounters}));
    EXPECT_EQ(ItemText(Status()->Handle(), IDC_SECTOR_COUNT), L"100000");
    // There are 75 sectors to a second: 100000 / 75 is 1333 seconds with 25 sectors over, and 1333
    // seconds are 22 minutes 13 seconds.
    EXPECT_EQ(ItemText(Status()->Handle(), IDC_TIME_CODE), L"22:13:25");
    EXPECT_EQ(ItemText(Status()->Handle(), IDC_GRADE_TEXT), L"Perfect");

    ClickTab(2);
    computer.ClearTrace();
    Tick(Status());
    EXPECT_TRUE(Sent().empty()) << "Utility tab shown";
}

TEST_F(Pages, StatusGradesAndClear) {
    vrx::sim::VrxConfig config;
    vrx::sim::VrxDrive& drive = StartWith(kFactory, config);
    ClickTab(1);
    // The first two rows sit on either side of a grade limit: 0.00012 over 100000 sectors is 12
    // errors and gives 1, 0.00013 is 13 and gives 2. The last rate needs a million sectors to come
    // to a whole number, 31878. A null word means the text depends on the language.
    struct Case {
        double rate;
        std::uint32_t sectors;
        int grade;
        const wchar_t* word;
    } cases[] = {
        {0.00012, 100000, 1, L"Better"}, {0.00013, 100000, 2, L"Good"}, {0.0004, 100000, 3, nullptr},
        {0.031878, 1000000, 8, L"Fatal"},
    };
    for (const Case& c : cases) {
        // The counters add up, so without this each grade would mix in the rows before it. The
        // rate must also be set before ReadAudio, which uses it.
        vrx::ClearErrorCounters();
        drive.Config().errorRate = c.rate;
        drive.ReadAudio(c.sectors);
        Tick(Status());
        EXPECT_EQ(Status()->m_indicator.m_grade, c.grade) << c.rate;
        const std::wstring word = ItemText(Status()->Handle(), IDC_GRADE_TEXT);
        if (c.word) EXPECT_EQ(word, c.word);
        else EXPECT_EQ(word, JapaneseInterface() ? L"Not good" : L"Not Good");
    }
    // "Fatal" is drawn in red, every other word in black.
    HDC dc = CreateCompatibleDC(nullptr);
    HWND word = GetDlgItem(Status()->Handle(), IDC_GRADE_TEXT);
    // The page answers this message by setting the text colour in the DC it is given, so the
    // colour can be read back without painting. It relies on the last row having left the grade at
    // Fatal.
    SendMessageW(Status()->Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(word));
    EXPECT_EQ(GetTextColor(dc), RGB(255, 0, 0));
    SendMessageW(Status()->Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(GetDlgItem(Status()->Handle(), IDC_SECTOR_COUNT)));
    // The same DC was red a moment ago, so black here shows that the colour is set afresh for each
    // control.
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));

    computer.ClearTrace();
    Click(Status(), IDC_CLEAR);
    // Clear sends one command and reads nothing; the display follows with the next tick. With no
    // sectors counted the grade is 0, Perfect.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"E 3B 02 F5 00 00 00 00 00 00 00 00 00"}));
    Tick(Status());
    EXPECT_EQ(Status()->m_indicator.m_grade, 0);
    EXPECT_EQ(ItemText(Status()->Handle(), IDC_GRADE_TEXT), L"Perfect");
    EXPECT_EQ(ItemText(Status()->Handle(), IDC_SECTOR_COUNT), L"0");
    EXPECT_EQ(ItemText(Status()->Handle(), IDC_TIME_CODE), L"00:00:00");
    SendMessageW(Status()->Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(word));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    DeleteDC(dc);
}

TEST_F(Pages, StatusWithoutRealTimeSaysSo) {
    vrx::sim::VrxConfig config;
    config.realTimeSupport = false;
    StartWith(kFactory, config);
    // The Setting tab is still selected here, which is why the check looks at the style bit.
    for (int id : {IDC_SECTOR_CAPTION, IDC_TIME_CAPTION, IDC_INDICATOR, IDC_GRADE_TEXT, IDC_SECTOR_COUNT, IDC_TIME_CODE, IDC_CLEAR})
        EXPECT_FALSE(Shown(Status(), id)) << id;
    EXPECT_EQ(ItemText(Status()->Handle(), IDC_HEADING), ui::LoadText(IDS_NO_REAL_TIME));
    ClickTab(1);
    computer.ClearTrace();
    Tick(Status());
    // The state is still read on each tick, since support for real time does not affect that part.
    EXPECT_EQ(Sent(), (std::vector<std::string>{kReadState})) << "no counters without real time";
}

// ---- Utility page ----------------------------------------------------------------------

TEST_F(Pages, EjectButton) {
    StartWith(kFactory);
    // The click goes straight to the control, so the Utility tab need not be selected; this also
    // keeps tab reads out of the trace.
    Click(Utility(), IDC_EJECT);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"E 1B 01 00 00 02 00 00 00 00 00 00 00"}));
}

TEST_F(Pages, ForcedEjectAsksFirst) {
    StartWith(kFactory);
    auto boxes = AnsweringMessageBoxes({IDCANCEL}, [&] { Click(Utility(), IDC_FORCE_EJECT); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, ui::LoadText(IDS_CONFIRM_FORCE_EJECT));
    // Sent, not Writes: unlike on the Setting page, Cancel here causes no reading back either.
    EXPECT_TRUE(Sent().empty());
    AnsweringMessageBoxes({IDOK}, [&] { Click(Utility(), IDC_FORCE_EJECT); });
    EXPECT_EQ(Sent(), (std::vector<std::string>{"E 3B 02 E6 02 00 00 00 00 00 00 00 00"}));
    // This is the simulated clock, so the second passes at once; the exact value also shows that
    // nothing else in the test waited.
    EXPECT_EQ(computer.Now(), milliseconds(1000)) << "the pause after the forced eject";
    EXPECT_EQ(computer.Vrx('E')->ForcedEjects(), 1);
}

TEST_F(Pages, FactoryDefaultsAskFirst) {
    // Each setting starts away from its factory value, except eject at power-on, so a command left
    // out would leave a difference.
    StartWith({0, 1, 0x08, 0x40, true});
    auto boxes = AnsweringMessageBoxes({IDCANCEL}, [&] { Click(Utility(), IDC_DEFAULTS); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, ui::LoadText(IDS_CONFIRM_DEFAULTS));
    EXPECT_TRUE(Sent().empty());
    AnsweringMessageBoxes({IDOK}, [&] { Click(Utility(), IDC_DEFAULTS); });
    // Four commands and not five: the defaults go out without the alternate quiet code first, and
    // both the quiet code C2 and the ExactRip page carry the save flag.
    EXPECT_EQ(Writes(), (std::vector<std::string>{
                            "BB 00 00 00 FE 00 00 00 00 00 C2 00",
                            "3B 01 FA 00 00 00 00 01 00 00 00 00 | 01 80 00 00 00 01 00",
                            "3B 01 FA 00 00 00 00 01 00 00 00 00 | 00 00 00 00 00 00 00",
                            "3B 01 FA 00 00 00 00 01 00 00 00 00 | 0F 00 00 00 00 00 00",
                        }));
}

}  // namespace
}  // namespace panel_test
