// The command ring of a userspace SCSI backstore (target_core_user) as this process holds it:
// its /dev/uioN opened and the shared area mapped for as long as the object lives. Every
// failure of the device throws, so that the handler ends with a non-zero exit instead of
// serving nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "emu/ring.h"

namespace vrx::emu {

class UioRing {
public:
    // Opens and maps `uioPath` (/dev/uioN). Throws std::system_error when the device cannot be
    // opened or mapped, and std::runtime_error when its area holds no ring this side knows.
    explicit UioRing(const std::string& uioPath);
    ~UioRing();
    UioRing(const UioRing&) = delete;
    UioRing& operator=(const UioRing&) = delete;

    // The uio device of the user backstore called `name` (its uio name is
    // "tcm-user/<hba>/<name>/<config>"), or "" when there is none.
    static std::string Find(const std::string& name);

    Ring& Commands() { return ring_; }
    const std::string& Path() const { return path_; }
    std::size_t AreaSize() const { return size_; }

    // Waits for the kernel's next notice. False when a signal ended the wait; throws
    // std::system_error when the device fails (its backstore removed, for one).
    bool Wait();
    // Tells the kernel that answers are in the ring. Throws std::system_error when the device
    // fails.
    void Notify();

private:
    std::string path_;
    int fd_ = -1;
    std::size_t size_ = 0;
    std::uint8_t* area_ = nullptr;
    Ring ring_;
};

}  // namespace vrx::emu
