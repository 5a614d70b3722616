// The system calls that the simulated build of discpop replaces or watches, with the
// system's own signatures: CreateFileA on the device path, DeviceIoControl and CloseHandle,
// through which discpop reaches a drive, and Shell_NotifyIconA. The build picks the file that
// fills them in: system_calls_win32.cpp with the system's functions (discpop.exe), or
// system_calls_sim.cpp (discpop-sim.exe), whose drives are those of the simulated computer and
// which notes every notification-icon call in its trace.
#pragma once

#include <windows.h>
#include <shellapi.h>

namespace discpop {

struct SystemCalls {
    HANDLE(WINAPI* createFile)(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                               DWORD disposition, DWORD attributes, HANDLE templateFile);
    BOOL(WINAPI* deviceIoControl)(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out,
                                  DWORD outSize, LPDWORD returned, LPOVERLAPPED overlapped);
    BOOL(WINAPI* closeHandle)(HANDLE handle);
    BOOL(WINAPI* notifyIcon)(DWORD message, PNOTIFYICONDATAA data);
};

extern const SystemCalls g_system;

}  // namespace discpop
