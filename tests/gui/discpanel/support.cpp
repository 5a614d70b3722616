/*
 * Drives the dialogs with window messages sent on the test's own thread, then drains the queue, so
 * a test can read the outcome once a call returns. Two global environments, registered during
 * static initialisation, check the interface language and turn escaped handler exceptions into
 * failures. A message box blocks the call that opened it, so a thread timer answers it from inside
 * the box's own message loop, sharing answers and records through a file-level pointer. Start must
 * come before the calls that use the window.
 */
#include "support.h"

#include <cstdlib>

#include "tests/native/sim_fixture.h"

namespace panel_test {

void Pump() {
    MSG m;
    // The null window takes in every window of this thread and timers that have no window. An
    // empty queue ends the loop at once; a timer not yet due is not waited for.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

namespace {

// The language the run was started for: DISCPANEL_TEST_LANGUAGE, "en" or "ja".
std::string AskedLanguage() {
    const char* asked = std::getenv("DISCPANEL_TEST_LANGUAGE");
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    return asked ? asked : "";
}

// Before any test: the interface is the language the run was started for, as the program
// itself shows it, so that no expectation follows a language the system happened to pick.
class InterfaceLanguage final : public ::testing::Environment {
public:
    void SetUp() override {
        const std::string asked = AskedLanguage();
        ASSERT_TRUE(asked == "en" || asked == "ja") << "DISCPANEL_TEST_LANGUAGE must be en or ja";
        const bool japanese = asked == "ja";
        // PRIMARYLANGID drops the sublanguage: 1041 is 0x0411, its low ten bits are 0x11,
        // LANG_JAPANESE. EXPECT lets the dialog check below run even when this fails.
        EXPECT_EQ(PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE, japanese)
            << "interface language " << GetUserDefaultUILanguage();
        vrx::sim::Computer computer;  // no drive: the main window shows string 155
        std::wstring shown;
        {
            // Declared before dlg, so that dlg is destroyed first, while the simulated computer is
            // still in place.
            vrx::StorageScope scope(computer);
            CDiscpanelDlg dlg;
            if (dlg.Create(nullptr)) {
                Pump();
                wchar_t text[256] = {};
                GetDlgItemTextW(dlg.Handle(), IDC_NO_DRIVE_TEXT, text, 256);
                shown = text;
                DestroyWindow(dlg.Handle());
                Pump();
            }
        }
        const std::wstring expected = japanese ? L"ドライブが接続されていません。\r\nドライブを接続後、ユーティリティを立ち上げてください。"
                                               : L"The drive is not connected.";
        ASSERT_EQ(shown, expected) << "the interface is not " << (japanese ? "Japanese" : "English");
    }
};

::testing::Environment* const g_interfaceLanguage = ::testing::AddGlobalTestEnvironment(new InterfaceLanguage);

}  // namespace

bool JapaneseInterface() { return AskedLanguage() == "ja"; }

namespace {

// In every test, an exception that a handler lets out fails the test; the dialog layer's
// barrier would otherwise only tell the debugger.
class FailOnEscapedException : public ::testing::Environment {
public:
    void SetUp() override {
        // ADD_FAILURE records and returns, so the dialog goes on running. WM_COMMAND is reported
        // as 0x111.
        ui::SetExceptionReport([](UINT message, const char* what) {
            ADD_FAILURE() << "a handler of message 0x" << std::hex << message << " threw: " << what;
        });
    }
};
[[maybe_unused]] ::testing::Environment* const g_failOnEscapedException =
    ::testing::AddGlobalTestEnvironment(new FailOnEscapedException);

}  // namespace

namespace {

struct Answering {
    std::vector<int> answers;
    std::vector<MessageBoxSeen> seen;
};
// A timer callback gets no argument of the caller's, hence this pointer. It is set only while
// AnsweringMessageBoxes runs its action.
Answering* g_answering = nullptr;

// Message boxes and the program's own dialogs share the class #32770; FromHandle rules out the
// latter. FALSE ends the enumeration at the first match.
BOOL CALLBACK FindBox(HWND window, LPARAM found) {
    wchar_t cls[32];
    GetClassNameW(window, cls, 32);
    if (IsWindowVisible(window) && std::wstring(cls) == L"#32770" && !ui::Dialog::FromHandle(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

std::wstring WindowText(HWND w) {
    wchar_t text[1024] = {};
    GetWindowTextW(w, text, 1024);
    return text;
}

// A tick that finds no box uses up no answer.
void CALLBACK AnswerTick(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_answering) return;
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
    if (!box) return;
    // Everything is read before the answer is sent, because the answer closes the box and its
    // controls go with it.
    MessageBoxSeen seen;
    seen.caption = WindowText(box);
    seen.style = GetWindowLongW(box, GWL_STYLE);
    seen.hadOk = GetDlgItem(box, IDOK) != nullptr;
    seen.hadCancel = GetDlgItem(box, IDCANCEL) != nullptr;
    // The text is the box's static with id 0xFFFF; the icon is a static with SS_ICON.
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[32];
        GetClassNameW(child, cls, 32);
        if (std::wstring(cls) != L"Static") continue;
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            seen.exclamation = true;
        else if (!WindowText(child).empty())
            seen.text = WindowText(child);
    }
    // Once the answers run out, a box gets IDCANCEL, so an unexpected one does not wait for a
    // user; it is still recorded.
    const int answer = g_answering->answers.empty() ? IDCANCEL : g_answering->answers.front();
    if (!g_answering->answers.empty()) g_answering->answers.erase(g_answering->answers.begin());
    g_answering->seen.push_back(seen);
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));
}

}  // namespace

std::vector<MessageBoxSeen> AnsweringMessageBoxes(std::vector<int> answers, const std::function<void()>& action) {
    Answering answering{std::move(answers), {}};
    g_answering = &answering;
    // Without a window the id passed in is ignored, and KillTimer needs the one returned.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, AnswerTick);
    action();
    KillTimer(nullptr, timer);
    // KillTimer leaves a tick already queued; the null pointer makes AnswerTick ignore it.
    g_answering = nullptr;
    return answering.seen;
}

namespace {

vrx::sim::VrxDrive* g_insertInto = nullptr;
vrx::sim::Computer* g_clock = nullptr;

// Timers repeat, so this one kills itself first and inserts one disc. The insertion time comes
// from the simulated clock.
void CALLBACK InsertDisc(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (g_insertInto) g_insertInto->InsertDisc(g_clock->Now());
}

}  // namespace

std::vector<MessageBoxSeen> Panel::RunPowerCheck(vrx::sim::VrxDrive* insertInto) {
    ClickTab(2);
    g_insertInto = insertInto;
    g_clock = &computer;
    // Two boxes get OK; a third would get IDCANCEL.
    auto boxes = AnsweringMessageBoxes({IDOK, IDOK}, [&] {
        // The prompt is up: the user loads a disc while it shows.
        if (insertInto) SetTimer(nullptr, 0, 20, InsertDisc);
        // BM_CLICK returns only after the handler has, boxes included, so the disc timer is set
        // beforehand. Its 20 ms fall due before the 50 ms answering tick.
        SendMessageW(GetDlgItem(Utility()->Handle(), IDC_RUN), BM_CLICK, 0, 0);
    });
    g_insertInto = nullptr;
    return boxes;
}

// Sends WM_TIMER directly instead of waiting. The clock moves first, so the handler sees the new
// time: n = 3 gives three ticks over 3000 simulated ms.
void Panel::Ticks(ui::Dialog* page, int n) {
    for (int i = 0; i < n; ++i) {
        computer.Advance(std::chrono::milliseconds(1000));
        SendMessageW(page->Handle(), WM_TIMER, 0, 0);
    }
    Pump();
}

void Panel::SetUp() { scope.emplace(computer); }

// The window and its object go before the scope, so closing still finds the simulated computer.
// dlg is null if Start never ran.
void Panel::TearDown() {
    if (dlg && dlg->Handle()) DestroyWindow(dlg->Handle());
    dlg.reset();
    Pump();
    scope.reset();
    for (const std::string& v : computer.Violations()) ADD_FAILURE() << "malformed request: " << v;
}

void Panel::Start() {
    dlg = std::make_unique<CDiscpanelDlg>();
    // A failure here leaves Start only, not the test that called it.
    ASSERT_TRUE(dlg->Create(nullptr));
    Pump();
}

void Panel::ClickTab(int index) {
    // The control supplies the rectangle, so the click hits the tab whatever the label's width:
    // left 60 and right 120 give x = 90.
    RECT r;
    ASSERT_TRUE(SendMessageW(Tabs(), TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(Tabs(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(Tabs(), WM_LBUTTONUP, 0, at);
    Pump();
}

void Panel::ChooseDrive(int index) {
    HWND box = GetDlgItem(Main(), IDC_DRIVE_BOX);
    // CB_SETCURSEL does not notify the parent, so CBN_SELCHANGE is sent by hand, after the
    // selection has changed.
    SendMessageW(box, CB_SETCURSEL, index, 0);
    SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(IDC_DRIVE_BOX, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
    Pump();
}

void Panel::Click(ui::Dialog* page, int id) {
    SendMessageW(GetDlgItem(page->Handle(), id), BM_CLICK, 0, 0);
    Pump();
}

std::vector<std::string> Panel::Sent() const {
    std::vector<std::string> lines;
    for (const auto& e : computer.Commands()) lines.push_back(std::string(1, e.letter) + " " + vrx::testing::HexBytes(e.cdb));
    return lines;
}

int Panel::CountSent(std::uint8_t opcode) const {
    int n = 0;
    for (const auto& e : computer.Commands()) n += e.Is(opcode);
    return n;
}

// A missing control also yields empty text; longer text is cut at 511 characters.
std::wstring Panel::ItemText(HWND window, int id) const {
    wchar_t text[512] = {};
    GetDlgItemTextW(window, id, text, 512);
    return text;
}

}  // namespace panel_test
