// What the programs' process tests share: a driver program that works a program from outside,
// as the shell and the user would, prints one line per check ("ok ..." or "FAIL ...") and ends
// with 0 only when every check passed. Every wait is bounded.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace driving {

inline constexpr DWORD kWaitMs = 15000;  // for anything that should happen promptly
// For a program's first window: the first start of Wine's window side in a session takes about
// 20 s under an emulated processor (the real-stack rig), three times that is the bound.
inline constexpr DWORD kStartMs = 60000;
inline constexpr DWORD kPollMs = 50;

inline int g_failures = 0;

inline void Check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok) ++g_failures;
}

// Polls `condition` until it holds or `timeoutMs` has passed.
template <typename F>
bool WaitFor(F condition, DWORD timeoutMs = kWaitMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition()) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(kPollMs);
    }
}

// How many of `lines` start with `prefix`.
inline int CountStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : lines) n += line.compare(0, prefix.size(), prefix) == 0;
    return n;
}

// `lines` indented under a check's line, for its failure message.
inline std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& line : lines) s += "\n      " + line;
    return s;
}

inline DWORD ProcessOf(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

// Top-level windows of a class, optionally only those of one process.
inline std::vector<HWND> WindowsOfClass(const char* className, DWORD pid = 0, bool visibleOnly = false) {
    std::vector<HWND> found;
    HWND w = nullptr;
    while ((w = FindWindowExA(nullptr, w, className, nullptr)) != nullptr)
        if ((pid == 0 || ProcessOf(w) == pid) && (!visibleOnly || IsWindowVisible(w))) found.push_back(w);
    return found;
}

// Whether the notification area holds the icon `id` of `window`: modifying nothing in it
// succeeds only for an icon that is there.
inline bool IconShown(HWND window, UINT id) {
    NOTIFYICONDATAA icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = window;
    icon.uID = id;
    return Shell_NotifyIconA(NIM_MODIFY, &icon) != FALSE;
}

}  // namespace driving
