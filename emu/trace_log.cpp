#include "emu/trace_log.h"

#include <cerrno>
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
    std::fprintf(file_, "%s\n", line.c_str());
    std::fflush(file_);
}

}  // namespace vrx::emu
