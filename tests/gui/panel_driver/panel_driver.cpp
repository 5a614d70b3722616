// Drives a discpanel program from outside, as its user would: starts it, finds its main window
// and works it with window messages only (the tab control told to move its focus, which makes
// it notify the main window as a click does; BM_CLICK on the pages' buttons; message boxes
// found by their class and answered with their own buttons), and reads back what the window
// shows. It works discpanel-sim.exe on the simulated drive and the shipped discpanel.exe,
// unmodified, on a real drive alike.
//
// Usage: panel_driver [--attach] [--sim-trace FOLDER | --drive-log FILE] PROGRAM CASE...
//   CASE: geometry text-fit list setting status eject force-eject power-check defaults
//   (and tour, which only shows each page in turn for screenshots; on the rig's drive holding
//   a command: unanswered-setting, status-held)
//   --sim-trace FOLDER: the program is discpanel-sim.exe; each case's program gets the scenario
//   the case needs (DISCPANEL_SIM, unless already set) and a trace file FOLDER\CASE.trace,
//   and the commands the drive received are checked as well.
//   --drive-log FILE: the program is the shipped discpanel.exe on the virtual drive of the
//   real-stack rig, whose emulator writes the commands it received to FILE in the same format
//   (device "emu"); those are checked as with --sim-trace. (The kernel's target passes 3B, 3C
//   and vendor CDBs on as 10 bytes; the log writes every CDB as 12, zero-filled, as the
//   program sent it.)
// Without either only what the window shows is checked. Each case starts the program anew and
// ends it; with --attach each case works the discpanel window that is already there (started
// by a launcher, from the program file PROGRAM, whose texts and templates are read) and leaves
// it running. Prints one line per check
// ("ok ..." or "FAIL ...") and exits with 0 when every check of every case passed.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "command/trace_reader.h"
#include "resources/resource.h"
#include "tests/gui/driving.h"

namespace {

using driving::Check;
using driving::CountStarting;
using driving::Join;
using driving::kWaitMs;
using driving::WaitFor;

// Long enough for any one command through a real stack; the drive's own time-out is longer,
// but a command that takes this long is a fault worth a FAIL.
constexpr DWORD kActionMs = 30000;
// The bus-power check: 26 one-second ticks after the power test starts, with room to spare.
constexpr DWORD kPowerCheckMs = 60000;

std::wstring g_program;    // the discpanel program
std::wstring g_traceDir;   // with --sim-trace: where the traces go
std::wstring g_trace;      // the current case's trace file ("" without --sim-trace)
std::wstring g_driveLog;   // with --drive-log: the emulator's log, read from g_caseStart on
size_t g_caseStart = 0;    // the log's entries before the current case
std::string g_logDevice;   // the drive letter the program shows, for the log's "emu" lines
HMODULE g_resources = nullptr;  // the program's file, for its texts
bool g_keepScenario = false;    // DISCPANEL_SIM was set by the caller: every case gets it
bool g_attach = false;          // --attach: work the discpanel already running, started by another

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string Quote(const std::wstring& text) { return "\"" + Utf8(text) + "\""; }

// A text of the program's string table, in the language the program itself gets.
std::wstring Text(UINT id) {
    const wchar_t* text = nullptr;
    const int n = g_resources ? LoadStringW(g_resources, id, reinterpret_cast<LPWSTR>(&text), 0) : 0;
    return n > 0 ? std::wstring(text, n) : std::wstring();
}

std::wstring Countdown(int seconds) {
    wchar_t text[128] = {};
    std::swprintf(text, 128, Text(IDS_COUNTDOWN).c_str(), seconds);
    return text;
}

// A window's text, read with a bounded wait.
std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    DWORD_PTR ignored;
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, kWaitMs, &ignored);
    return text;
}

LRESULT SendBounded(HWND window, UINT message, WPARAM w = 0, LPARAM l = 0, DWORD timeoutMs = kWaitMs, bool* done = nullptr) {
    DWORD_PTR result = 0;
    const bool ok = SendMessageTimeoutW(window, message, w, l, SMTO_NORMAL, timeoutMs, &result) != 0;
    if (done) *done = ok;
    return static_cast<LRESULT>(result);
}

bool Checked(HWND page, int id) { return SendBounded(GetDlgItem(page, id), BM_GETCHECK) == BST_CHECKED; }
bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
bool Shown(HWND window) { return IsWindowVisible(window) != FALSE; }

// --- the simulated drive's trace ----------------------------------------------------------

std::string Narrow(const std::wstring& text) { return Utf8(text); }

