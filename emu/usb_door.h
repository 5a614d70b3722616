// The front door of a USB mass-storage device: the virtual drive as a Bulk-Only function on
// FunctionFS (usb_f_fs), which a USB device controller (dummy_udc in the rig's guest) presents to
// a host (the same kernel's usb-storage through dummy_hcd). The Bulk-Only rules live in
// bulk_only.h; the door moves bytes between them and the FunctionFS files (functionfs.h): ep0
// for events and control requests, ep1 bulk-in, ep2 bulk-out.
//
// A USB reset of the port (the host's recovery after a time-out) reaches the function as
// DISABLE, then ENABLE; the class reset as a control request. Either drops the command in
// flight, whatever the device was doing with it (waiting for the host's data, holding it,
// writing its data or status), and resets the drive.
#pragma once

#include <string>

#include "emu/bulk_only.h"
#include "emu/door.h"

namespace vrx::emu {

struct UsbDoorOptions {
    std::string functionFs;  // where the FunctionFS instance is mounted
    UsbSubclass subclass = UsbSubclass::TransparentScsi;
    // The gadget's UDC attribute in configfs: emptied (the device unplugged) when the drive
    // drops off the bus.
    std::string udcFile;
    // Called once the descriptors are written and the endpoints open, before serving; what it
    // throws ends the door and reaches ServeUsb's caller.
    std::function<void()> ready;
};

// Writes the function's descriptors and serves until the control asks to stop. Throws
// std::system_error when the FunctionFS files cannot be opened or written, or fail while
// serving.
void ServeUsb(DriveModel& model, const UsbDoorOptions& options, const DoorControl& control);

}  // namespace vrx::emu
