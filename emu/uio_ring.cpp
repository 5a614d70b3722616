/*
 * Construction runs as a chain: open the device, read its area's size from sysfs, map the area,
 * lay the ring over it. A constructor that throws never reaches the destructor, so each step's
 * helper releases what the earlier steps acquired before it throws. Once built, the object is used
 * in a cycle: Wait blocks for a notice, the caller works through the ring, and Notify reports the
 * answers.
 */
#include "emu/uio_ring.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace vrx::emu {

namespace {

// A file that cannot be read gives an empty string, which AreaSizeOf turns into an error and Find
// into no match.
std::string ReadLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Takes the current errno, so callers must set or restore it first.
std::system_error Failure(const std::string& what) { return {errno, std::generic_category(), what}; }

// The descriptor, opened; closed again when a later step of the constructor throws.
int OpenDevice(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw Failure(path);
    return fd;
}

std::size_t AreaSizeOf(const std::string& path, int fd) {
    const std::string node = path.substr(path.rfind('/') + 1);
    const std::string text = ReadLine("/sys/class/uio/" + node + "/maps/map0/size");
    try {
        // Base 0 accepts the hexadecimal prefix: "0x1000" gives 4096.
        return std::stoull(text, nullptr, 0);
    } catch (const std::exception&) {
        ::close(fd);
        errno = ENODEV;
        throw Failure(path + ": no size of its area in sysfs");
    }
}

std::uint8_t* Map(const std::string& path, int fd, std::size_t size) {
    void* area = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (area == MAP_FAILED) {
        // Saved because close may overwrite the reason mmap failed.
        const int error = errno;
        ::close(fd);
        errno = error;
        throw Failure("cannot map " + path);
    }
    return static_cast<std::uint8_t*>(area);
}

// The ring over the mapped area; the mapping and the descriptor go when the area holds none.
Ring RingOver(std::uint8_t* area, std::size_t size, int fd) {
    try {
        return Ring(area, size);
    } catch (...) {
        ::munmap(area, size);
        ::close(fd);
        throw;
    }
}

}  // namespace

// Members initialize in declaration order, so fd_, size_, area_ and ring_ must stay declared in
// that order.
UioRing::UioRing(const std::string& uioPath)
    : path_(uioPath),
      fd_(OpenDevice(uioPath)),
      size_(AreaSizeOf(uioPath, fd_)),
      area_(Map(uioPath, fd_, size_)),
      ring_(RingOver(area_, size_, fd_)) {}

UioRing::~UioRing() {
    ::munmap(area_, size_);
    ::close(fd_);
}

std::string UioRing::Find(const std::string& name) {
    DIR* dir = opendir("/sys/class/uio");
    if (!dir) return {};
    std::string found;
    while (dirent* d = readdir(dir)) {
        if (std::strncmp(d->d_name, "uio", 3) != 0) continue;
        const std::string uioName = ReadLine(std::string("/sys/class/uio/") + d->d_name + "/name");
        std::stringstream parts(uioName);
        std::string kind, hba, dev;
        std::getline(parts, kind, '/');
        std::getline(parts, hba, '/');
        std::getline(parts, dev, '/');
        // For "tcm-user/a/disc/b" the third part, "disc", is compared; if several devices match,
        // the last one read wins.
        if (kind == "tcm-user" && dev == name) found = std::string("/dev/") + d->d_name;
    }
    closedir(dir);
    return found;
}

bool UioRing::Wait() {
    std::uint32_t events;
    // The value read is a count of events, not of commands, so one wake-up may cover several and
    // the caller should drain the ring.
    const ssize_t n = ::read(fd_, &events, sizeof events);
    if (n == sizeof events) return true;
    if (n < 0 && errno == EINTR) return false;
    // A short read sets no errno, so one is supplied for Failure.
    if (n >= 0) errno = EIO;
    throw Failure("the ring's device " + path_ + " went away");
}

void UioRing::Notify() {
    const std::uint32_t one = 1;
    for (;;) {
        const ssize_t n = ::write(fd_, &one, sizeof one);
        if (n == sizeof one) return;
        // Retried, unlike in Wait, so that a signal cannot swallow the notice.
        if (n < 0 && errno == EINTR) continue;
        if (n >= 0) errno = EIO;
        throw Failure("the ring's device " + path_ + " went away");
    }
}

}  // namespace vrx::emu
