// Works discpanel-sim.exe and discpop-sim.exe from outside through every page and action, as
// a user would, for the check that neither program stores anything (run beside it). Message
// boxes and the About box are answered with OK by a thread of their own while the driver
// waits for each action to finish.
//
// Usage: stores_nothing_walk discpanel|discpop FOLDER_OF_THE_PROGRAMS
#include <windows.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "resources/resource.h"
#include "tests/gui/driving.h"
#include "trayeject/discpop.h"
#include "trayeject/resource.h"

namespace {

using driving::Check;
using driving::WaitFor;

// One program started with an environment variable of its own; ended at the latest when the
// object goes.
class Program {
public:
    Program(const std::string& path, const char* variable, const char* value) {
        SetEnvironmentVariableA(variable, value);
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        std::string commandLine = "\"" + path + "\"";
        started_ = CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                                  &info_) != FALSE;
        Check(started_, "start " + path);
    }
    ~Program() {
        if (!started_) return;
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 99);
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    DWORD Pid() const { return info_.dwProcessId; }
    long WaitForExit() const {
        DWORD code = 0;
        if (!started_ || WaitForSingleObject(info_.hProcess, driving::kWaitMs) != WAIT_OBJECT_0) return -1;
        GetExitCodeProcess(info_.hProcess, &code);
        return static_cast<long>(code);
    }

private:
    PROCESS_INFORMATION info_ = {};
    bool started_ = false;
};

// Answers every dialog box the program opens beside its main window with OK.
class Answerer {
public:
    Answerer(DWORD pid, HWND main) : pid_(pid), main_(main), thread_([this] { Run(); }) {}
    ~Answerer() {
        stop_ = true;
        thread_.join();
    }
    int Answered() const { return answered_; }

private:
    void Run() {
        std::set<HWND> done;
        while (!stop_) {
            for (HWND box : driving::WindowsOfClass("#32770", pid_, true)) {
                if (box == main_ || done.count(box)) continue;
                done.insert(box);
                char caption[128] = {};
                GetWindowTextA(box, caption, sizeof caption);
                std::printf("     (box \"%s\" answered with OK)\n", caption);
                PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
                ++answered_;
            }
            Sleep(driving::kPollMs);
        }
    }
    DWORD pid_;
    HWND main_;
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

// Sends a message and waits until the program has handled it (message boxes included).
void Act(HWND window, UINT message, WPARAM w, LPARAM l, const std::string& what) {
    DWORD_PTR result;
    Check(SendMessageTimeoutA(window, message, w, l, SMTO_NORMAL, 60000, &result) != 0, what);
}

std::wstring TextOf(HWND control) {
    wchar_t text[256] = {};
    DWORD_PTR ignored;
    SendMessageTimeoutW(control, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &ignored);
    return text;
}

// The page (a child dialog of the main window) that holds the control.
HWND PageWith(HWND main, int controlId) {
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, controlId)) return child;
    return nullptr;
}

