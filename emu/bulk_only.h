// The USB mass-storage Bulk-Only transport of the virtual drive, as the bridge in front of a
// real VRX-K210 speaks it: command block wrappers (CBW) in on the bulk-out pipe, data either
// way, command status wrappers (CSW) out on the bulk-in pipe, and the class requests on the
// control pipe. Pure: it is fed what the host sent and answers with the steps the device then
// takes on the bus; the FunctionFS device (usb_door.h) carries the steps out.
//
// The rules of the Bulk-Only transport, as usb-storage and a real bridge keep them:
// - A CBW is valid when it is 31 bytes with the signature 43425355h, and meaningful when its LUN
//   is 0, the reserved flag bits are 0 and the command block is 1 to 16 bytes. Anything else
//   stalls both bulk pipes, and they stay stalled (every further CBW too) until a reset.
// - The host's expectation (none, in or out, and dCBWDataTransferLength) is met against the
//   drive's own from the CDB (its direction and allocation or parameter-list length): the
//   thirteen cases (CaseOf). Matching directions move data; less data than the host expected
//   is ended with a stall of that pipe and reported as residue; a direction the drive does not
//   share, or more data than the host will take, is a phase error (CSW status 2), and in those
//   cases the drive does not carry out a command that would write (a settings page cut short)
//   and the host then resets the device. An operation code the drive does not know moves no
//   data and fails (status 1) whatever the host expected.
// - After a command failed (CSW status 1) the drive keeps its sense for the host's REQUEST
//   SENSE (usb-storage sends one of its own after every such CSW: 6 bytes with subclass 06,
//   12 zero-padded with 02, allocation 18), which answers it and clears it; any other command
//   clears it too.
// - Get Max LUN answers 0 (one logical unit). The Bulk-Only Mass Storage Reset and a USB reset
//   (the port reset, which the device sees as its function disabled) drop the command in
//   flight, clear the stalled state and the kept sense, and reset the drive, which then reports
//   6/29/00, as a bridge that resets its drive does.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "command/trace.h"
#include "emu/command_server.h"
#include "sim/sim.h"

