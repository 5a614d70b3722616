// The virtual drive's log: one trace entry per command it received, in the form of discctl
// --trace, appended to a file and flushed at once (a hang or a kill leaves it complete).
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "command/trace.h"

namespace vrx::emu {

class TraceLog {
public:
    // No file: nothing is written. Throws std::system_error when the file cannot be opened.
    explicit TraceLog(const std::string& path);
    ~TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    // Safe to call from any thread. An entry that cannot be written is said on standard error
    // (the first time only); the drive goes on.
    void Write(const TraceEntry& entry);

private:
    std::FILE* file_ = nullptr;
    std::mutex mutex_;
    bool failed_ = false;
};

}  // namespace vrx::emu