void Discpanel(const std::string& folder) {
    Program program(folder + "\\discpanel-sim.exe", "DISCPANEL_SIM", "reloading");
    HWND main = nullptr;
    Check(WaitFor([&] {
              for (HWND w : driving::WindowsOfClass("#32770", program.Pid(), true))
                  if (GetDlgItem(w, IDC_TABS)) main = w;
              return main != nullptr;
          }),
          "discpanel's main window appears");
    if (!main) return;
    HWND setting = PageWith(main, IDC_QUIET_ON), status = PageWith(main, IDC_HEADING), utility = PageWith(main, IDC_RUN);
    Check(setting && status && utility, "its three pages are there");
    if (!setting || !status || !utility) return;
    HWND tabs = GetDlgItem(main, IDC_TABS), box = GetDlgItem(main, IDC_DRIVE_BOX);
    Answerer answerer(program.Pid(), main);

    // Setting: every box and button, some twice (confirmations come and are accepted).
    for (int id : {IDC_QUIET_ON, IDC_QUIET_ON, IDC_PERFORMANCE, IDC_QUIET, IDC_PERSISTENT_QUIET, IDC_EXACTRIP_ON,
                   IDC_MASTER, IDC_PERFECT, IDC_REAL_TIME, IDC_QUIET_ON, IDC_SAVE, IDC_EJECT_AT_POWER_ON,
                   IDC_EJECT_AT_POWER_ON, IDC_REAL_TIME, IDC_SAVE})
        Act(GetDlgItem(setting, id), BM_CLICK, 0, 0, "Setting: click " + std::to_string(id));
    Act(box, CB_SETCURSEL, 1, 0, "the second drive chosen");
    Act(main, WM_COMMAND, MAKEWPARAM(IDC_DRIVE_BOX, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box), "drive change");

    // Status: a few ticks of its timer, then Clear.
    Act(tabs, WM_KEYDOWN, VK_RIGHT, 0, "to the Status tab");
    Check(IsWindowVisible(status) != FALSE, "the Status page shows");
    Check(WaitFor([&] { return !TextOf(GetDlgItem(status, IDC_SECTOR_COUNT)).empty(); }), "its timer shows the counters");
    Act(GetDlgItem(status, IDC_CLEAR), BM_CLICK, 0, 0, "Status: Clear");
    // A tick after Clear reads the counters anew: blanked here, so that the tick shows.
    HWND count = GetDlgItem(status, IDC_SECTOR_COUNT);
    Act(count, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""), "the counter blanked");
    Check(WaitFor([&] { return !TextOf(count).empty(); }), "a tick of its timer after Clear shows the counters");

    // Utility: eject, forced eject and defaults (both confirmed), and the bus-power check.
    Act(tabs, WM_KEYDOWN, VK_RIGHT, 0, "to the Utility tab");
    Check(IsWindowVisible(utility) != FALSE, "the Utility page shows");
    for (int id : {IDC_EJECT, IDC_FORCE_EJECT, IDC_DEFAULTS, IDC_RUN})
        Act(GetDlgItem(utility, id), BM_CLICK, 0, 0, "Utility: click " + std::to_string(id));
    HWND result = GetDlgItem(utility, IDC_RESULT_TEXT);
    std::wstring enough(64, L'\0');
    if (HMODULE resources = LoadLibraryExA((folder + "\\discpanel-sim.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
        enough.resize(LoadStringW(resources, IDS_POWER_ENOUGH, enough.data(), 64));
        FreeLibrary(resources);
    }
    Check(WaitFor([&] { return TextOf(result) == enough; }, 120000), "the power check ends with its verdict");

    // Back to Setting; About and Help from the system menu.
    Act(tabs, WM_KEYDOWN, VK_LEFT, 0, "to the Status tab");
    Act(tabs, WM_KEYDOWN, VK_LEFT, 0, "to the Setting tab");
    Act(main, WM_SYSCOMMAND, IDM_ABOUTBOX, 0, "About, closed again");
    Act(main, WM_SYSCOMMAND, IDM_HELP, 0, "Help");
    // Help opens the English help file beside the program in the system's help viewer (the
    // walk runs in English), which is closed again.
    std::vector<HWND> viewers;
    Check(WaitFor([&] { return !(viewers = driving::WindowsOfClass("HH Parent", 0, true)).empty(); }, 60000),
          "Help opens the help viewer");
    if (!viewers.empty()) {
        char title[128] = {};
        GetWindowTextA(viewers[0], title, sizeof title);
        Check(std::strcmp(title, "Talvoren VRX-K210 Help") == 0, std::string("it shows the English help file (\"") + title + "\")");
        for (HWND viewer : viewers) PostMessageA(viewer, WM_CLOSE, 0, 0);
        Check(WaitFor([] { return driving::WindowsOfClass("HH Parent", 0, true).empty(); }), "the help viewer closes");
    }
    Check(answerer.Answered() >= 5, "the confirmations, the prompt and the About box came (" +
                                         std::to_string(answerer.Answered()) + ")");
    PostMessageA(main, WM_CLOSE, 0, 0);
    Check(program.WaitForExit() == 0, "closing the window ends discpanel");
}

void Discpop(const std::string& folder) {
    Program program(folder + "\\discpop-sim.exe", "DISCPOP_SIM", "two");
    HWND w = nullptr;
    Check(WaitFor([&] { return (w = FindWindowA(discpop::kName, nullptr)) != nullptr; }), "discpop's window appears");
    if (!w) return;
    Check(WaitFor([&] { return driving::IconShown(w, discpop::kIconId); }), "its icon is in the notification area");
    PostMessageA(w, discpop::kIconMessage, discpop::kIconId, WM_RBUTTONUP);
    std::vector<HWND> menus;
    Check(WaitFor([&] { return !(menus = driving::WindowsOfClass("#32768", program.Pid(), true)).empty(); }),
          "right button up opens the menu");
    if (!menus.empty()) PostMessageA(menus[0], WM_KEYDOWN, VK_ESCAPE, 0);
    Check(WaitFor([&] { return driving::WindowsOfClass("#32768", program.Pid(), true).empty(); }), "Escape closes it");
    Act(w, WM_COMMAND, IDM_EJECT, 0, "Eject");
    Act(w, WM_COMMAND, IDM_EJECT, 0, "Eject again");
    PostMessageA(w, WM_COMMAND, IDM_EXIT, 0);
    Check(program.WaitForExit() == 0, "Exit ends discpop");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "discpanel") != 0 && std::strcmp(argv[1], "discpop") != 0)) {
        std::fprintf(stderr, "usage: stores_nothing_walk discpanel|discpop FOLDER_OF_THE_PROGRAMS\n");
        return 2;
    }
    if (std::strcmp(argv[1], "discpanel") == 0) Discpanel(argv[2]);
    else Discpop(argv[2]);
    return driving::g_failures == 0 ? 0 : 1;
}