namespace vrx::emu {

// The interface subclass the device reports; it decides how the host frames CDBs.
enum class UsbSubclass : std::uint8_t {
    Atapi = 0x02,            // CDBs zero-padded to 12 bytes
    TransparentScsi = 0x06,  // CDBs at their own length
};

inline constexpr std::size_t kCbwSize = 31;
inline constexpr std::size_t kCswSize = 13;
inline constexpr std::uint32_t kCbwSignature = 0x43425355;  // "USBC", little-endian on the wire
inline constexpr std::uint32_t kCswSignature = 0x53425355;  // "USBS"

// CSW status values.
inline constexpr std::uint8_t kCswPassed = 0, kCswFailed = 1, kCswPhaseError = 2;

// The most data the device moves for one command; a host asking for more gets this much and
// the rest as residue (usb-storage never asks for more than 120 KiB).
inline constexpr std::uint32_t kMaxTransfer = 1u << 20;

// One thing the device does on the bus, in order.
struct BusStep {
    enum class Kind : std::uint8_t {
        ReceiveData,  // read `length` bytes from bulk-out, keep the first `keep`, then DataReceived
        SendData,     // write `bytes` to bulk-in
        StallIn,      // halt the bulk-in pipe
        StallOut,     // halt the bulk-out pipe
        SendStatus,   // write `bytes` (the CSW) to bulk-in
        Hold,         // the drive holds the command: wait `holdFor`, or until a reset when empty
        Log,          // write `entry` to the drive's log
    };
    Kind kind;
    std::vector<std::uint8_t> bytes;
    std::uint32_t length = 0;
    std::uint32_t keep = 0;
    std::optional<sim::Millis> holdFor;
    TraceEntry entry;
};

// A control request of the setup stage.
struct SetupPacket {
    std::uint8_t requestType = 0, request = 0;
    std::uint16_t value = 0, index = 0, length = 0;
};

// What the device answers on the control pipe: a stall, or the data stage (data-in for a
// request to the host; for one from the host, its data is accepted). `reset` says that the
// request reset the device.
struct ControlAnswer {
    bool stall = false;
    std::vector<std::uint8_t> dataIn;
    bool reset = false;
};

// A decoded CBW.
struct CommandBlockWrapper {
    std::uint32_t tag = 0;
    std::uint32_t dataLength = 0;
    bool dataIn = false;
    std::uint8_t lun = 0;
    std::vector<std::uint8_t> cdb;
};
// The CBW in `packet`, if it is valid and meaningful.
std::optional<CommandBlockWrapper> ParseCbw(std::span<const std::uint8_t> packet);
// A CSW as it goes on the wire.
std::vector<std::uint8_t> MakeCsw(std::uint32_t tag, std::uint32_t residue, std::uint8_t status);

// One side's expectation of a command's data: its direction (None when it moves nothing) and
// its length.
struct DataPhase {
    DataDirection direction = DataDirection::None;
    std::uint32_t length = 0;
};

enum class Pipe : std::uint8_t { None, In, Out };

// What the device does with a command, by its case among the thirteen.
struct BulkOnlyCase {
    std::uint8_t number = 0;         // 1 to 13, as the Bulk-Only rules number them
    bool receive = false;            // first take all of the host's data-out off the bus
    const char* refused = nullptr;   // why the drive does not get the command (a phase error)
    std::uint32_t dataLength = 0;    // the data the drive moves: the least of both lengths and kMaxTransfer
    Pipe stall = Pipe::None;         // halted before the status: the drive moves nothing on it
    bool sendsData = false;          // the drive's data-in goes to the host; what falls short of the
                                     // host's length is ended with a stall of bulk-in
    std::uint8_t status = kCswPassed;  // kCswPhaseError, or kCswPassed for the drive's status to decide
    std::uint32_t residue = 0;       // the CSW's; with sendsData, less what the drive sends
};

// The thirteen cases: the host's expectation (from the CBW) against the drive's (from the CDB;
// None for a command that moves nothing, or that the drive does not know).
BulkOnlyCase CaseOf(DataPhase host, DataPhase drive);

class BulkOnlyDevice {
public:
    // `drive` serves the commands and must outlive the device.
    BulkOnlyDevice(CommandServer& drive, UsbSubclass subclass);

    // What the host sent on bulk-out while the device waited for a CBW.
    std::vector<BusStep> CommandBlock(std::span<const std::uint8_t> packet, sim::Millis now);
    // The data-out of the command whose steps ended with ReceiveData: the bytes kept.
    std::vector<BusStep> DataReceived(std::span<const std::uint8_t> data, sim::Millis now);
    // A control request addressed to the interface.
    ControlAnswer Control(const SetupPacket& setup, sim::Millis now);
    // A USB reset or the class reset.
    void Reset(sim::Millis now);

    UsbSubclass Subclass() const { return subclass_; }
    bool Stalled() const { return stalled_; }                    // until a reset
    bool AwaitsData() const { return pending_.has_value(); }     // DataReceived comes next
    const std::vector<std::uint8_t>& KeptSense() const { return sense_; }  // empty when none

private:
    struct Pending {
        CommandBlockWrapper cbw;
        BulkOnlyCase handling;
    };
    std::vector<BusStep> Carry(const CommandBlockWrapper& cbw, const BulkOnlyCase& handling,
                               std::span<const std::uint8_t> dataOut, sim::Millis now);
    void Finish(std::vector<BusStep>& steps, const CommandBlockWrapper& cbw, std::uint32_t residue,
                std::uint8_t status);
    TraceEntry PhaseError(const CommandBlockWrapper& cbw, const char* why) const;

    CommandServer& drive_;
    UsbSubclass subclass_;
    bool stalled_ = false;
    std::optional<Pending> pending_;
    std::vector<std::uint8_t> sense_;
};

}  // namespace vrx::emu
