// Files of the handler's process: a descriptor owned by an object, and small whole writes (the
// pid file, a configfs attribute) whose every result is checked.
#pragma once

#include <string>
#include <string_view>

namespace vrx::emu {

// An open file descriptor, closed with the object. Throws std::system_error naming the path
// when the file cannot be opened.
class File {
public:
    File(const std::string& path, int flags);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Writes `text` in one write to the file at `path`, made anew or, with `append`, at its end.
// Throws std::system_error naming the path when the file cannot be opened, written whole or
// closed.
void WriteFile(const std::string& path, std::string_view text, bool append = false);

}  // namespace vrx::emu
