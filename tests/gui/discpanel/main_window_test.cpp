// The main window: the scan, the drive box, the tabs and pages, Help and About.
#include "support.h"

namespace panel_test {
namespace {

// Runs the main dialog against a simulated computer and checks the windows, the current drive
// target and the command trace afterwards. A test loads its scenario before Start, because the
// first scan happens there, and then acts through window messages or calls on dlg. The scan fills
// the drive box and opens the first drive. Choosing another entry or scanning again moves the
// shared drive target, which the help file name follows too. A test that counts commands clears
// the trace after Start, so that start-up reads do not mix in.
std::wstring ComboText(HWND box, int index) {
    wchar_t text[256] = {};
    SendMessageW(box, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

using MainWindow = Panel;

// Global because a timer procedure receives no pointer from its caller. The test clears it before
// the box opens and reads it once the box has closed.
std::wstring g_aboutCaption;

// Closes the About box with its OK button once it is up, noting its caption.
void CALLBACK CloseAboutBox(HWND, UINT, UINT_PTR, DWORD) {
    // Walks the visible top-level dialogs; one that has the drive box is the main window and must
    // not get the OK. If About is not up yet, nothing matches and the next timer tick looks again.
    for (HWND w = FindWindowW(L"#32770", nullptr); w; w = FindWindowExW(nullptr, w, L"#32770", nullptr)) {
        if (!IsWindowVisible(w) || !GetDlgItem(w, IDOK) || GetDlgItem(w, IDC_DRIVE_BOX)) continue;
        wchar_t caption[128] = {};
        GetWindowTextW(w, caption, 128);
        g_aboutCaption = caption;
        SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return;
    }
}

// Exactly two entries are expected, in letter order, and the scan must leave the box, the letter
// list, the index and the open target agreeing on E.
TEST_F(MainWindow, ListsSupportedDrivesInOrderAndOpensTheFirst) {
    vrx::sim::LoadScenario(computer, "two");
    Start();
    HWND box = GetDlgItem(Main(), IDC_DRIVE_BOX);
    ASSERT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(ComboText(box, 0), L"E : TALVORENBD-RE VRX-K210  1.06K210-0001");
    EXPECT_EQ(ComboText(box, 1).substr(0, 4), L"G : ");
    EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(dlg->DriveLetters(), (std::vector<char>{'E', 'G'}));
    EXPECT_EQ(dlg->CurrentIndex(), 0);
    EXPECT_EQ(vrx::CurrentDriveTarget().letter, 'E');
    EXPECT_TRUE(vrx::CurrentDriveTarget().command.IsOpen());

    EXPECT_TRUE(dlg->HasPages());
    EXPECT_EQ(SendMessageW(Tabs(), TCM_GETITEMCOUNT, 0, 0), 3);
    const wchar_t* labels[] = {L"  Setting  ", L"  Status  ", L"  Utility  "};
    for (int i = 0; i < 3; ++i) {
        wchar_t text[32] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 32;
        SendMessageW(Tabs(), TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(std::wstring(text), labels[i]);
    }
    EXPECT_TRUE(Visible(Page(0)));
    EXPECT_FALSE(Visible(Page(1)));
    EXPECT_FALSE(Visible(Page(2)));
    EXPECT_EQ(ItemText(Main(), IDC_NO_DRIVE_TEXT), L"");
    // The pages are children of the main window, not of the tab control, so their position and
    // visibility have to be managed separately from the tabs.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GetParent(Page(i)->Handle()), Main()) << "page " << i;
}

TEST_F(MainWindow, ChoosingADriveOpensItAndRefreshesSettingThenStatus) {
    vrx::sim::LoadScenario(computer, "two");
    Start();
    // Start has already read from E; without this clear those reads would precede the expected
    // five.
    computer.ClearTrace();
    ChooseDrive(1);
    EXPECT_EQ(dlg->CurrentIndex(), 1);
    EXPECT_EQ(vrx::CurrentDriveTarget().letter, 'G');
    const std::string stateRead = "G 3C 01 F4 00 00 00 00 01 00 00 00 00";
    // The five reads are identical, so the comparison proves their number and drive letter; which
    // page sent each one cannot be told from the trace.
    std::vector<std::string> expected(5, stateRead);
    EXPECT_EQ(Sent(), expected) << "four reads of the Setting page's refresh (ExactRip is off), then one of the "
                                   "Status page's";
}

TEST_F(MainWindow, ScanAgainSelectsTheFirstDrive) {
    vrx::sim::LoadScenario(computer, "two");
    Start();
    // Moves away from index 0 first, so that finding E selected after the scan shows a real reset.
    ChooseDrive(1);
    dlg->ScanDrives();
    HWND box = GetDlgItem(Main(), IDC_DRIVE_BOX);
    EXPECT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(dlg->DriveLetters(), (std::vector<char>{'E', 'G'}));
    EXPECT_EQ(vrx::CurrentDriveTarget().letter, 'E');
    EXPECT_TRUE(vrx::CurrentDriveTarget().command.IsOpen());
}

// Unlike a start with no drive, losing the drive later keeps the page windows and leaves the
// no-drive text empty. Only the box, the letter list and the target are emptied.
TEST_F(MainWindow, ScanAfterTheOnlyDriveHasGone) {
    vrx::sim::LoadScenario(computer, "one");
    Start();
    computer.Detach('E');
    dlg->ScanDrives();
    HWND box = GetDlgItem(Main(), IDC_DRIVE_BOX);
    EXPECT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_TRUE(dlg->DriveLetters().empty());
    EXPECT_EQ(vrx::CurrentDriveTarget().letter, 0);
    EXPECT_FALSE(vrx::CurrentDriveTarget().command.IsOpen());
    EXPECT_TRUE(dlg->HasPages()) << "the pages stay";
    EXPECT_NE(Page(0)->Handle(), nullptr);
    EXPECT_EQ(ItemText(Main(), IDC_NO_DRIVE_TEXT), L"");
}

TEST_F(MainWindow, NoDriveShowsTheTextAndNoPages) {
    vrx::sim::LoadScenario(computer, "none");
    Start();
    EXPECT_EQ(ItemText(Main(), IDC_NO_DRIVE_TEXT), ui::LoadText(IDS_NO_DRIVE));
    EXPECT_EQ(ItemText(Main(), IDC_NO_DRIVE_TEXT),
              JapaneseInterface() ? L"ドライブが接続されていません。\r\nドライブを接続後、ユーティリティを立ち上げてください。"
                                  : L"The drive is not connected.");
    EXPECT_EQ(SendMessageW(Tabs(), TCM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_FALSE(dlg->HasPages());
    // The page objects exist even here, so Page(i) can be asked; it is their window handle that
    // stays null.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Page(i)->Handle(), nullptr) << "page " << i << " has no window";
    EXPECT_EQ(vrx::CurrentDriveTarget().letter, 0);
}

TEST_F(MainWindow, TabsSwitchPagesAndTellTheStatusPage) {
    vrx::sim::LoadScenario(computer, "one");
    Start();
    // Each step goes to a tab other than the current one, since clicking the selected tab changes
    // nothing. Status is entered from both sides and left towards both sides.
    struct Step {
        int tab;
        bool statusActive;
    } steps[] = {{1, true}, {2, false}, {1, true}, {0, false}};
    for (const Step& s : steps) {
        ClickTab(s.tab);
        EXPECT_EQ(dlg->StatusTabShown(), s.statusActive) << "tab " << s.tab;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Visible(Page(i)), i == s.tab) << "tab " << s.tab << ", page " << i;
    }
}

// While busy, the tab header and the visible page may disagree: header 1, page 2. Releasing busy
// does not bring them together; only the next real change of tab does, here the click on 0.
TEST_F(MainWindow, BusyKeepsThePageWhileTheHeaderMoves) {
    vrx::sim::LoadScenario(computer, "one");
    Start();
    ClickTab(2);
    dlg->SetBusy(true);
    ClickTab(1);
    EXPECT_EQ(SendMessageW(Tabs(), TCM_GETCURSEL, 0, 0), 1) << "the header moves";
    EXPECT_TRUE(Visible(Page(2))) << "the Utility page stays";
    EXPECT_FALSE(Visible(Page(1)));
    EXPECT_FALSE(dlg->StatusTabShown());
    dlg->SetBusy(false);
    ClickTab(1);  // already selected: nothing changes
    EXPECT_TRUE(Visible(Page(2)));
    ClickTab(0);
    EXPECT_TRUE(Visible(Page(0)));
    EXPECT_FALSE(Visible(Page(2)));
}

TEST_F(MainWindow, SystemMenuHasHelpAndAbout) {
    vrx::sim::LoadScenario(computer, "one");
    Start();
    HMENU menu = GetSystemMenu(Main(), FALSE);
    wchar_t text[128] = {};
    GetMenuStringW(menu, IDM_HELP, text, 128, MF_BYCOMMAND);
    // Two different language tests apply: the Help label follows the user locale, 1041 being
    // Japanese, while the About label follows the interface language.
    EXPECT_EQ(std::wstring(text), GetUserDefaultLCID() == 1041 ? L"ヘルプの表示" : L"HELP");
    GetMenuStringW(menu, IDM_ABOUTBOX, text, 128, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(text), JapaneseInterface() ? L"バージョン情報 Discpanel(&A)..." : L"Version Information Discpanel(&A)...");
    // Counts back from the end, so the system's own entries above do not matter: separator, Help,
    // About as the last three.
    const int count = GetMenuItemCount(menu);
    EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_EQ(GetMenuItemID(menu, count - 2), static_cast<UINT>(IDM_HELP));
    EXPECT_EQ(GetMenuState(menu, count - 3, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
}

TEST_F(MainWindow, AboutBoxOpensFromTheSystemMenu) {
    vrx::sim::LoadScenario(computer, "one");
    Start();
    g_aboutCaption.clear();
    // About is modal, so the send below returns only after the box closes. The timer fires inside
    // the box's own message loop and is what ends it; without it the test would hang. With no
    // window given, the returned id is the one to kill.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, CloseAboutBox);
    // Setting low bits makes the test fail if the handler compares the command without masking
    // them off.
    SendMessageW(Main(), WM_SYSCOMMAND, IDM_ABOUTBOX | 0x3, 0);  // the low bits are the system's
    KillTimer(nullptr, timer);
    EXPECT_EQ(g_aboutCaption, JapaneseInterface() ? L"バージョン情報 Talvoren Disc Panel"
                                                   : L"Version Information Talvoren Disc Panel");
    EXPECT_TRUE(IsWindowEnabled(Main())) << "the main window is usable again after About";
}

// Without a backslash find_last_of gives npos, and adding 1 wraps to 0, so the whole string comes
// back.
std::wstring FileName(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

TEST_F(MainWindow, HelpFileFollowsTheModelAndTheLocale) {
    const std::wstring suffix = GetUserDefaultLCID() == 1041 ? L"_Japanese.chm" : L"_English.chm";
    vrx::sim::LoadScenario(computer, "one");
    Start();
    const std::wstring path = dlg->HelpFilePath();
    EXPECT_EQ(FileName(path), L"VRX-K210" + suffix);
    wchar_t module[MAX_PATH];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    const std::wstring folder(module);
    EXPECT_EQ(path.substr(0, path.find_last_of(L'\\')), folder.substr(0, folder.find_last_of(L'\\')))
        << "the help file is looked for beside the program";

    // A product without a known model name uses the whole identification text with its padding:
    // "BD-RE XR-9" is 10 characters and is followed by 6 spaces to fill the 16 of the product
    // field.
    struct Model {
        std::string product;
        std::wstring file;
    } models[] = {
        {"BD-RE XR-9", L"TALVORENBD-RE XR-9      1.06K210-0001   " + suffix},
        {"..\\..\\evil", suffix},  // not a plain file-name part: left out
        {"C:X", suffix},
    };
    for (const Model& m : models) {
        vrx::sim::VrxConfig config;
        config.inquiry.product = m.product;
        computer.AttachVrx('H', config);
        // The name is built from the open drive, so H must be opened; attaching it alone would
        // leave E's name in use.
        ASSERT_TRUE(vrx::OpenDrive('H'));
        EXPECT_EQ(FileName(dlg->HelpFilePath()), m.file) << m.product;
    }
    vrx::OpenDrive(0);
    EXPECT_EQ(FileName(dlg->HelpFilePath()), suffix) << "no drive open";
}

TEST_F(MainWindow, TemplateOfTheInterfaceLanguage) {
    vrx::sim::LoadScenario(computer, "one");
    Start();
    // Sizes in dialog units; MapDialogRect turns them into pixels with the dialog's own font, so
    // the check holds for whatever font is in use.
    RECT expected{0, 0, 207, JapaneseInterface() ? 237 : 243};
    MapDialogRect(Main(), &expected);
    RECT client;
    GetClientRect(Main(), &client);
    EXPECT_EQ(client.right, expected.right);
    EXPECT_EQ(client.bottom, expected.bottom);
    const LONG style = GetWindowLongW(Tabs(), GWL_STYLE);
    const LONG ownerDrawn = TCS_OWNERDRAWFIXED | TCS_MULTILINE | TCS_FOCUSONBUTTONDOWN;
    // Masking and comparing with the full set catches a template that has only some of the three
    // styles.
    EXPECT_EQ(style & ownerDrawn, JapaneseInterface() ? ownerDrawn : 0);
}

TEST_F(MainWindow, EnterInTheDriveBoxEndsTheProgram) {
    vrx::sim::LoadScenario(computer, "one");
    Start();
    HWND box = GetDlgItem(Main(), IDC_DRIVE_BOX);
    SetFocus(box);
    MSG enter{};
    enter.hwnd = box;
    enter.message = WM_KEYDOWN;
    enter.wParam = VK_RETURN;
    // The key message is handed over directly, so nothing depends on keyboard state; Pump then
    // lets the dialog finish closing before its handle is checked.
    EXPECT_TRUE(dlg->PreTranslateMessage(&enter));
    Pump();
    EXPECT_EQ(dlg->Handle(), nullptr) << "the dialog ended";
}

}  // namespace
}  // namespace panel_test
