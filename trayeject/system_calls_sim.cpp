// discpop-sim.exe: the drives are those of the simulated computer, and the notification-icon
// calls go to the system and are noted.
//
// The computer is set up before WinMain runs with the scenario named by DISCPOP_SIM (default
// "two"; an unknown name ends the program with exit code 2). When DISCPOP_SIM_TRACE names a
// file, it receives, one line each and in order: every command the drives receive (as the
// simulated computer formats it), every malformed request ("violation: ..."), and every
// Shell_NotifyIconA call ("shell: ...").
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "command/storage.h"
#include "sim/sim.h"
#include "trayeject/system_calls.h"

namespace discpop {

namespace {

class Simulation {
public:
    Simulation() {
        const char* scenario = std::getenv("DISCPOP_SIM");
        if (!vrx::sim::LoadScenario(computer_, scenario && *scenario ? scenario : "two")) ExitProcess(2);
        // discpop's own time-outs: 10 s for the identity read, 15 s for the eject.
        computer_.ExpectTimeout(0x3C, std::chrono::seconds(10));
        computer_.ExpectTimeout(0x1B, std::chrono::seconds(15));
        if (const char* path = std::getenv("DISCPOP_SIM_TRACE"); path && *path) trace_ = std::fopen(path, "w");
        scope_.emplace(computer_);
    }
    ~Simulation() {
        scope_.reset();
        if (trace_) std::fclose(trace_);
    }

    // Writes what the computer has recorded since the last call.
    void WriteNew() {
        const auto& entries = computer_.Trace();
        for (; entriesWritten_ < entries.size(); ++entriesWritten_)
            Write(vrx::sim::FormatTraceEntry(entries[entriesWritten_]));
        const auto& violations = computer_.Violations();
        for (; violationsWritten_ < violations.size(); ++violationsWritten_)
            Write("violation: " + violations[violationsWritten_]);
    }

    void Write(const std::string& line) {
        if (!trace_) return;
        std::fprintf(trace_, "%s\n", line.c_str());
        std::fflush(trace_);
    }

private:
    vrx::sim::Computer computer_;
    std::optional<vrx::StorageScope> scope_;  // the computer in use, for the whole process
    std::FILE* trace_ = nullptr;
    std::size_t entriesWritten_ = 0, violationsWritten_ = 0;
};

Simulation g_simulation;

HANDLE WINAPI SimCreateFile(LPCSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
    const vrx::NativeHandle handle = vrx::Storage().Open(
        path, (access & kReadWrite) == kReadWrite ? vrx::DeviceAccess::ReadWrite : vrx::DeviceAccess::NoAccess);
    g_simulation.WriteNew();
    return handle == vrx::kNoHandle ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(handle);
}

BOOL WINAPI SimDeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                               LPDWORD returned, LPOVERLAPPED) {
    const bool done =
        vrx::Storage().Control(reinterpret_cast<vrx::NativeHandle>(device), code, in, inSize, out, outSize);
    g_simulation.WriteNew();
    if (returned) *returned = done ? outSize : 0;
    return done ? TRUE : FALSE;
}

BOOL WINAPI SimCloseHandle(HANDLE handle) {
    vrx::Storage().Close(reinterpret_cast<vrx::NativeHandle>(handle));
    g_simulation.WriteNew();
    return TRUE;
}

const char* NotifyName(DWORD message) {
    switch (message) {
        case NIM_ADD: return "NIM_ADD";
        case NIM_MODIFY: return "NIM_MODIFY";
        case NIM_DELETE: return "NIM_DELETE";
        default: return "NIM_?";
    }
}

BOOL WINAPI SimNotifyIcon(DWORD message, PNOTIFYICONDATAA data) {
    const BOOL result = Shell_NotifyIconA(message, data);
    char line[256];
    std::snprintf(line, sizeof line, "shell: %s size %lu id %u flags %X callback %X icon %s tip \"%.127s\" -> %d",
                  NotifyName(message), static_cast<unsigned long>(data->cbSize), data->uID, data->uFlags,
                  data->uCallbackMessage, data->hIcon ? "yes" : "none", data->szTip, result ? 1 : 0);
    g_simulation.Write(line);
    return result;
}

}  // namespace

const SystemCalls g_system = {SimCreateFile, SimDeviceIoControl, SimCloseHandle, SimNotifyIcon};

}  // namespace discpop
