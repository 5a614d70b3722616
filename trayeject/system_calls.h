// The three system calls through which discpop reaches a drive: CreateFileA on the device
// path, DeviceIoControl and CloseHandle, with the system's own signatures. The build picks
// the file that fills them in: drive_calls_win32.cpp with the system's functions (discpop.exe)
// or drive_calls_sim.cpp with the simulated computer (discpop-sim.exe).
#pragma once

#include <windows.h>

namespace discpop {

struct DriveCalls {
    HANDLE(WINAPI* createFile)(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                               DWORD disposition, DWORD attributes, HANDLE templateFile);
    BOOL(WINAPI* deviceIoControl)(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out,
                                  DWORD outSize, LPDWORD returned, LPOVERLAPPED overlapped);
    BOOL(WINAPI* closeHandle)(HANDLE handle);
};

extern const DriveCalls g_driveCalls;

}  // namespace discpop