// The trace's entries since the current case began, without a line still being written. In a
// drive's log the REQUEST SENSE that the host's own driver sends after a failed command
// (usb-storage does, for the drive behind USB) is left out too: the programs never send one.
std::vector<vrx::TraceRecord> TraceRecords() {
    if (g_trace.empty()) return {};
    HANDLE f = CreateFileW(g_trace.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char buffer[8192];
    DWORD n = 0;
    while (ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
    CloseHandle(f);
    text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    std::vector<vrx::TraceRecord> records = vrx::ReadTrace(text);
    if (!g_driveLog.empty())
        std::erase_if(records, [](const vrx::TraceRecord& r) { return r.entry && r.entry->Is(0x03); });
    records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(std::min(g_caseStart, records.size())));
    return records;
}

// An entry cut to its device and CDB ("E: 1B 01 00 00 02 00 00 00 00 00 00 00"); a media-change
// notification as "E: media-change notification off". The emulator's log names its device
// "emu": it stands for the drive letter the program shows. A text that is not an entry stays
// as it is, marked, so that no check takes it for a command.
std::string Command(const vrx::TraceRecord& record) {
    if (!record.entry) return "unreadable trace entry: " + record.text;
    const vrx::TraceEntry& e = *record.entry;
    std::string device = e.device.empty() ? "?" : e.device;
    if (!g_driveLog.empty() && device == "emu") device = g_logDevice.empty() ? "?" : g_logDevice;
    switch (e.kind) {
        case vrx::TraceEntry::Kind::Command:
        case vrx::TraceEntry::Kind::Failed: return device + ": " + vrx::HexBytes(e.cdb);
        case vrx::TraceEntry::Kind::MediaNotification:
            return device + ": media-change notification " + (e.mediaNotificationOff ? "off" : "on");
        case vrx::TraceEntry::Kind::Open: break;
    }
    return device + ": " + record.text.substr(record.text.find(": ") + 2);
}

// The commands received since the first `from` entries of the case, cut as Command does.
std::vector<std::string> SentSince(size_t from) {
    std::vector<std::string> sent;
    const std::vector<vrx::TraceRecord> records = TraceRecords();
    for (size_t i = from; i < records.size(); ++i) sent.push_back(Command(records[i]));
    return sent;
}

size_t TraceMark() { return TraceRecords().size(); }

// Checks the commands since `mark` against `expected` (only with a trace).
void CheckSent(size_t mark, const std::vector<std::string>& expected, const std::string& what) {
    if (g_trace.empty()) return;
    const std::vector<std::string> got = SentSince(mark);
    Check(got == expected, "the drive received " + what + (got == expected ? "" : ", got:" + Join(got)));
}

bool g_holdExpected = false;  // the case has the drive hold a command: its log shows that one as held

// Every request was well formed and carried out (but a command the case has the drive hold).
void CheckTraceClean() {
    if (g_trace.empty()) return;
    std::vector<std::string> faults;
    for (const vrx::TraceRecord& r : TraceRecords()) {
        const bool held = r.entry && r.entry->fault.rfind("held:", 0) == 0;
        if (!r.entry || (r.entry->kind == vrx::TraceEntry::Kind::Failed && !(held && g_holdExpected)))
            faults.push_back(r.text);
    }
    Check(faults.empty(), "every request to the drive was well formed and carried out" + Join(faults));
}

// --- the program --------------------------------------------------------------------------

// A message box (or any dialog box) of the program beside its main window.
struct Box {
    HWND window = nullptr;
    std::wstring text, caption;
    bool hasOk = false, hasCancel = false;
};

// One running discpanel program, ended when the object goes.
class Panel {
public:
    Panel(const char* caseName, const char* scenario) {
        if (!g_traceDir.empty()) {
            g_trace = g_traceDir + L"\\" + std::wstring(caseName, caseName + std::strlen(caseName)) + L".trace";
            DeleteFileW(g_trace.c_str());
            SetEnvironmentVariableW(L"DISCPANEL_SIM_TRACE", g_trace.c_str());
            if (!g_keepScenario) SetEnvironmentVariableA("DISCPANEL_SIM", scenario);
        } else if (!g_driveLog.empty()) {
            g_trace = g_driveLog;
            g_caseStart = 0;
            g_caseStart = TraceRecords().size();
            g_logDevice.clear();
        }
        if (g_attach) {
            // The program that something else started (a launcher): its window, whichever
            // process shows it; it is left running at the end.
            Check(WaitFor([&] { return (main_ = FindMain()) != nullptr; }, driving::kStartMs), "discpanel's main window is there");
            if (!main_) return;
            info_.dwProcessId = driving::ProcessOf(main_);
            info_.hProcess = OpenProcess(PROCESS_ALL_ACCESS, FALSE, info_.dwProcessId);
        } else {
            STARTUPINFOW si = {};
            si.cb = sizeof si;
            std::wstring commandLine = L"\"" + g_program + L"\"";
            started_ = CreateProcessW(g_program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &si, &info_) != FALSE;
            Check(started_, "start " + Narrow(g_program));
            if (!started_) return;
            Check(WaitFor([&] { return (main_ = FindMain()) != nullptr; }, driving::kStartMs), "discpanel's main window appears");
            if (!main_) return;
        }
        tabs_ = GetDlgItem(main_, IDC_TABS);
        driveBox_ = GetDlgItem(main_, IDC_DRIVE_BOX);
        // The pages are the main window's child dialogs, each known by a control of its own.
        pages_[0] = PageWith(IDC_QUIET_ON);
        pages_[1] = PageWith(IDC_HEADING);
        pages_[2] = PageWith(IDC_RUN);
        Check(pages_[0] && pages_[1] && pages_[2], "its three pages are there");
        if (!g_driveLog.empty()) {
            wchar_t label[256] = {};
            if (SendBounded(driveBox_, CB_GETLBTEXTLEN, 0) < 255) SendBounded(driveBox_, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(label));
            if (label[0]) g_logDevice = std::string(1, static_cast<char>(label[0]));
        }
        // The start-up has finished once the main window answers.
        bool answered = false;
        SendBounded(main_, WM_NULL, 0, 0, kActionMs, &answered);
        Check(answered, "the main window answers after its start-up");
    }
    ~Panel() {
        if (started_) {
            if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
                for (const Box& box : Boxes()) Answer(box, IDCANCEL);
                if (main_) PostMessageW(main_, WM_CLOSE, 0, 0);
                DWORD code = 0;
                const bool ended = WaitForSingleObject(info_.hProcess, kWaitMs) == WAIT_OBJECT_0 &&
                                   GetExitCodeProcess(info_.hProcess, &code);
                Check(ended, "closing the main window ends discpanel");
                if (!ended) TerminateProcess(info_.hProcess, 99);
            }
            CloseHandle(info_.hThread);
            CloseHandle(info_.hProcess);
        } else if (info_.hProcess) {
            CloseHandle(info_.hProcess);
        }
        CheckTraceClean();
        g_trace.clear();
        g_holdExpected = false;
    }
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    bool Up() const { return main_ && pages_[0] && pages_[1] && pages_[2]; }
    HWND Main() const { return main_; }
    HWND Tabs() const { return tabs_; }
    HWND DriveBox() const { return driveBox_; }
    HWND Page(int index) const { return pages_[index]; }
    HANDLE Process() const { return info_.hProcess; }

    // Chooses a tab as the user does: the tab control moves its focus and selection and
    // notifies the main window (TCN_SELCHANGING, TCN_SELCHANGE), exactly as for a click.
    // WM_NOTIFY itself cannot be sent from another process. Returns once handled.
    bool ChooseTab(int index) {
        bool done = false;
        SendBounded(tabs_, TCM_SETCURFOCUS, index, 0, kActionMs, &done);
        return done && SendBounded(tabs_, TCM_GETCURSEL) == index;
    }
    // Chooses a tab and checks that its page, and only it, shows.
    bool ShowPage(int index) {
        const bool chosen = ChooseTab(index);
        bool only = chosen;
        for (int i = 0; i < 3; ++i) only = only && Shown(pages_[i]) == (i == index);
        return only;
    }

    // Clicks a button that opens no box; returns once the click has been handled.
    bool Click(HWND page, int id) {
        bool done = false;
        SendBounded(GetDlgItem(page, id), BM_CLICK, 0, 0, kActionMs, &done);
        if (!done) {
            for (const Box& box : Boxes()) {
                Check(false, "no box expected, but one shows " + Quote(box.text) + "; answered with Cancel");
                Answer(box, IDCANCEL);
            }
        }
        return done;
    }
    // Clicks a button that opens a box, and waits for the box.
    Box ClickForBox(HWND page, int id) {
        PostMessageW(GetDlgItem(page, id), BM_CLICK, 0, 0);
        return WaitForBox();
    }
    Box WaitForBox(DWORD timeoutMs = kActionMs) {
        std::vector<Box> boxes;
        WaitFor([&] { return !(boxes = Boxes()).empty(); }, timeoutMs);
        return boxes.empty() ? Box{} : boxes.front();
    }
    // Answers a box with one of its buttons, as a click on it, and waits until it is gone.
    bool Answer(const Box& box, int button) {
        HWND b = GetDlgItem(box.window, button);
        if (!b) return false;
        PostMessageW(b, BM_CLICK, 0, 0);
        return WaitFor([&] { return !IsWindow(box.window) || !Shown(box.window); });
    }
    // Waits until the program has finished handling what it was given (its main window answers
    // and no box is up).
    bool Settle() {
        bool done = false;
        SendBounded(main_, WM_NULL, 0, 0, kActionMs, &done);
        return done && Boxes().empty();
    }

    // The visible dialog boxes of the program other than the main window.
    std::vector<Box> Boxes() const {
        std::vector<Box> boxes;
        for (HWND w : driving::WindowsOfClass("#32770", info_.dwProcessId, true)) {
            if (w == main_) continue;
            Box box;
            box.window = w;
            box.caption = TextOf(w);
            box.text = TextOf(GetDlgItem(w, 0xFFFF));  // a message box's text
            box.hasOk = GetDlgItem(w, IDOK) != nullptr;
            box.hasCancel = GetDlgItem(w, IDCANCEL) != nullptr;
            boxes.push_back(box);
        }
        return boxes;
    }

private:
    HWND FindMain() const {
        for (HWND w : driving::WindowsOfClass("#32770", g_attach ? 0 : info_.dwProcessId, true))
            if (GetDlgItem(w, IDC_TABS)) return w;
        return nullptr;
    }
    HWND PageWith(int controlId) const {
        for (HWND child = GetWindow(main_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (GetDlgItem(child, controlId)) return child;
        return nullptr;
    }

    PROCESS_INFORMATION info_ = {};
    bool started_ = false;
    HWND main_ = nullptr, tabs_ = nullptr, driveBox_ = nullptr;
    HWND pages_[3] = {};
};

const char* kPageNames[] = {"Setting", "Status", "Utility"};

// Checks that a confirmation shows the text of `stringId` with OK and Cancel, and answers it.
bool Confirmation(Panel& p, const Box& box, UINT stringId, int answer) {
    const bool right = box.window && box.text == Text(stringId) && box.hasOk && box.hasCancel;
    Check(right, "the confirmation asks " + Quote(Text(stringId)) + " with OK and Cancel" +
                     (right ? "" : " (shown: " + Quote(box.text) + ")"));
    return box.window && p.Answer(box, answer);
}

// --- geometry -----------------------------------------------------------------------------

// The tab control's display area in screen coordinates, as the program itself computes it:
// its window rectangle through TCM_ADJUSTRECT (FALSE). The message carries a pointer, so the
// rectangle is put into the program's own memory for it.
bool DisplayArea(const Panel& p, RECT& area) {
    GetWindowRect(p.Tabs(), &area);
    void* remote = VirtualAllocEx(p.Process(), nullptr, sizeof area, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote) return false;
    bool ok = WriteProcessMemory(p.Process(), remote, &area, sizeof area, nullptr) != FALSE;
    bool done = false;
    if (ok) SendBounded(p.Tabs(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(remote), kWaitMs, &done);
    ok = ok && done && ReadProcessMemory(p.Process(), remote, &area, sizeof area, nullptr) != FALSE;
    VirtualFreeEx(p.Process(), remote, 0, MEM_RELEASE);
    return ok;
}

std::string RectText(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

std::string Language() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? "Japanese" : "English";
}

// Every visible control of every page lies inside the tab control's display area (window
// rectangles). An overflow is reported with the control's id and the pixels on each side.
void Geometry() {
    Panel p("geometry", "one");
    if (!p.Up()) return;
    const std::string language = Language();
    for (int page = 0; page < 3; ++page) {
        const std::string name = std::string(kPageNames[page]) + " page (" + language + ")";
        Check(p.ShowPage(page), "the " + name + " shows");
        RECT area;
        if (!DisplayArea(p, area)) {
            Check(false, name + ": the tab control's display area");
            continue;
        }
        RECT pageRect;
        GetWindowRect(p.Page(page), &pageRect);
        Check(EqualRect(&pageRect, &area) != FALSE,
              name + " fills the display area " + RectText(area) + " (page " + RectText(pageRect) + ")");
        int visible = 0;
        std::vector<std::string> outside;
        for (HWND c = GetWindow(p.Page(page), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (!Shown(c)) continue;
            ++visible;
            RECT r;
            GetWindowRect(c, &r);
            const long over[] = {area.left - r.left, area.top - r.top, r.right - area.right, r.bottom - area.bottom};
            const char* sides[] = {"left", "top", "right", "bottom"};
            std::string sideText;
            for (int s = 0; s < 4; ++s)
                if (over[s] > 0) sideText += std::string(sideText.empty() ? "" : ", ") + std::to_string(over[s]) + " px " + sides[s];
            if (!sideText.empty())
                outside.push_back("control " + std::to_string(GetDlgCtrlID(c)) + " " + RectText(r) + ": " + sideText);
        }
        Check(visible > 0 && outside.empty(), name + ": " + std::to_string(visible) +
                                                  " visible controls inside the display area " + RectText(area) +
                                                  Join(outside));
    }
}

// --- text fit -----------------------------------------------------------------------------

// The texts a control shows at one time or another, beyond what it shows now: those the pages
// set as the drive or the bus-power check goes.
struct ChangingText {
    int page;  // 0 to 2, or -1 for the main window
    int id;
    std::vector<std::wstring> texts;
};

std::vector<ChangingText> ChangingTexts() {
    std::vector<std::wstring> grades, results = {Countdown(24)};
    for (UINT id = IDS_GRADE_PERFECT; id <= IDS_GRADE_FATAL; ++id) grades.push_back(Text(id));
    for (UINT id : {IDS_POWER_ENOUGH, IDS_POWER_SLIGHTLY_NOT_ENOUGH, IDS_POWER_NOT_ENOUGH}) results.push_back(Text(id));
    return {
        {-1, IDC_NO_DRIVE_TEXT, {Text(IDS_NO_DRIVE)}},
        {1, IDC_HEADING, {Text(IDS_ERROR_INDICATOR), Text(IDS_NO_REAL_TIME)}},
        {1, IDC_SECTOR_CAPTION, {Text(IDS_SECTOR_CAPTION)}},
        {1, IDC_TIME_CAPTION, {Text(IDS_TIME_CAPTION)}},
        {1, IDC_GRADE_TEXT, grades},
        {2, IDC_RESULT_TEXT, results},
    };
}

// A dialog template of the program's resources (DLGTEMPLATEEX, in the language the program
// itself picks): its font and its controls' sizes in dialog units.
struct DialogTemplate {
    bool read = false;
    WORD pointSize = 0, weight = 0;
    BYTE italic = 0;
    std::wstring face;
    struct Item {
        DWORD id;
        short cx, cy;
    };
    std::vector<Item> items;
};

DialogTemplate ReadTemplate(UINT id) {
    DialogTemplate t;
    HRSRC found = g_resources ? FindResourceW(g_resources, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5)) : nullptr;
    HGLOBAL loaded = found ? LoadResource(g_resources, found) : nullptr;
    const BYTE* at = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    if (!at) return t;
    const BYTE* end = at + SizeofResource(g_resources, found);
    const BYTE* start = at;
    auto word = [&] { WORD w = 0; if (at + 2 <= end) std::memcpy(&w, at, 2); at += 2; return w; };
    auto dword = [&] { DWORD d = 0; if (at + 4 <= end) std::memcpy(&d, at, 4); at += 4; return d; };
    auto text = [&] {
        std::wstring s;
        for (WORD c; at + 2 <= end && (c = word()) != 0;) s += static_cast<wchar_t>(c);
        return s;
    };
    auto nameOrOrdinal = [&] {
        WORD first = at + 2 <= end ? *reinterpret_cast<const WORD*>(at) : 0;
        if (first == 0) at += 2;
        else if (first == 0xFFFF) at += 4;
        else text();
    };
    if (word() != 1 || word() != 0xFFFF) return t;  // a DLGTEMPLATEEX
    dword();                                          // help id
    dword();                                          // extended style
    const DWORD style = dword();
    const WORD count = word();
    at += 8;  // x, y, cx, cy
    nameOrOrdinal();  // menu
    nameOrOrdinal();  // class
    text();           // caption
    if (!(style & DS_SETFONT)) return t;
    t.pointSize = word();
    t.weight = word();
    t.italic = *at++;
    at++;  // character set
    t.face = text();
    for (WORD i = 0; i < count && at < end; ++i) {
        at = start + ((at - start + 3) & ~3);
        dword();  // help id
        dword();  // extended style
        dword();  // style
        at += 4;  // x, y
        const short cx = static_cast<short>(word()), cy = static_cast<short>(word());
        const DWORD itemId = dword();
        nameOrOrdinal();  // class
        nameOrOrdinal();  // text
        at += word();     // creation data
        t.items.push_back({itemId, cx, cy});
    }
    t.read = at <= end;
    return t;
}

// The font the dialog manager makes for a template's FONT statement.
HFONT TemplateFont(const DialogTemplate& t, HDC dc) {
    return CreateFontW(-MulDiv(t.pointSize, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, t.weight, t.italic, FALSE,
                       FALSE, DEFAULT_CHARSET, 0, 0, PROOF_QUALITY, FF_DONTCARE, t.face.c_str());
}

// The dialog base units of the font selected into `dc`, as the dialog manager computes them:
// the average width of the 52 letters, rounded, and the character height.
SIZE BaseUnits(HDC dc) {
    static const wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent = {};
    GetTextExtentPoint32W(dc, letters, 52, &extent);
    TEXTMETRICW tm = {};
    GetTextMetricsW(dc, &tm);
    return {(extent.cx / 26 + 1) / 2, tm.tmHeight};
}

// The family of the font selected into `dc`, as the font mapper chose it (the face name asked
// for may be a substitute's).
std::string FamilyOf(HDC dc) {
    const UINT size = GetOutlineTextMetricsW(dc, 0, nullptr);
    if (size == 0) {
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(dc, LF_FACESIZE, face);
        return Utf8(face);
    }
    std::vector<BYTE> buffer(size);
    auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
    if (GetOutlineTextMetricsW(dc, size, metrics) == 0) return "?";
    return Utf8(reinterpret_cast<const wchar_t*>(buffer.data() + reinterpret_cast<std::uintptr_t>(metrics->otmpFamilyName)));
}

// Texts that fit no font's layout because the template gives them too little room: they are
// reported as known and do not fail the check, and the template stays as it is. The English
// time caption has 105 dialog units, about 26 average letter widths; its 39 characters take 29
// to 34 of them in every proportional font Debian ships that we measured (Ume, UmePlus, VL,
// Takao, IPA and IPAex Gothic, Liberation Sans and Sans Narrow, DejaVu Sans, Wine's Tahoma).
struct TooNarrow {
    const char* language;
    int page;
    int id;
};
constexpr TooNarrow kTooNarrow[] = {{"English", 1, IDC_TIME_CAPTION}};

bool KnownTooNarrow(const std::string& language, int page, int id) {
    for (const TooNarrow& t : kTooNarrow)
        if (language == t.language && page == t.page && id == t.id) return true;
    return false;
}

// The room a control gives its text, as the button and static controls lay it out at 96 dpi
// and above: a push button keeps 2 pixels clear on each side inside its frame (one more for
// the default button's), a check box or radio button puts the text after its 13-pixel mark and
// a gap of half a digit's width, a group box keeps 7 pixels clear at each end of its caption.
// Statics wrap their text at word boundaries within their whole client rectangle; a button's
// text stays on one line.
struct TextRoom {
    bool measured = false;  // false: a control whose text is not laid out as a label
    LONG width = 0, height = 0;
    bool wraps = false;
    bool noPrefix = false;  // '&' is shown as it is, not as the underline of the next letter
};

TextRoom RoomOf(HWND control, HDC dc) {
    TextRoom room;
    char cls[32] = {};
    GetClassNameA(control, cls, sizeof cls);
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    RECT client;
    GetClientRect(control, &client);
    room.width = client.right;
    room.height = client.bottom;
    if (lstrcmpiA(cls, "Static") == 0) {
        const LONG type = style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP) return room;
        room.wraps = type != SS_LEFTNOWORDWRAP;
        room.noPrefix = (style & SS_NOPREFIX) != 0;
    } else if (lstrcmpiA(cls, "Button") == 0) {
        const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
        switch (style & BS_TYPEMASK) {
            case BS_PUSHBUTTON: room.width -= 4; break;
            case BS_DEFPUSHBUTTON: room.width -= 6; break;
            case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON:
            case BS_3STATE: case BS_AUTO3STATE: {
                INT digit = 0;
                GetCharWidth32W(dc, L'0', L'0', &digit);
                room.width -= 12 * dpi / 96 + 1 + digit / 2;
                break;
            }
            case BS_GROUPBOX: room.width -= 14; break;
            default: return room;
        }
    } else {
        return room;
    }
    room.measured = true;
    return room;
}

// Each text of every static, button, check box and radio button of the main window and the
// three pages, measured with the control's own font, fits the room the control gives it: on
// one line for a button, within the client rectangle (wrapped at words) for a static. A text
// that does not is reported with its control, its size and the room. The font is made here
// from the window's template, as the dialog manager makes it (a font handle is no use outside
// the program's process), in the same prefix; that it is the program's shows in the controls'
// sizes, which are the template's in that font's dialog units.
void TextFit() {
    Panel p("text-fit", "one");
    if (!p.Up()) return;
    const std::string language = Language();
    const std::vector<ChangingText> changing = ChangingTexts();
    const UINT templates[] = {IDD_DISCPANEL, IDD_SETTING, IDD_STATUS, IDD_UTILITY};
    HDC dc = GetDC(nullptr);
    for (int page = -1; page < 3; ++page) {
        HWND parent = page < 0 ? p.Main() : p.Page(page);
        const std::string name = (page < 0 ? std::string("main window") : std::string(kPageNames[page]) + " page") +
                                 " (" + language + ")";
        const DialogTemplate t = ReadTemplate(templates[page + 1]);
        if (!t.read) {
            Check(false, name + ": its dialog template could be read");
            continue;
        }
        HFONT font = TemplateFont(t, dc);
        HGDIOBJ old = SelectObject(dc, font);
        const SIZE units = BaseUnits(dc);
        const std::string fontName = "\"" + Utf8(t.face) + "\" " + std::to_string(t.pointSize) + " pt, drawn in " +
                                     FamilyOf(dc) + " (" + std::to_string(units.cx) + "x" + std::to_string(units.cy) +
                                     " px per character)";
        int measured = 0;
        std::vector<std::string> problems, known, sizes;
        for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            const int id = GetDlgCtrlID(c);
            RECT r;
            GetWindowRect(c, &r);
            for (const DialogTemplate::Item& item : t.items) {
                if (static_cast<int>(item.id) != id || id == -1 || id == IDC_TABS) continue;
                const LONG w = MulDiv(item.cx, units.cx, 4), h = MulDiv(item.cy, units.cy, 8);
                // (A drop-down list's height is that of its closed box, not the template's.)
                if (w != r.right - r.left || (id != IDC_DRIVE_BOX && h != r.bottom - r.top))
                    sizes.push_back("control " + std::to_string(id) + " is " + std::to_string(r.right - r.left) + "x" +
                                    std::to_string(r.bottom - r.top) + " px, in this font " + std::to_string(w) + "x" +
                                    std::to_string(h));
            }
            std::vector<std::wstring> texts;
            if (!TextOf(c).empty()) texts.push_back(TextOf(c));
            for (const ChangingText& ct : changing)
                if (ct.page == page && ct.id == id)
                    for (const std::wstring& text : ct.texts)
                        if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
            const TextRoom room = RoomOf(c, dc);
            if (texts.empty() || !room.measured) continue;
            TEXTMETRICW tm = {};
            GetTextMetricsW(dc, &tm);
            const UINT flags = DT_CALCRECT | DT_EXPANDTABS | (room.noPrefix ? DT_NOPREFIX : 0);
            for (const std::wstring& text : texts) {
                ++measured;
                RECT line = {0, 0, 0, 0}, wrapped = {0, 0, room.width, 0};
                DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &line, flags | DT_SINGLELINE);
                DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &wrapped, flags | DT_WORDBREAK);
                const bool fits = room.wraps ? wrapped.right <= room.width && wrapped.bottom <= room.height
                                             : line.right <= room.width && tm.tmHeight <= room.height;
                if (fits) continue;
                const LONG lines = room.wraps ? wrapped.bottom / std::max<LONG>(tm.tmHeight, 1) : 1;
                (KnownTooNarrow(language, page, id) ? known : problems).push_back("control " + std::to_string(id) + " " + Quote(text) + ": " +
                                   std::to_string(line.right) + " px wide on one line" +
                                   (room.wraps ? ", " + std::to_string(lines) + " line(s) of " +
                                                     std::to_string(tm.tmHeight) + " px wrapped"
                                               : ", " + std::to_string(tm.tmHeight) + " px high") +
                                   "; the control has " + std::to_string(room.width) + "x" +
                                   std::to_string(room.height) + " px for it");
            }
        }
        SelectObject(dc, old);
        DeleteObject(font);
        Check(sizes.empty(), name + ": the font made here (" + fontName + ") is the program's: its controls have the "
                                    "template's sizes in it" + Join(sizes));
        Check(measured > 0 && problems.empty(), name + ": " + std::to_string(measured) + " texts fit their controls in " +
                                                    fontName + Join(problems));
        for (const std::string& k : known) std::printf("note %s (known: its template is too narrow)\n", k.c_str());
    }
    ReleaseDC(nullptr, dc);
}

