#include "emu/functionfs.h"

#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

namespace vrx::emu {

namespace {

void PutLe16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutLe16(out, static_cast<std::uint16_t>(v));
    PutLe16(out, static_cast<std::uint16_t>(v >> 16));
}

// One interface of class 08 (mass storage), Bulk-Only (protocol 50h), with a bulk-in endpoint
// (ep1) and a bulk-out one (ep2), at full and at high speed.
std::vector<std::uint8_t> Descriptors(UsbSubclass subclass) {
    std::vector<std::uint8_t> speed;
    auto set = [&](std::uint16_t maxPacket) {
        speed.insert(speed.end(), {USB_DT_INTERFACE_SIZE, USB_DT_INTERFACE, 0, 0, 2, USB_CLASS_MASS_STORAGE,
                                   static_cast<std::uint8_t>(subclass), 0x50, 0});
        for (std::uint8_t address : {std::uint8_t{USB_DIR_IN | 1}, std::uint8_t{USB_DIR_OUT | 2}}) {
            speed.insert(speed.end(), {USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, address, USB_ENDPOINT_XFER_BULK});
            PutLe16(speed, maxPacket);
            speed.push_back(0);
        }
    };
    set(64);
    set(512);
    std::vector<std::uint8_t> out;
    PutLe32(out, FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
    PutLe32(out, static_cast<std::uint32_t>(12 + 8 + speed.size()));
    PutLe32(out, FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC);
    PutLe32(out, 3);  // descriptors at full speed
    PutLe32(out, 3);  // and at high speed
    out.insert(out.end(), speed.begin(), speed.end());
    return out;
}

std::vector<std::uint8_t> NoStrings() {
    std::vector<std::uint8_t> out;
    PutLe32(out, FUNCTIONFS_STRINGS_MAGIC);
    PutLe32(out, 16);
    PutLe32(out, 0);
    PutLe32(out, 0);
    return out;
}

void WriteWhole(const File& file, const std::vector<std::uint8_t>& bytes, const std::string& what) {
    if (::write(file.Get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::system_error(errno, std::generic_category(), what);
}

// A whole transfer's result as 0 or an errno value; a short one counts as an input/output error.
int Whole(ssize_t n, std::size_t size) {
    if (n < 0) return errno;
    return static_cast<std::size_t>(n) == size ? 0 : EIO;
}

}  // namespace

// FunctionFS makes the endpoint files once the descriptors and strings are written.
FunctionFs::FunctionFs(const std::string& folder, UsbSubclass subclass) : folder_(folder), ep0_(folder + "/ep0", O_RDWR) {
    WriteWhole(ep0_, Descriptors(subclass), folder + "/ep0: descriptors");
    WriteWhole(ep0_, NoStrings(), folder + "/ep0: strings");
    in_.emplace(folder + "/ep1", O_RDWR);
    out_.emplace(folder + "/ep2", O_RDWR);
}

ssize_t FunctionFs::ReadEvents(std::span<usb_functionfs_event> events) const {
    const ssize_t n = ::read(ep0_.Get(), events.data(), events.size_bytes());
    return n < 0 ? n : n / static_cast<ssize_t>(sizeof(usb_functionfs_event));
}

int FunctionFs::AnswerControl(std::span<const std::uint8_t> dataIn) const {
    return Whole(::write(ep0_.Get(), dataIn.data(), dataIn.size()), dataIn.size());
}

int FunctionFs::AcceptControl(std::uint16_t length) const {
    std::uint8_t scratch[256];
    const std::size_t size = std::min<std::size_t>(length, sizeof scratch);
    return Whole(::read(ep0_.Get(), scratch, size), size);
}

// FunctionFS stalls the control pipe on a transfer against the request's direction and says so
// with EL2HLT.
int FunctionFs::StallControl(bool toHost) const {
    std::uint8_t none = 0;
    const ssize_t n = toHost ? ::read(ep0_.Get(), &none, 0) : ::write(ep0_.Get(), &none, 0);
    if (n >= 0) return EPROTO;  // a transfer, not a stall
    return errno == EL2HLT ? 0 : errno;
}

ssize_t FunctionFs::Send(std::span<const std::uint8_t> bytes) const { return ::write(in_->Get(), bytes.data(), bytes.size()); }

ssize_t FunctionFs::Receive(std::span<std::uint8_t> into) const { return ::read(out_->Get(), into.data(), into.size()); }

// Halting a bulk endpoint is a transfer against its direction too; FunctionFS answers EBADMSG.
int FunctionFs::Halt(bool in) const {
    std::uint8_t none = 0;
    const ssize_t n = in ? ::read(in_->Get(), &none, 0) : ::write(out_->Get(), &none, 0);
    if (n >= 0 || errno == EBADMSG || errno == ESHUTDOWN) return 0;
    return errno;
}

}  // namespace vrx::emu
