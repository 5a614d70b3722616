// discpop-sim.exe reaches the drives of the simulated computer instead of the system's.
//
// The computer is set up before WinMain runs: the scenario named by DISCPOP_SIM (default
// "two"; an unknown name ends the program with exit code 2), and, when DISCPOP_SIM_TRACE
// names a file, every command the drives receive is written to it.
#include <cstdlib>
#include <string>

#include "sim/sim.h"
#include "trayeject/drive_calls.h"

namespace discpop {

namespace {

struct SimulatedComputer {
    vrx::sim::Computer computer;

    SimulatedComputer() {
        const char* scenario = std::getenv("DISCPOP_SIM");
        if (!vrx::sim::LoadScenario(computer, scenario && *scenario ? scenario : "two")) ExitProcess(2);
        if (const char* trace = std::getenv("DISCPOP_SIM_TRACE"); trace && *trace) computer.TraceToFile(trace);
        vrx::UseStorage(&computer);
    }
};

SimulatedComputer g_simulated;

HANDLE WINAPI SimCreateFile(LPCSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
    const vrx::NativeHandle handle = vrx::Storage().Open(
        path, (access & kReadWrite) == kReadWrite ? vrx::DeviceAccess::ReadWrite : vrx::DeviceAccess::NoAccess);
    return handle == vrx::kNoHandle ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(handle);
}

BOOL WINAPI SimDeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                               LPDWORD returned, LPOVERLAPPED) {
    const bool done =
        vrx::Storage().Control(reinterpret_cast<vrx::NativeHandle>(device), code, in, inSize, out, outSize);
    if (returned) *returned = done ? outSize : 0;
    return done ? TRUE : FALSE;
}

BOOL WINAPI SimCloseHandle(HANDLE handle) {
    vrx::Storage().Close(reinterpret_cast<vrx::NativeHandle>(handle));
    return TRUE;
}

}  // namespace

const DriveCalls g_driveCalls = {SimCreateFile, SimDeviceIoControl, SimCloseHandle};

}  // namespace discpop
