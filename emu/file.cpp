#include "emu/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vrx::emu {

namespace {

std::system_error Failure(int error, const std::string& what) { return {error, std::generic_category(), what}; }

}  // namespace

File::File(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC)) {
    if (fd_ < 0) throw Failure(errno, path);
}

File::~File() { ::close(fd_); }

void WriteFile(const std::string& path, std::string_view text, bool append) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
    if (fd < 0) throw Failure(errno, "cannot open " + path);
    const ssize_t written = ::write(fd, text.data(), text.size());
    // A short write leaves errno as it was: it is reported as an input/output error.
    const int writeError = written < 0 ? errno : static_cast<std::size_t>(written) != text.size() ? EIO : 0;
    // Some file systems report a failed write only when the file is closed.
    const int closeError = ::close(fd) != 0 ? errno : 0;
    if (writeError || closeError) throw Failure(writeError ? writeError : closeError, "cannot write " + path);
}

}  // namespace vrx::emu
