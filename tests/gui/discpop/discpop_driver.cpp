// Drives discpop-sim.exe from outside, as the shell and the user would: starts it, finds its
// window by class name, posts the icon's callback and menu commands to it, and checks what
// happened through its exit code, the windows on the screen, the notification area and the
// simulated drives' trace.
//
// Usage: discpop_driver CASE DISCPOP_SIM_EXE WORK_FOLDER   (CASE "faults": discpop's rows of the
// fault matrix, tests/fault_matrix.h; CASE "real-eject": the shipped discpop.exe on a real drive;
// "real-eject-unanswered": the same on a real drive that never answers the eject)
// Prints one line per check ("ok ..." or "FAIL ...") and exits with 0 when all passed.
// Every wait is bounded; whatever the case started is ended before the driver returns.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fault_matrix.h"
#include "tests/gui/driving.h"
#include "trayeject/discpop.h"
#include "trayeject/resource.h"

namespace {

using discpop::kIconId;
using discpop::kIconMessage;
using discpop::kName;

using driving::Check;
using driving::CountStarting;
using driving::Join;
using driving::kWaitMs;
using driving::ProcessOf;
using driving::WaitFor;
using driving::WindowsOfClass;

std::string g_program;  // discpop-sim.exe
std::string g_work;     // folder for trace files

bool IconShown(HWND window) { return driving::IconShown(window, kIconId); }

void DeleteIconBehindItsBack(HWND window) {
    NOTIFYICONDATAA icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = window;
    icon.uID = kIconId;
    Shell_NotifyIconA(NIM_DELETE, &icon);
}

std::string ReadFile(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// The lines of a trace that start with `prefix` ("" for all; the data lines under a command
// are indented and never match), without line ends. A line still being written is left out.
std::vector<std::string> TraceLines(const std::string& path, const std::string& prefix) {
    std::vector<std::string> lines;
    const std::string text = ReadFile(path);
    size_t at = 0, end;
    while ((end = text.find('\n', at)) != std::string::npos) {
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != ' ' && line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// The commands the drives received: lines that start with a drive letter and a colon.
std::vector<std::string> DriveLines(const std::string& path) {
    std::vector<std::string> lines;
    for (std::string& line : TraceLines(path, ""))
        if (line.size() > 2 && line[0] >= 'A' && line[0] <= 'Z' && line[1] == ':') lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> ShellLines(const std::string& path) { return TraceLines(path, "shell: "); }

std::string Expectation(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
    return got == expected ? "" : ", got:" + Join(got);
}

const std::string kIdentityRead = "3C 02 F1 00 00 00 00 00 30 00 00 00  in 48  -> ";
const std::string kGood = "GOOD";
const std::string kPowerOn = "status 02 sense 6/29/00";  // unit attention: the drive was powered on
const std::string kEjectE = "E: 1B 00 00 00 02 00 00 00 00 00 00 00  none 0  -> GOOD";

// NOTIFYICONDATAA up to its GUID field: 504 bytes for a 32-bit program, 520 for a 64-bit one.
const std::string kIconSize = sizeof(void*) == 4 ? "504" : "520";
// The icon as AddTrayIcon adds it: message, icon and tip (empty), callback 0x8001.
const std::string kIconAdded = "shell: NIM_ADD size " + kIconSize + " id 300 flags 7 callback 8001 icon yes tip \"\" -> 1";
const std::string kIconRemoved = "shell: NIM_DELETE size " + kIconSize + " id 300 flags 0 callback 0 icon none tip \"\" -> 1";

// One running discpop-sim.exe.
class Discpop {
public:
    Discpop(const std::string& scenario, const std::string& traceName) : trace_(g_work + "\\" + traceName) {
        DeleteFileA(trace_.c_str());
        SetEnvironmentVariableA("DISCPOP_SIM", scenario.c_str());
        SetEnvironmentVariableA("DISCPOP_SIM_TRACE", trace_.c_str());
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        std::string commandLine = "\"" + g_program + "\"";
        started_ = CreateProcessA(g_program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &si, &info_) != FALSE;
        if (!started_) Check(false, "start " + g_program);
    }
    ~Discpop() {
        if (!started_) return;
        if (Running()) {
            if (HWND w = Window()) PostMessageA(w, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(info_.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(info_.hProcess, 99);
        }
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    Discpop(const Discpop&) = delete;
    Discpop& operator=(const Discpop&) = delete;

    bool Running() const { return started_ && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }
    DWORD Pid() const { return info_.dwProcessId; }
    const std::string& Trace() const { return trace_; }

    HWND Window() const {
        for (HWND w : WindowsOfClass(kName, info_.dwProcessId)) return w;
        return nullptr;
    }

    // Waits for the window; with `icon`, also for its notification icon.
    HWND WaitUntilUp(bool icon = true, DWORD timeoutMs = driving::kStartMs) {
        HWND w = nullptr;
        const bool up = WaitFor([&] { return (w = Window()) != nullptr; }, timeoutMs);
        Check(up, "discpop's window appears");
        if (up && icon) Check(WaitFor([&] { return IconShown(w); }), "its icon is in the notification area");
        return up ? w : nullptr;
    }

    // Waits for the end; the exit code, or -1 when it did not end in time.
    long WaitForExit(DWORD timeoutMs = kWaitMs) {
        if (!started_ || WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(info_.hProcess, &code);
        return static_cast<long>(code);
    }

    std::vector<HWND> VisibleMenus() const { return WindowsOfClass("#32768", info_.dwProcessId, true); }

private:
    std::string trace_;
    PROCESS_INFORMATION info_ = {};
    bool started_ = false;
};

void PostCommand(HWND w, WPARAM id) { PostMessageA(w, WM_COMMAND, id, 0); }

// Sends Exit and checks that the program removes its icon and ends with 0, and that every
// request the drives received was well formed and, unless `refusalsExpected` (a drive or a
// system at fault), carried out.
void ExitAndCheck(Discpop& d, HWND w, bool refusalsExpected = false) {
    PostCommand(w, IDM_EXIT);
    const long code = d.WaitForExit();
    Check(code == 0, "Exit ends the program with exit code 0 (got " + std::to_string(code) + ")");
    const std::vector<std::string> shell = ShellLines(d.Trace());
    const bool removedLast = !shell.empty() && shell.back() == kIconRemoved;
    Check(removedLast, "Exit removed the icon, as the last notification-icon call" +
                           std::string(removedLast ? "" : ", got:" + Join(shell)));
    Check(!IconShown(w), "the icon is gone from the notification area");
    Check(GlobalFindAtomA(kName) == 0, "the running mark (global atom) is gone");
    std::vector<std::string> faults = TraceLines(d.Trace(), "violation");
    for (const std::string& line : DriveLines(d.Trace()))
        if (!refusalsExpected && line.find("not carried out") != std::string::npos) faults.push_back(line);
    Check(faults.empty(), "every request to the drives was well formed" + Join(faults));
}

// --- the cases ------------------------------------------------------------------------------

void SecondStart() {
    Discpop first("two", "first.trace");
    HWND w = first.WaitUntilUp();
    if (!w) return;
    Discpop second("two", "second.trace");
    const long code = second.WaitForExit(60000);
    Check(code == 0, "a second start ends at once with exit code 0 (got " + std::to_string(code) + ")");
    Check(WindowsOfClass(kName).size() == 1, "only one window of the class exists");
    Check(first.Running() && IconShown(w), "the first copy still runs and shows its icon");
    ExitAndCheck(first, w);
}

// Waits until Eject has finished: it has read the identity of D `reads` times in all, and a
// message sent now is answered only after the handler has returned.
bool WaitForEjects(const Discpop& d, HWND w, int reads) {
    const bool ran = WaitFor([&] { return CountStarting(DriveLines(d.Trace()), "D: " + kIdentityRead) >= reads; });
    DWORD_PTR ignored;
    return ran && SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, kWaitMs, &ignored) != 0;
}

void Menu() {
    Discpop d("two", "menu.trace");
    HWND w = d.WaitUntilUp();
    if (!w) return;
    // Every other mouse message on the icon does nothing. Each is followed by an Eject as a
    // marker: once it has read from D, the message before it has been handled, and a menu
    // that message had opened would still be open (nobody closes it).
    const struct {
        const char* name;
        LPARAM message;
    } others[] = {
        {"left button down", WM_LBUTTONDOWN}, {"left button up", WM_LBUTTONUP},
        {"left double click", WM_LBUTTONDBLCLK}, {"right button down", WM_RBUTTONDOWN},
        {"right double click", WM_RBUTTONDBLCLK}, {"middle button up", WM_MBUTTONUP},
        {"mouse move", WM_MOUSEMOVE}, {"context menu", WM_CONTEXTMENU},
    };
    int ejects = 0;
    for (const auto& other : others) {
        PostMessageA(w, kIconMessage, kIconId, other.message);
        PostCommand(w, IDM_EJECT);
        const bool handled = WaitForEjects(d, w, ++ejects);
        Check(handled && d.VisibleMenus().empty(), std::string(other.name) + " on the icon opens no menu");
    }

    // Right button up opens the menu; Escape closes it without a command.
    const std::vector<std::string> before = DriveLines(d.Trace());
    PostMessageA(w, kIconMessage, kIconId, WM_RBUTTONUP);
    std::vector<HWND> menus;
    Check(WaitFor([&] { return !(menus = d.VisibleMenus()).empty(); }), "right button up opens the menu");
    if (menus.empty()) return;
    PostMessageA(menus[0], WM_KEYDOWN, VK_ESCAPE, 0);
    Check(WaitFor([&] { return d.VisibleMenus().empty(); }), "Escape closes the menu");

    // Choosing the menu's first item ejects: the menu carries the Eject command.
    PostMessageA(w, kIconMessage, kIconId, WM_RBUTTONUP);
    Check(WaitFor([&] { return !(menus = d.VisibleMenus()).empty(); }), "the menu opens again");
    if (menus.empty()) return;
    Check(DriveLines(d.Trace()) == before, "closing the menu sent nothing to the drives");
    const int ejected = CountStarting(before, kEjectE);
    PostMessageA(menus[0], WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(menus[0], WM_CHAR, '\r', 0);
    Check(WaitFor([&] { return CountStarting(DriveLines(d.Trace()), kEjectE) == ejected + 1; }),
          "choosing the menu's first item ejects the disc in E");
    Check(WaitFor([&] { return d.VisibleMenus().empty(); }), "the menu is closed after the choice");
    ExitAndCheck(d, w);
}

void EjectTwo() {
    Discpop d("two", "eject-two.trace");
    HWND w = d.WaitUntilUp();
    if (!w) return;
    // A drive answers its first command after power-on with a unit attention, and discpop
    // repeats nothing: the first Eject finds no supported drive, the second ejects E.
    PostCommand(w, IDM_EJECT);
    Check(WaitForEjects(d, w, 1), "the first Eject finished");
    PostCommand(w, IDM_EJECT);
    Check(WaitForEjects(d, w, 2), "the second Eject finished");
    const std::vector<std::string> expected = {
        "D: " + kIdentityRead + kGood, "E: " + kIdentityRead + kPowerOn, "G: " + kIdentityRead + kPowerOn,
        "D: " + kIdentityRead + kGood, "E: " + kIdentityRead + kGood,    kEjectE,
    };
    const std::vector<std::string> got = DriveLines(d.Trace());
    Check(got == expected,
          "Eject reads the identities from D upward and ejects E, the first supported drive; C is never read, "
          "and G not once E answers" + Expectation(got, expected));
    ExitAndCheck(d, w);
}

void EjectNone() {
    Discpop d("none", "eject-none.trace");
    HWND w = d.WaitUntilUp();
    if (!w) return;
    PostCommand(w, IDM_EJECT);
    Check(WaitForEjects(d, w, 1), "Eject searched and finished");
    const std::vector<std::string> got = DriveLines(d.Trace());
    const std::vector<std::string> expected = {"D: " + kIdentityRead + kGood};
    Check(got == expected, "without a supported drive only the identity of D is read and nothing is ejected" +
                               Expectation(got, expected));
    std::vector<HWND> shown;
    for (HWND top = GetTopWindow(nullptr); top; top = GetWindow(top, GW_HWNDNEXT))
        if (ProcessOf(top) == d.Pid() && IsWindowVisible(top) && top != w) shown.push_back(top);
    Check(shown.empty(), "nothing is shown");
    Check(d.Running(), "the program goes on running");
    ExitAndCheck(d, w);
}

void TaskbarCreated() {
    Discpop d("two", "taskbar.trace");
    HWND w = d.WaitUntilUp();
    if (!w) return;
    // The tray shows the icon while Shell_NotifyIcon is still on its way back; the program writes
    // its trace line after the call returns, so each trace check waits for the line.
    Check(WaitFor([&] { return ShellLines(d.Trace()) == std::vector<std::string>{kIconAdded}; }),
          "the icon was added once, with an empty tip" + Expectation(ShellLines(d.Trace()), {kIconAdded}));
    // A restarted shell has forgotten every icon, then broadcasts "TaskbarCreated".
    DeleteIconBehindItsBack(w);
    Check(!IconShown(w), "the icon is gone from the notification area");
    PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    Check(WaitFor([&] { return IconShown(w); }), "the broadcast \"TaskbarCreated\" brings the icon back");
    const std::vector<std::string> expected = {kIconAdded, kIconAdded};
    Check(WaitFor([&] { return ShellLines(d.Trace()) == expected; }),
          "by adding it again" + Expectation(ShellLines(d.Trace()), expected));
    ExitAndCheck(d, w);
}

// The shipped discpop.exe on a real drive (the real-stack rig; no simulated drive, no trace):
// Eject reaches the drive whose command log VRX_DRIVE_LOG names, and Exit ends the program.
bool LogHas(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::string all;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) all.append(chunk, n);
    std::fclose(f);
    return all.find(text) != std::string::npos;
}

void RealEject() {
    char log[MAX_PATH] = {};
    if (GetEnvironmentVariableA("VRX_DRIVE_LOG", log, sizeof log) == 0) {
        Check(false, "VRX_DRIVE_LOG names the drive's command log");
        return;
    }
    Discpop d("", "real-eject.trace");
    // Under an emulated processor the first window of a new display takes a while.
    HWND w = d.WaitUntilUp();
    if (!w) return;
    PostCommand(w, IDM_EJECT);
    // Under an emulated processor the search over the letters takes a while: a minute at most.
    Check(WaitFor([&] { return LogHas(log, "emu: 1B 00 00 00 02 00"); }, 60000),
          "Eject reaches the drive as START STOP UNIT with the eject bit set");
    PostCommand(w, IDM_EXIT);
    const long code = d.WaitForExit(60000);
    Check(code == 0, "Exit ends the program with exit code 0 (got " + std::to_string(code) + ")");
    Check(!IconShown(w), "the icon is gone from the notification area");
}

// The shipped discpop.exe on a real drive that never answers its eject (the rig's drive holds
// it): the Eject ends when discpop's fixed 15 s time-out runs out and the host has reset the
// device, the window answers again, and Exit ends the program.
void RealEjectUnanswered() {
    char log[MAX_PATH] = {};
    if (GetEnvironmentVariableA("VRX_DRIVE_LOG", log, sizeof log) == 0) {
        Check(false, "VRX_DRIVE_LOG names the drive's command log");
        return;
    }
    Discpop d("", "real-eject-unanswered.trace");
    HWND w = d.WaitUntilUp();
    if (!w) return;
    PostCommand(w, IDM_EJECT);
    const bool reached =
        WaitFor([&] { return LogHas(log, "1B 00 00 00 02 00 00 00 00 00 00 00  none 0  -> not carried out: held"); }, 60000);
    Check(reached, "Eject reaches the drive, which holds it");
    if (!reached) return;
    const DWORD held = GetTickCount();
    bool answers = false;
    while (!answers && GetTickCount() - held < 120000) {
        DWORD_PTR result = 0;
        answers = SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, 500, &result) != 0;
    }
    const DWORD took = GetTickCount() - held;
    std::printf("   (the eject held by the drive: the window answers again after %lu ms)\n", static_cast<unsigned long>(took));
    Check(answers && took >= 14000 && took < 30000,
          "the Eject ends after its 15 s time-out and the device's reset, not sooner and not much later (" +
              std::to_string(took) + " ms)");
    PostCommand(w, IDM_EXIT);
    const long code = d.WaitForExit(60000);
    Check(code == 0, "Exit ends the program with exit code 0 (got " + std::to_string(code) + ")");
}

void Exit() {
    Discpop d("two", "exit.trace");
    HWND w = d.WaitUntilUp();
    if (!w) return;
    ExitAndCheck(d, w);
    const std::vector<std::string> expected = {kIconAdded, kIconRemoved};
    Check(ShellLines(d.Trace()) == expected,
          "one icon added, and removed at Exit" + Expectation(ShellLines(d.Trace()), expected));
    Check(!IsWindow(w), "the window is gone");
}

void StaleAtom() {
    // What a copy that crashed leaves behind: the atom, but no window.
    Check(WindowsOfClass(kName).empty(), "no copy runs before the case");
    Check(GlobalAddAtomA(kName) != 0, "a stale running mark is in place");
    Discpop d("two", "stale.trace");
    HWND w = d.WaitUntilUp();
    if (!w) return;
    Check(d.Running(), "discpop starts despite the stale mark");
    ExitAndCheck(d, w);
}

// discpop's rows of the fault matrix: each scenario's program ejects once or twice (each Eject
// sent, so that it has finished when the call returns), stays up and silent, and ends with 0.
void Faults() {
    for (const faults::Case& c : faults::CasesFor(faults::Program::Discpop)) {
        std::printf("-- %s: %s (scenario %s, %s)\n", c.name, c.fault, c.scenario, c.action);
        const std::string action = c.action;
        if (action == "stale-atom") {
            Check(WindowsOfClass(kName).empty(), "no copy runs before the case");
            Check(GlobalAddAtomA(kName) != 0, "a stale running mark is in place");
        }
        Discpop d(c.scenario, std::string(c.name) + ".trace");
        HWND w = d.WaitUntilUp();
        if (!w) continue;
        const int ejects = action == "eject" ? 1 : 2;
        for (int i = 1; i <= ejects; ++i) {
            DWORD_PTR ignored;
            Check(SendMessageTimeoutA(w, WM_COMMAND, IDM_EJECT, 0, SMTO_NORMAL, kWaitMs, &ignored) != 0,
                  "Eject " + std::to_string(i) + " has finished");
        }
        const std::vector<std::string> lines = DriveLines(d.Trace());
        Check(faults::CountSent(lines, "E: 1B 00 00 00 02") == c.drives,
              "discs ejected: " + std::to_string(c.drives) + Join(lines));
        for (const faults::Sent& s : c.sent)
            Check(faults::CountSent(lines, s.text) == s.times,
                  "\"" + std::string(s.text) + "\" sent " + std::to_string(s.times) + " times");
        std::vector<HWND> shown;
        for (HWND top = GetTopWindow(nullptr); top; top = GetWindow(top, GW_HWNDNEXT))
            if (ProcessOf(top) == d.Pid() && IsWindowVisible(top) && top != w) shown.push_back(top);
        Check(shown.empty() && d.Running(), "it goes on running and shows nothing");
        ExitAndCheck(d, w, true);
    }
}

// For the screenshots: opens the menu of a copy started by the caller at a fixed place and
// prints its rectangle ("menu x y width height"); the menu stays open.
void OpenMenu() {
    HWND w = nullptr;
    Check(WaitFor([&] { return (w = FindWindowA(kName, nullptr)) != nullptr && IconShown(w); }),
          "discpop runs and shows its icon");
    if (!w) return;
    SetCursorPos(160, 120);
    PostMessageA(w, kIconMessage, kIconId, WM_RBUTTONUP);
    std::vector<HWND> menus;
    const DWORD pid = ProcessOf(w);
    Check(WaitFor([&] { return !(menus = WindowsOfClass("#32768", pid, true)).empty(); }), "the menu opens");
    if (menus.empty()) return;
    Sleep(300);  // let it paint
    RECT r;
    GetWindowRect(menus[0], &r);
    std::printf("menu %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: discpop_driver CASE DISCPOP_SIM_EXE WORK_FOLDER\n");
        return 2;
    }
    g_program = argv[2];
    g_work = argv[3];
    const struct {
        const char* name;
        void (*run)();
    } cases[] = {
        {"second-start", SecondStart}, {"menu", Menu},          {"eject-two", EjectTwo},
        {"eject-none", EjectNone},     {"taskbar-created", TaskbarCreated}, {"exit", Exit},
        {"stale-atom", StaleAtom},     {"real-eject", RealEject},
        {"real-eject-unanswered", RealEjectUnanswered},     {"faults", Faults},          {"open-menu", OpenMenu},
    };
    for (const auto& c : cases) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        c.run();
        return driving::g_failures == 0 ? 0 : 1;
    }
    std::fprintf(stderr, "unknown case %s\n", argv[1]);
    return 2;
}
