// The command ring of the kernel's userspace SCSI backstore (target_core_user), read and
// completed on the area that /dev/uioN maps: a mailbox at offset 0, the ring of command entries
// at mailbox.cmdr_off, and data blocks beyond it. Offsets inside entries (the CDB, the data
// vectors) count from the start of the mapped area; the layout is the kernel header's.
//
// The kernel appends entries and moves cmd_head; this side completes them in ring order and
// moves cmd_tail past each. Nothing here touches a file descriptor: the caller waits on
// /dev/uioN and, after Complete or Skip, writes 4 bytes to it to tell the kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vrx::emu {

// One stretch of the data area: offset from the start of the mapped area, and its length.
struct DataSpan {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// A command entry at the tail of the ring.
struct RingCommand {
    std::uint32_t entryOffset = 0;          // of the entry, inside the ring
    std::uint16_t commandId = 0;
    std::vector<std::uint8_t> cdb;          // as many bytes as the target delivered (6 to 16)
    std::vector<DataSpan> data;             // the data vectors, in order
    std::uint64_t DataLength() const;
};

// What goes back for a command.
struct RingAnswer {
    std::uint8_t status = 0;                // SCSI status
    std::vector<std::uint8_t> sense;        // at most 96 bytes; empty for none
    std::optional<std::uint32_t> readLength;  // bytes of data-in actually answered, where the
                                              // kernel takes it (CAP_READ_LEN)
    bool unknownOperation = false;          // the entry's kind was not a command this side knows
};

class Ring {
public:
    // `area` is the whole mapped area. Throws std::runtime_error when the mailbox does not
    // describe a ring inside the area (wrong version, ring outside the mapping).
    Ring(std::uint8_t* area, std::size_t size);

    // Moves the tail past padding and task-management entries at the tail and returns the
    // command entry now at the tail, if the kernel has put one there. An entry that cannot be
    // read (its CDB or data outside the area, a length of 0 or beyond the ring) throws
    // std::runtime_error: the ring is then out of step and cannot be trusted.
    std::optional<RingCommand> Next();

    // Writes the answer into the entry at the tail (which must be `command`) and moves the tail
    // past it.
    void Complete(const RingCommand& command, const RingAnswer& answer);

    // Copies the command's data into `out` (data-out), or `in` into the command's data vectors
    // (data-in; no more than the vectors hold). Both return the number of bytes copied.
    std::size_t ReadData(const RingCommand& command, std::span<std::uint8_t> out) const;
    std::size_t WriteData(const RingCommand& command, std::span<const std::uint8_t> in);

    bool TakesReadLength() const;  // the kernel honours RingAnswer::readLength
    std::uint32_t Head() const;
    std::uint32_t Tail() const;
    std::uint32_t Size() const { return ringSize_; }

    // Task-management entries the tail moved past, counted (they need no answer).
    int SkippedTaskEntries() const { return skippedTmr_; }

private:
    std::uint8_t* EntryAt(std::uint32_t offset) const { return area_ + ringOffset_ + offset; }
    void MoveTail(std::uint32_t by);

    std::uint8_t* area_;
    std::size_t size_;
    std::uint32_t ringOffset_ = 0, ringSize_ = 0;
    int skippedTmr_ = 0;
};

}  // namespace vrx::emu
