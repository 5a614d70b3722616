// Puts the real discpanel dialogs, on the simulated drive, into the states worth looking at
// and saves each as a bitmap: screens.exe FOLDER. scripts/screens turns them into PNG files.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "command/commands.h"
#include "command/storage.h"
#include "resources/resource.h"
#include "shell/main_dialog.h"
#include "sim/sim.h"

namespace {

std::wstring g_folder;

// Empties this thread's message queue three times with a short sleep after each, so that paints
// and timers which only come up after the first round are handled too.
void Pump() {
    MSG m;
    for (int i = 0; i < 3; ++i) {
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        Sleep(30);
    }
}

// Saves what the screen shows of the rectangle as a 24-bit bitmap file.
void Save(const std::wstring& name, RECT r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A positive height makes the rows run bottom-up, the order a bitmap file uses, so the pixels
    // can be written out unchanged.
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // GDI may batch drawing calls, so the copy has to be completed before the pixel memory is read
    // directly.
    GdiFlush();
    // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored as
    // 16.
    const DWORD rowBytes = (w * 3 + 3) & ~3u, size = rowBytes * h;
    BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(sizeof file + sizeof info.bmiHeader + size), 0, 0,
                          sizeof file + sizeof info.bmiHeader};
    // The folder must already exist; a file that cannot be opened is passed over without a
    // message.
    if (FILE* f = _wfopen((g_folder + L"\\" + name + L".bmp").c_str(), L"wb")) {
        fwrite(&file, sizeof file, 1, f);
        fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, f);
        fwrite(bits, size, 1, f);
        fclose(f);
    }
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

// Pumps first so that the window has painted, since Save copies the screen and not the window's
// own content.
void SaveWindow(const std::wstring& name, HWND window, int extraBelow = 0) {
    Pump();
    RECT r;
    GetWindowRect(window, &r);
    r.bottom += extraBelow;
    Save(name, r);
}

// One simulated computer with the panel open on it. The scenario is loaded and the storage scope
// set before the dialog is created, and the destructor undoes this in reverse order.
struct Session {
    vrx::sim::Computer computer;
    std::optional<vrx::StorageScope> scope;
    std::unique_ptr<CDiscpanelDlg> dlg;

    explicit Session(const char* scenario) {
        vrx::sim::LoadScenario(computer, scenario);
        scope.emplace(computer);
        dlg = std::make_unique<CDiscpanelDlg>();
        dlg->Create(nullptr);
        // Kept on top at a fixed place, because a window covering it would end up in the picture.
        SetWindowPos(dlg->Handle(), HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE);
        Pump();
    }
    ~Session() {
        // The window goes first, while the object that handles its messages still exists.
        DestroyWindow(dlg->Handle());
        dlg.reset();
        scope.reset();
        Pump();
    }
    // Sends a mouse click to the middle of the tab instead of TCM_SETCURSEL, which would change
    // the selection without notifying the dialog.
    void Tab(int index) {
        HWND tabs = GetDlgItem(dlg->Handle(), IDC_TABS);
        RECT r;
        SendMessageW(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(tabs, WM_LBUTTONUP, 0, at);
        Pump();
    }
    HWND Page(int i) const { return dlg->Pages()[i]->Handle(); }
};

// A timer callback has no parameter for context, so PowerCheck leaves the computer here before it
// starts the timer.
vrx::sim::Computer* g_computer = nullptr;

// The user answers the prompt with OK, having put a disc in.
void CALLBACK PressOk(HWND, UINT, UINT_PTR, DWORD) {
    if (vrx::sim::VrxDrive* drive = g_computer ? g_computer->Vrx('E') : nullptr)
        if (!drive->DiscInTray() || drive->TrayOpen()) drive->InsertDisc(g_computer->Now());
    // Message boxes share the class #32770 with ordinary dialogs; FromHandle filters out the
    // program's own.
    for (HWND w = FindWindowW(L"#32770", nullptr); w; w = FindWindowExW(nullptr, w, L"#32770", nullptr))
        if (IsWindowVisible(w) && !ui::Dialog::FromHandle(w)) SendMessageW(w, WM_COMMAND, IDOK, 0);
}

// Runs the bus-power check up to `ticks` countdown ticks.
void PowerCheck(Session& s, int ticks) {
    s.Tab(2);
    g_computer = &s.computer;
    // A prompt opened by the click below holds up SendMessageW until it is answered. Its own
    // message loop still delivers this timer, so PressOk can answer it from inside.
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, PressOk);
    SendMessageW(GetDlgItem(s.Page(2), IDC_RUN), BM_CLICK, 0, 0);
    KillTimer(nullptr, timer);
    for (int i = 0; i < ticks; ++i) {
        // Moves the simulated clock and then sends the tick by hand, so a 26-second check needs no
        // real waiting.
        s.computer.Advance(std::chrono::milliseconds(1000));
        SendMessageW(s.Page(2), WM_TIMER, 0, 0);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    g_folder = argc > 1 ? argv[1] : L".";
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    {
        // Each picture set has its own block, so one session's window is gone before the next one
        // opens.
        Session s("one");
        SaveWindow(L"main-one-drive", s.dlg->Handle());
    }
    {
        Session s("two");
        SendDlgItemMessageW(s.dlg->Handle(), IDC_DRIVE_BOX, CB_SHOWDROPDOWN, TRUE, 0);
        SaveWindow(L"main-two-drives-open", s.dlg->Handle(), 0);
        SendDlgItemMessageW(s.dlg->Handle(), IDC_DRIVE_BOX, CB_SHOWDROPDOWN, FALSE, 0);
    }
    {
        Session s("none");
        SaveWindow(L"main-no-drive", s.dlg->Handle());
    }
    {
        Session s("no-realtime");
        s.Tab(1);
        SaveWindow(L"page-status-no-real-time", s.dlg->Handle());
    }
    struct Grade {
        int grade;
        double rate;
    } grades[] = {{0, 0.0}, {2, 0.0002}, {5, 0.002}, {8, 0.05}};
    for (const Grade& g : grades) {
        Session s("one");
        // The error rate has to be set before the read that it is meant to affect.
        s.computer.Vrx('E')->Config().errorRate = g.rate;
        s.computer.Vrx('E')->ReadAudio(337649);
        s.Tab(1);
        SendMessageW(s.Page(1), WM_TIMER, 0, 0);
        SaveWindow(L"page-status-grade-" + std::to_wstring(g.grade), s.dlg->Handle());
    }
    {
        Session s("one");
        s.Tab(2);
        SaveWindow(L"page-utility", s.dlg->Handle());
        // Stops after 6 ticks to catch the countdown on the way; the verdict pictures below use
        // 26.
        PowerCheck(s, 6);
        SaveWindow(L"page-utility-countdown", s.dlg->Handle());
    }
    const char* verdicts[][2] = {{"one", "enough"}, {"weak-power", "slightly-not-enough"}, {"no-power", "not-enough"}};
    for (const auto& v : verdicts) {
        Session s(v[0]);
        PowerCheck(s, 26);
        const std::string name = std::string("page-utility-verdict-") + v[1];
        SaveWindow(std::wstring(name.begin(), name.end()), s.dlg->Handle());
    }
    {
        Session s("one");
        CAboutDlg about;
        about.Create(s.dlg->Handle());
        SetWindowPos(about.Handle(), HWND_TOP, 60, 120, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        SaveWindow(L"about", about.Handle());
        // Destroyed before the session closes the panel that owns it.
        DestroyWindow(about.Handle());
    }
    return 0;
}
