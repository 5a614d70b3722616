// The USB function's FunctionFS instance (usb_f_fs) as the handler holds it: ep0 carries the
// function's events and its control requests, ep1 is bulk-in and ep2 bulk-out. FunctionFS's
// conventions (a stall is a transfer against the direction, answered with an error) are turned
// into plain results here.
#pragma once

#include <linux/usb/functionfs.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "emu/bulk_only.h"
#include "emu/file.h"

namespace vrx::emu {

class FunctionFs {
public:
    // Writes the descriptors of one Bulk-Only mass-storage interface of `subclass`, at full and
    // at high speed, and no strings to ep0 of the instance mounted at `folder`, then opens the
    // bulk endpoints. Throws std::system_error naming the file that failed.
    FunctionFs(const std::string& folder, UsbSubclass subclass);

    const std::string& Folder() const { return folder_; }

    // Waits for the function's next events and reads up to `events.size()` of them: their
    // count, or -1 with errno (EINTR when a signal ended the wait).
    ssize_t ReadEvents(std::span<usb_functionfs_event> events) const;

    // The stages of the control request last read, each 0 when done, else an errno value
    // (EIDRM: the host gave the request up for a new one). The data stage to the host with
    // `dataIn`; the host's data stage of `length` bytes, taken and dropped, or the status stage
    // of a request without data; or the request stalled.
    int AnswerControl(std::span<const std::uint8_t> dataIn) const;
    int AcceptControl(std::uint16_t length) const;
    int StallControl(bool toHost) const;

    // One bulk transfer, as write(2) on bulk-in and read(2) on bulk-out do it.
    ssize_t Send(std::span<const std::uint8_t> bytes) const;
    ssize_t Receive(std::span<std::uint8_t> into) const;
    // Halts bulk-in or bulk-out: 0 when it is halted, or disabled with the function (nothing
    // moves on it then either), else an errno value (EAGAIN: the data last written still waits
    // in the controller's queue).
    int Halt(bool in) const;

private:
    std::string folder_;
    File ep0_;
    std::optional<File> in_, out_;
};

}  // namespace vrx::emu
