#include "emu/trace_log.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <system_error>

namespace vrx::emu {

TraceLog::TraceLog(const std::string& path) {
    if (path.empty()) return;
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) throw std::system_error(errno, std::generic_category(), "cannot write " + path);
}

TraceLog::~TraceLog() {
    if (file_) std::fclose(file_);
}

void TraceLog::Write(const TraceEntry& entry) {
    if (!file_) return;
    const std::string line = FormatTraceEntry(entry);
    std::lock_guard lock(mutex_);
    const bool written = std::fprintf(file_, "%s\n", line.c_str()) >= 0;
    if ((std::fflush(file_) != 0 || !written) && !failed_) {
        // The drive goes on serving; a log with entries missing would mislead whoever reads it,
        // so the first loss is said (once: a full disk would otherwise say it per command).
        failed_ = true;
        std::cerr << "vrx-emu: the drive's log lost an entry: " << std::strerror(errno) << "\n";
    }
}

}  // namespace vrx::emu