// --- the drive box ------------------------------------------------------------------------

std::wstring ComboText(HWND box, int index) {
    const LRESULT length = SendBounded(box, CB_GETLBTEXTLEN, index);
    if (length < 0 || length > 1024) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendBounded(box, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(wcslen(text.c_str()));
    return text;
}

void List() {
    Panel p("list", "one");
    if (!p.Up()) return;
    const LRESULT count = SendBounded(p.DriveBox(), CB_GETCOUNT);
    Check(count >= 1, "the drive box lists " + std::to_string(count) + " drive(s)");
    if (count < 1) return;
    const std::wstring label = ComboText(p.DriveBox(), 0);
    // "E : " and the drive's vendor, model and revision from its INQUIRY answer.
    const bool letter = label.size() > 4 && label[0] >= L'D' && label[0] <= L'Z' && label.compare(1, 3, L" : ") == 0;
    Check(letter && label.find(L"VRX-K210") != std::wstring::npos,
          "its first entry is a drive letter with the drive's label: " + Quote(label));
    Check(SendBounded(p.DriveBox(), CB_GETCURSEL) == 0, "the first drive is selected");
    Check(TextOf(GetDlgItem(p.Main(), IDC_NO_DRIVE_TEXT)).empty(), "no \"not connected\" text");
    Check(SendBounded(p.Tabs(), TCM_GETITEMCOUNT) == 3 && Shown(p.Page(0)) && !Shown(p.Page(1)) && !Shown(p.Page(2)),
          "three tabs, the Setting page showing");
    if (!g_trace.empty()) {
        const std::vector<std::string> sent = SentSince(0);
        Check(CountStarting(sent, std::string(1, static_cast<char>(label[0])) + ": 3C 02 F1") >= 1,
              "the drive's bridge identity was read");
    }
}

// --- Setting ------------------------------------------------------------------------------

const int kQuietRadios[] = {IDC_PERSISTENT_QUIET, IDC_QUIET, IDC_PERFORMANCE};

int TickedQuietRadio(HWND page) {
    for (int id : kQuietRadios)
        if (Checked(page, id)) return id;
    return 0;
}

// Clicks a quiet-mode radio and checks that the page shows it ticked, alone, afterwards.
bool ChooseQuietMode(Panel& p, int id, const char* name) {
    HWND page = p.Page(0);
    const bool clicked = p.Click(page, id);
    const bool shown = clicked && Checked(page, IDC_QUIET_ON) && TickedQuietRadio(page) == id &&
                       Checked(page, IDC_PERSISTENT_QUIET) + Checked(page, IDC_QUIET) + Checked(page, IDC_PERFORMANCE) == 1;
    Check(shown, std::string("a click on ") + name + " shows it ticked, alone, as read back from the drive");
    return shown;
}

std::string DriveOf(const Panel& p) {
    const std::wstring label = ComboText(p.DriveBox(), 0);
    return label.empty() ? "?" : std::string(1, static_cast<char>(label[0]));
}

void Setting() {
    Panel p("setting", "one");
    if (!p.Up()) return;
    HWND page = p.Page(0);
    const std::string e = DriveOf(p) + ": ";
    const bool quietOffBefore = !Checked(page, IDC_QUIET_ON);
    if (quietOffBefore) {
        p.Click(page, IDC_QUIET_ON);
        Check(Checked(page, IDC_QUIET_ON) && Checked(page, IDC_QUIET),
              "ticking the quiet feature while it is off applies Quiet Mode");
    }
    const int before = TickedQuietRadio(page);
    const bool saveBefore = Checked(page, IDC_SAVE);
    const bool exactRipOff = !Checked(page, IDC_EXACTRIP_ON);
    const int target = before == IDC_PERFORMANCE ? IDC_QUIET : IDC_PERFORMANCE;
    const size_t mark = TraceMark();
    ChooseQuietMode(p, target, target == IDC_PERFORMANCE ? "Performance Mode" : "Quiet Mode");
    if (target == IDC_PERFORMANCE && exactRipOff && !saveBefore) {
        const std::string state = e + "3C 01 F4 00 00 00 00 01 00 00 00 00";
        const std::string setting = e + "3B 01 FA 00 00 00 00 01 00 00 00 00";
        CheckSent(mark,
                  {e + "BB 00 00 00 FE 00 00 00 00 00 80 00", e + "BB 00 00 00 FE 00 00 00 00 00 81 00", setting,
                   setting, setting, state, state, state, state},
                  "the whole page (quiet mode twice, three settings pages), then four state reads");
    }
    Check(Enabled(page, IDC_PERSISTENT_QUIET) && Enabled(page, IDC_QUIET) && Enabled(page, IDC_PERFORMANCE),
          "the quiet-mode radios are enabled");
    // The drive as it was.
    if (before) ChooseQuietMode(p, before, "the mode shown at the start");
    if (quietOffBefore) {
        // Unticking asks first only while real-time ExactRip is ticked.
        const bool asks = Checked(page, IDC_REAL_TIME);
        if (asks) Confirmation(p, p.ClickForBox(page, IDC_QUIET_ON), IDS_CONFIRM_REAL_TIME_OFF, IDOK);
        else p.Click(page, IDC_QUIET_ON);
        Check(p.Settle() && !Checked(page, IDC_QUIET_ON), "the quiet feature is off again, as at the start");
    }
    Check(Checked(page, IDC_SAVE) == saveBefore, "the save box is left as it was");
}

// A measurement on a real drive that never answers the quiet-drive command a Setting click
// sends (the rig's drive holds it): how long the window stays without answering, and what the
// page shows afterwards. The program's time-out of every command is 360 s.
void UnansweredSetting() {
    Panel p("unanswered-setting", "one");
    if (!p.Up()) return;
    HWND page = p.Page(0);
    const int target = TickedQuietRadio(page) == IDC_PERFORMANCE ? IDC_QUIET : IDC_PERFORMANCE;
    const DWORD clicked = GetTickCount();
    PostMessageW(GetDlgItem(page, target), BM_CLICK, 0, 0);
    Sleep(2000);
    bool answers = false;
    DWORD silentFrom = 0;
    while (!answers && GetTickCount() - clicked < 600000) {
        bool done = false;
        SendBounded(p.Main(), WM_NULL, 0, 0, 1000, &done);
        answers = done;
        if (!answers && !silentFrom) silentFrom = GetTickCount();
    }
    const DWORD took = GetTickCount() - clicked;
    std::printf("   (a Setting click on a drive that never answers: the window %s after %lu ms, silent from %lu ms)\n",
                answers ? "answers again" : "still does not answer", static_cast<unsigned long>(took),
                static_cast<unsigned long>(silentFrom ? silentFrom - clicked : 0));
    Check(answers, "the window answers again once the command's time-out has run out");
    Check(took >= 360000, "not before the program's time-out of 360 s (" + std::to_string(took) + " ms)");
    Check(p.Settle(), "the page settles");
    std::printf("   (then the quiet-mode radios show: %s %s %s, the quiet feature %s)\n",
                Checked(page, IDC_PERSISTENT_QUIET) ? "[persistent]" : "persistent",
                Checked(page, IDC_QUIET) ? "[quiet]" : "quiet", Checked(page, IDC_PERFORMANCE) ? "[performance]" : "performance",
                Checked(page, IDC_QUIET_ON) ? "on" : "off");
}

// --- Status -------------------------------------------------------------------------------

void Status() {
    Panel p("status", "ripping");
    if (!p.Up()) return;
    HWND page = p.Page(1);
    const std::string e = DriveOf(p) + ": ";
    Check(p.ShowPage(1), "the Status page shows");
    const std::wstring heading = TextOf(GetDlgItem(page, IDC_HEADING));
    Check(heading == Text(IDS_ERROR_INDICATOR) || heading == Text(IDS_NO_REAL_TIME), "its heading reads " + Quote(heading));
    if (heading != Text(IDS_ERROR_INDICATOR)) return;  // a drive without real-time ExactRip shows no counters
    HWND count = GetDlgItem(page, IDC_SECTOR_COUNT), time = GetDlgItem(page, IDC_TIME_CODE),
         grade = GetDlgItem(page, IDC_GRADE_TEXT);
    const size_t mark = TraceMark();
    const bool shown = WaitFor([&] { return !TextOf(count).empty() && !TextOf(time).empty() && !TextOf(grade).empty(); }, 60000);
    Check(shown, "within a few seconds its timer shows the counters: sectors " + Quote(TextOf(count)) + ", time " +
                     Quote(TextOf(time)) + ", grade " + Quote(TextOf(grade)));
    bool digits = !TextOf(count).empty();
    for (wchar_t c : TextOf(count)) digits = digits && c >= L'0' && c <= L'9';
    const std::wstring t = TextOf(time);
    Check(digits && t.size() == 8 && t[2] == L':' && t[5] == L':', "the sector count is a number, the time mm:ss:ff");
    bool word = false;
    for (UINT id = IDS_GRADE_PERFECT; id <= IDS_GRADE_FATAL; ++id) word = word || TextOf(grade) == Text(id);
    Check(word, "the grade is one of the grade words");
    if (!g_trace.empty()) {
        // The timer's reads go on while the page shows: two more than at the first look, waited for
        // (a loaded machine delays timer messages), not counted over a fixed time.
        const int first = CountStarting(SentSince(mark), e + "3C 02 F5");
        int reads = first;
        const ULONGLONG waited = GetTickCount64();
        Check(WaitFor([&] { return (reads = CountStarting(SentSince(mark), e + "3C 02 F5")) >= first + 2; }, 60000),
              "the counters are read again and again while the page shows (" + std::to_string(reads) + " reads, two more in " +
                  std::to_string(GetTickCount64() - waited) + " ms)");
        Check(p.ShowPage(0), "back to the Setting page");
        const size_t away = TraceMark();
        // Nothing to wait for here: an absence is watched for as long as two of the timer's periods and a half.
        Sleep(2500);
        Check(CountStarting(SentSince(away), e + "3C 02 F5") == 0, "no counter reads while another page shows");
        Check(p.ShowPage(1), "the Status page again");
    }
    const size_t clear = TraceMark();
    Check(p.Click(page, IDC_CLEAR), "Clear is handled");
    CheckSent(clear, {e + "3B 02 F5 00 00 00 00 00 00 00 00 00"}, "one clear of the counters");
    const bool cleared = WaitFor([&] { return TextOf(count) == L"0" && TextOf(time) == L"00:00:00"; }, 60000);
    Check(cleared, "after Clear the next tick shows 0 sectors at 00:00:00 (" + Quote(TextOf(count)) + ", " +
                       Quote(TextOf(time)) + ")");
}

// The Status page on a drive that never answers its sixth counter read (the rig's drive holds
// it, --hang 3C/F5:6; five ticks give the driver room to read the page first on a busy machine): the window waits out the program's time-out of 360 s, and the page then
// shows the counters the drive last reported, never the zeros of a read that brought nothing
// (Wine hands the request back as carried out with nothing moved). While the window waits, the
// Setting tab is asked for, so that the page's next tick reads nothing before the page is looked
// at; shown again, it reads the drive, which reports its reset first and then its counters.
void StatusHeld() {
    Panel p("status-held", "ripping");
    g_holdExpected = true;
    if (!p.Up()) return;
    HWND page = p.Page(1);
    const std::string e = DriveOf(p) + ": ";
    Check(p.ShowPage(1), "the Status page shows");
    HWND count = GetDlgItem(page, IDC_SECTOR_COUNT), time = GetDlgItem(page, IDC_TIME_CODE),
         grade = GetDlgItem(page, IDC_GRADE_TEXT);
    const auto shown = [&] { return Quote(TextOf(count)) + ", " + Quote(TextOf(time)) + ", " + Quote(TextOf(grade)); };
    WaitFor([&] { return !TextOf(count).empty(); }, 60000);
    const std::string before = shown();
    Check(TextOf(count) != L"" && TextOf(count) != L"0", "a tick shows the drive's counters: " + before);

    const DWORD from = GetTickCount();
    bool silent = false, answers = false;
    // Silent: not a message handled for 10 s, which no tick of a drive that answers comes near,
    // even on a busy machine; the held read keeps the window for the program's 360 s.
    while (!answers && GetTickCount() - from < 600000) {
        bool done = false;
        SendBounded(p.Main(), WM_NULL, 0, 0, 10000, &done);
        if (!done && !silent) {
            silent = true;
            PostMessageW(p.Tabs(), TCM_SETCURFOCUS, 0, 0);  // handled, as a click, once the tick is over
        }
        answers = done && silent;
    }
    const DWORD took = GetTickCount() - from;
    Check(silent, "the window stops answering while the drive holds the counter read");
    Check(answers, "and answers again after " + std::to_string(took) + " ms");
    Check(p.Settle() && !Shown(page), "the Setting tab shows");
    const std::string after = shown();
    Check(after == before, "the Status page still shows what the drive last reported: " + after);

    const size_t mark = TraceMark();
    Check(p.ShowPage(1), "the Status page again");
    const bool read = WaitFor([&] { return CountStarting(SentSince(mark), e + "3C 02 F5") > 0; }, 60000);
    Check(read && p.Settle() && shown() == before, "its next tick reads the counters again and shows them: " + shown());
    if (!g_trace.empty()) {
        bool reset = false, afterHeld = false;
        for (const vrx::TraceRecord& r : TraceRecords()) {
            if (r.entry && r.entry->fault.rfind("held:", 0) == 0) afterHeld = true;
            else if (afterHeld && r.entry) {
                reset = r.entry->status == 2 && r.entry->sense == vrx::SenseCode{6, 0x29, 0x00};
                break;
            }
        }
        Check(reset, "the drive reported its reset (6/29/00) on the first command after the held one");
    }
}

// --- Utility ------------------------------------------------------------------------------

const int kUtilityButtons[] = {IDC_RUN, IDC_FORCE_EJECT, IDC_EJECT, IDC_DEFAULTS};

bool UtilityIdle(const Panel& p) {
    bool all = IsWindowEnabled(p.DriveBox()) != FALSE;
    for (int id : kUtilityButtons) all = all && Enabled(p.Page(2), id);
    return all;
}

bool UtilityBusy(const Panel& p) {
    bool none = IsWindowEnabled(p.DriveBox()) == FALSE;
    for (int id : kUtilityButtons) none = none && !Enabled(p.Page(2), id);
    return none;
}

void Eject() {
    Panel p("eject", "reloading");
    if (!p.Up()) return;
    const std::string e = DriveOf(p) + ": ";
    Check(p.ShowPage(2), "the Utility page shows");
    const size_t mark = TraceMark();
    Check(p.Click(p.Page(2), IDC_EJECT), "EJECT is handled, with no box");
    Check(p.Settle() && UtilityIdle(p), "nothing is asked or shown; the buttons stay usable");
    CheckSent(mark, {e + "1B 01 00 00 02 00 00 00 00 00 00 00"}, "one immediate eject");
}

void ForceEject() {
    Panel p("force-eject", "reloading");
    if (!p.Up()) return;
    const std::string e = DriveOf(p) + ": ";
    Check(p.ShowPage(2), "the Utility page shows");
    size_t mark = TraceMark();
    Box box = p.ClickForBox(p.Page(2), IDC_FORCE_EJECT);
    Check(box.caption == L"discpanel", "the box's caption is the program's name (" + Quote(box.caption) + ")");
    Confirmation(p, box, IDS_CONFIRM_FORCE_EJECT, IDCANCEL);
    Check(p.Settle(), "Cancel closes it");
    CheckSent(mark, {}, "nothing after Cancel");
    mark = TraceMark();
    box = p.ClickForBox(p.Page(2), IDC_FORCE_EJECT);
    Confirmation(p, box, IDS_CONFIRM_FORCE_EJECT, IDOK);
    Check(p.Settle() && UtilityIdle(p), "OK ejects; no message follows and the buttons stay usable");
    CheckSent(mark, {e + "3B 02 E6 02 00 00 00 00 00 00 00 00"}, "one forced eject after OK");
}

void Defaults() {
    Panel p("defaults", "one");
    if (!p.Up()) return;
    const std::string e = DriveOf(p) + ": ";
    HWND setting = p.Page(0);
    // Away from the factory state first, so that the restore shows.
    if (!Checked(setting, IDC_QUIET_ON)) p.Click(setting, IDC_QUIET_ON);
    ChooseQuietMode(p, IDC_PERFORMANCE, "Performance Mode");
    if (!Checked(setting, IDC_EXACTRIP_ON)) p.Click(setting, IDC_EXACTRIP_ON);
    Check(Checked(setting, IDC_EXACTRIP_ON), "ExactRip ticked, as read back from the drive");

    Check(p.ShowPage(2), "the Utility page shows");
    size_t mark = TraceMark();
    Confirmation(p, p.ClickForBox(p.Page(2), IDC_DEFAULTS), IDS_CONFIRM_DEFAULTS, IDCANCEL);
    Check(p.Settle(), "Cancel closes it");
    CheckSent(mark, {}, "nothing after Cancel");
    mark = TraceMark();
    Confirmation(p, p.ClickForBox(p.Page(2), IDC_DEFAULTS), IDS_CONFIRM_DEFAULTS, IDOK);
    Check(p.Settle() && UtilityIdle(p), "OK restores; no message follows");
    const std::string page = e + "3B 01 FA 00 00 00 00 01 00 00 00 00";
    CheckSent(mark, {e + "BB 00 00 00 FE 00 00 00 00 00 C2 00", page, page, page},
              "the factory settings, saved: Quiet Mode, then three settings pages");

    Check(p.ShowPage(0), "the Setting page shows again");
    Check(Checked(setting, IDC_QUIET_ON) && TickedQuietRadio(setting) == IDC_QUIET && !Checked(setting, IDC_EXACTRIP_ON) &&
              !Checked(setting, IDC_EJECT_AT_POWER_ON),
          "it shows the factory state read from the drive: Quiet Mode, ExactRip off, no eject at power-on");
}

// The whole bus-power check: the prompt, the countdown from 24 to 0 with everything held, and
// the verdict.
void PowerCheck() {
    Panel p("power-check", "reloading");
    if (!p.Up()) return;
    HWND page = p.Page(2), result = GetDlgItem(page, IDC_RESULT_TEXT);
    Check(p.ShowPage(2), "the Utility page shows");
    const size_t mark = TraceMark();
    const Box prompt = p.ClickForBox(page, IDC_RUN);
    const bool right = prompt.window && prompt.text == Text(IDS_INSERT_DISC) && prompt.hasOk && !prompt.hasCancel;
    Check(right, "Run asks " + Quote(Text(IDS_INSERT_DISC)) + " with only OK" + (right ? "" : " (shown: " + Quote(prompt.text) + ")"));
    Check(UtilityBusy(p), "meanwhile the four buttons and the drive box are disabled");
    if (!prompt.window) return;
    p.Answer(prompt, IDOK);

    // Watch the countdown until the verdict comes.
    const std::wstring verdicts[] = {Text(IDS_POWER_ENOUGH), Text(IDS_POWER_SLIGHTLY_NOT_ENOUGH), Text(IDS_POWER_NOT_ENOUGH)};
    std::vector<int> seen;
    std::wstring verdict;
    bool busyThroughout = true, tabHeld = false, triedTab = false, noDisc = false;
    const ULONGLONG end = GetTickCount64() + kPowerCheckMs;
    while (GetTickCount64() < end) {
        for (const Box& box : p.Boxes()) {
            Check(false, "no box expected during the check, but one shows " + Quote(box.text));
            noDisc = noDisc || box.text == Text(IDS_NO_DISC);
            p.Answer(box, IDOK);
        }
        if (noDisc) break;
        const std::wstring text = TextOf(result);
        bool isVerdict = false;
        for (const std::wstring& v : verdicts) isVerdict = isVerdict || (!v.empty() && text == v);
        if (isVerdict) {
            verdict = text;
            break;
        }
        for (int left = 24; left >= 0; --left)
            if (text == Countdown(left) && (seen.empty() || seen.back() != left)) seen.push_back(left);
        if (!seen.empty()) {
            busyThroughout = busyThroughout && UtilityBusy(p);
            if (!triedTab && seen.back() <= 20) {
                // Choosing another tab moves the header, but the page stays.
                triedTab = true;
                tabHeld = p.ChooseTab(0) && Shown(page) && !Shown(p.Page(0));
                p.ChooseTab(2);
            }
        }
        Sleep(100);
    }
    bool descending = !seen.empty();
    for (size_t i = 1; i < seen.size(); ++i) descending = descending && seen[i] < seen[i - 1];
    std::string numbers;
    for (int n : seen) numbers += (numbers.empty() ? "" : " ") + std::to_string(n);
    Check(descending && seen.front() >= 23 && seen.back() <= 1 && seen.size() >= 20,
          "the countdown " + Quote(Countdown(24)) + " runs down to 0, once a second (seen: " + numbers + ")");
    Check(busyThroughout, "the buttons and the drive box stay disabled during the countdown");
    Check(tabHeld, "choosing another tab during the countdown keeps the Utility page");
    Check(!verdict.empty(), "the check ends with a verdict: " + Quote(verdict.empty() ? TextOf(result) : verdict));
    if (!g_trace.empty()) Check(verdict == Text(IDS_POWER_ENOUGH), "on this simulated drive: enough power");
    Check(WaitFor([&] { return UtilityIdle(p); }), "then the buttons and the drive box are usable again");
    Check(SendBounded(p.DriveBox(), CB_GETCOUNT) >= 1 || verdict == Text(IDS_POWER_NOT_ENOUGH),
          "the drive is still listed");

    if (!g_trace.empty()) {
        const std::string e = DriveOf(p) + ": ";
        std::vector<std::string> notable;
        for (const std::string& line : SentSince(mark)) {
            for (const char* what : {"media-change notification", "1B 00 00 00 02", "1B 00 00 00 00", "3B 02 E6 01",
                                     "12 00 00 00 FE", "3C 02 E6 01"})
                if (line.compare(0, e.size() + std::strlen(what), e + what) == 0) notable.push_back(line);
        }
        std::vector<std::string> expected = {
            e + "media-change notification off",    e + "1B 00 00 00 02 00 00 00 00 00 00 00",
            e + "1B 00 00 00 00 00 00 00 00 00 00 00", e + "3B 02 E6 01 00 00 00 00 00 00 00 00",
            e + "12 00 00 00 FE 00 00 00 00 00 00 00", e + "3C 02 E6 01 00 00 00 00 08 00 00 00"};
        // The notification is a request to the system, not a command: a drive never sees it.
        if (!g_driveLog.empty()) expected.erase(expected.begin());
        // (Closing the handle that suspended the notification resumes it; that leaves no line.)
        Check(notable == expected,
              "notification off, the disc ejected, stopped, the power test started once, the drive asked who it is, "
              "the result read" + (notable == expected ? "" : ", got:" + Join(notable)));
    }
}

// Not a check: shows each page in turn for the screenshots of scripts/screens-wine, which
// waits for each "showing PAGE x y width height" line (the main window's rectangle), then
// takes the screen. A page stays up for `kTourMs`.
constexpr DWORD kTourMs = 4000;

void Tour() {
    Panel p("tour", "ripping");
    if (!p.Up()) return;
    SetForegroundWindow(p.Main());
    for (int page = 0; page < 3; ++page) {
        Check(p.ShowPage(page), std::string("the ") + kPageNames[page] + " page shows");
        if (page == 1) WaitFor([&] { return !TextOf(GetDlgItem(p.Page(1), IDC_SECTOR_COUNT)).empty(); }, 5000);
        RECT r;
        GetWindowRect(p.Main(), &r);
        std::printf("showing %s %ld %ld %ld %ld\n", kPageNames[page], r.left, r.top, r.right - r.left, r.bottom - r.top);
        std::fflush(stdout);
        Sleep(kTourMs);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int at = 1;
    if (at < argc && std::wcscmp(argv[at], L"--attach") == 0) {
        g_attach = true;
        ++at;
    }
    if (at + 1 < argc && std::wcscmp(argv[at], L"--sim-trace") == 0) {
        g_traceDir = argv[at + 1];
        at += 2;
    } else if (at + 1 < argc && std::wcscmp(argv[at], L"--drive-log") == 0) {
        g_driveLog = argv[at + 1];
        at += 2;
    }
    if (argc - at < 2) {
        std::fprintf(stderr, "usage: panel_driver [--attach] [--sim-trace FOLDER | --drive-log FILE] PROGRAM CASE...\n"
                             "cases: geometry text-fit list setting status eject force-eject power-check defaults\n");
        return 2;
    }
    g_program = argv[at++];
    g_keepScenario = GetEnvironmentVariableW(L"DISCPANEL_SIM", nullptr, 0) != 0;
    g_resources = LoadLibraryExW(g_program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!g_resources) {
        std::fprintf(stderr, "cannot read %s\n", Narrow(g_program).c_str());
        return 2;
    }
    const struct {
        const wchar_t* name;
        void (*run)();
    } cases[] = {
        {L"geometry", Geometry}, {L"text-fit", TextFit}, {L"list", List},   {L"setting", Setting},       {L"status", Status},
        {L"eject", Eject},       {L"force-eject", ForceEject}, {L"power-check", PowerCheck}, {L"defaults", Defaults},
        {L"tour", Tour},         {L"unanswered-setting", UnansweredSetting}, {L"status-held", StatusHeld},
    };
    for (int i = at; i < argc; ++i) {
        bool known = false;
        for (const auto& c : cases) known = known || std::wcscmp(argv[i], c.name) == 0;
        if (!known) {
            std::fprintf(stderr, "unknown case %s\n", Narrow(argv[i]).c_str());
            return 2;
        }
    }
    for (int i = at; i < argc; ++i) {
        for (const auto& c : cases) {
            if (std::wcscmp(argv[i], c.name) != 0) continue;
            std::printf("-- %s\n", Narrow(c.name).c_str());
            std::fflush(stdout);
            c.run();
        }
    }
    std::printf("%s: %d check(s) failed\n", driving::g_failures ? "FAIL" : "ok", driving::g_failures);
    return driving::g_failures == 0 ? 0 : 1;
}
