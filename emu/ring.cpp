/*
 * Walks a ring of command entries in mapped memory that the kernel fills, and writes the answers
 * back into the same entries. The constructor checks the mailbox and keeps the ring's offset and
 * size; Next then checks the entry at the tail and turns it into a RingCommand, ReadData and
 * WriteData move its payload, and Complete stores the answer and advances the tail. The head and
 * tail live in the mapped mailbox and are loaded afresh on each use. Data must be moved before
 * Complete, because the entry goes back to the kernel there.
 */
#include "emu/ring.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "emu/kernel_ring.h"

namespace vrx::emu {

namespace {

// Copying through memcpy lets a field be read at any alignment and without breaking the aliasing
// rules.
template <typename T>
T Load(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void Store(std::uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

const vrx_kernel_ring_layout& L = vrx_kernel_ring;

// The CDB length the target takes from the operation code's group (the kernel's
// COMMAND_SIZE), and for variable-length CDBs (7F) from their byte 7.
std::size_t CdbLength(const std::uint8_t* cdb, std::size_t available) {
    // Indexed by the top three bits of the operation code: 0x12 is group 0 and takes 6 bytes, 0x28
    // is group 1 and takes 10.
    static constexpr std::size_t kByGroup[8] = {6, 10, 10, 12, 16, 12, 10, 10};
    // A byte 7 of 24 gives 32 bytes in all. With 7 or fewer bytes available the table's 12 is
    // returned instead, which Next then rejects as too long.
    if (cdb[0] == 0x7F && available > 7) return std::size_t{cdb[7]} + 8;
    return kByGroup[cdb[0] >> 5];
}

// Acquire order keeps the reads of an entry from moving ahead of the load of the head that
// announced it.
std::uint32_t AtomicLoad(const std::uint8_t* at) {
    return __atomic_load_n(reinterpret_cast<const std::uint32_t*>(at), __ATOMIC_ACQUIRE);
}

}  // namespace

std::uint64_t RingCommand::DataLength() const {
    std::uint64_t total = 0;
    for (const DataSpan& s : data) total += s.length;
    return total;
}

Ring::Ring(std::uint8_t* area, std::size_t size) : area_(area), size_(size) {
    // Has to come first, since the loads below read mailbox fields from the area.
    if (size < L.mb_size) throw std::runtime_error("the mapped area is smaller than the mailbox");
    const auto version = Load<std::uint16_t>(area + L.mb_version);
    if (version != L.mailbox_version)
        throw std::runtime_error("mailbox version " + std::to_string(version) + ", expected " +
                                 std::to_string(L.mailbox_version));
    ringOffset_ = Load<std::uint32_t>(area + L.mb_cmdr_off);
    ringSize_ = Load<std::uint32_t>(area + L.mb_cmdr_size);
    // The sum is taken in 64 bits, so a large offset plus size cannot wrap round and pass as a
    // small one.
    if (ringSize_ == 0 || ringOffset_ < L.mb_size || std::uint64_t{ringOffset_} + ringSize_ > size)
        throw std::runtime_error("the command ring lies outside the mapped area");
}

std::uint32_t Ring::Head() const { return AtomicLoad(area_ + L.mb_cmd_head); }
std::uint32_t Ring::Tail() const { return AtomicLoad(area_ + L.mb_cmd_tail); }

bool Ring::TakesReadLength() const {
    return (Load<std::uint16_t>(area_ + L.mb_flags) & L.flag_cap_read_len) != 0;
}

void Ring::MoveTail(std::uint32_t by) {
    // An entry that ends exactly at the ring's end brings the tail back to 0: 65472 + 64 in a ring
    // of 65536.
    const std::uint32_t tail = (Tail() + by) % ringSize_;
    // The answer written into the entry must be visible before the tail that hands it over.
    __atomic_store_n(reinterpret_cast<std::uint32_t*>(area_ + L.mb_cmd_tail), tail, __ATOMIC_RELEASE);
}

std::optional<RingCommand> Ring::Next() {
    for (;;) {
        const std::uint32_t tail = Tail();
        if (tail == Head()) return std::nullopt;
        // The first test guards the subtraction in the second, which would wrap for a tail beyond
        // the ring. The header must fit before its length can be read.
        if (tail >= ringSize_ || ringSize_ - tail < L.hdr_size)
            throw std::runtime_error("ring tail " + std::to_string(tail) + " outside the ring");
        const std::uint8_t* entry = EntryAt(tail);
        const auto lenOp = Load<std::uint32_t>(entry + L.hdr_len_op);
        const std::uint32_t length = lenOp & ~L.op_mask;
        // A length of 0 would leave the tail in place and make the loop spin on the same padding
        // entry.
        if (length == 0 || length > ringSize_ - tail)
            throw std::runtime_error("ring entry at " + std::to_string(tail) + " has length " + std::to_string(length));
        const auto op = lenOp & L.op_mask;
        if (op == L.op_pad || op == L.op_tmr) {
            // Padding up to the ring's end; a task-management notice needs no answer: the
            // commands it names are still answered in their turn.
            if (op == L.op_tmr) ++skippedTmr_;
            MoveTail(length);
            continue;
        }
        RingCommand command;
        command.entryOffset = tail;
        command.commandId = Load<std::uint16_t>(entry + L.hdr_cmd_id);
        // Only the offset and id are filled in, and the tail stays here until Complete is called
        // for this entry too.
        if (op != L.op_cmd) return command;  // answered as unknown by the caller
        if (length < L.req_iov) throw std::runtime_error("command entry shorter than its header");
        // All three vector counts take up room in the entry, so they are bounded together, but
        // only the first group is read as data.
        const std::uint64_t vectors = std::uint64_t{Load<std::uint32_t>(entry + L.req_iov_cnt)} +
                                      Load<std::uint32_t>(entry + L.req_iov_bidi_cnt) +
                                      Load<std::uint32_t>(entry + L.req_iov_dif_cnt);
        if (L.req_iov + vectors * L.iov_size > length)
            throw std::runtime_error("command entry's data vectors run past the entry");
        const std::uint32_t dataVectors = Load<std::uint32_t>(entry + L.req_iov_cnt);
        for (std::uint32_t i = 0; i < dataVectors; ++i) {
            const std::uint8_t* v = entry + L.req_iov + i * L.iov_size;
            DataSpan span{Load<std::uint64_t>(v + L.iov_base),
                          Load<std::uint64_t>(v + L.iov_len)};
            // Comparing with the space left avoids adding offset and length, which could overflow
            // 64 bits.
            if (span.offset > size_ || span.length > size_ - span.offset)
                throw std::runtime_error("command data outside the mapped area");
            command.data.push_back(span);
        }
        const auto cdbOffset = Load<std::uint64_t>(entry + L.req_cdb_off);
        // Leaves at least one byte available, so CdbLength can read the operation code.
        if (cdbOffset >= size_) throw std::runtime_error("CDB outside the mapped area");
        const std::size_t available = size_ - cdbOffset;
        const std::size_t cdbLength = CdbLength(area_ + cdbOffset, available);
        if (cdbLength > available) throw std::runtime_error("CDB runs past the mapped area");
        // The CDB is copied out because Complete overwrites the request; the data spans still
        // refer to the mapped area.
        command.cdb.assign(area_ + cdbOffset, area_ + cdbOffset + cdbLength);
        return command;
    }
}

void Ring::Complete(const RingCommand& command, const RingAnswer& answer) {
    // Entries are completed strictly in ring order. Until then, Next returns this same entry
    // again.
    if (command.entryOffset != Tail()) throw std::logic_error("completing an entry that is not at the tail");
    std::uint8_t* entry = EntryAt(command.entryOffset);
    const std::uint32_t length = Load<std::uint32_t>(entry + L.hdr_len_op) & ~L.op_mask;
    // The answer overlays the request: everything of it has been read by now.
    std::uint8_t uflags = Load<std::uint8_t>(entry + L.hdr_uflags);
    if (answer.unknownOperation) uflags |= L.uflag_unknown_op;
    entry[L.rsp_scsi_status] = answer.status;
    // Clears what the request left in these bytes, so a short or empty sense is followed by zeros.
    std::memset(entry + L.rsp_sense_buffer, 0, L.sense_size);
    if (!answer.sense.empty())  // an empty vector's data() may be null, which memcpy must not get
        std::memcpy(entry + L.rsp_sense_buffer, answer.sense.data(), std::min<std::size_t>(answer.sense.size(), L.sense_size));
    if (answer.readLength && TakesReadLength()) {
        uflags |= L.uflag_read_len;
        Store<std::uint32_t>(entry + L.rsp_read_len, *answer.readLength);
    }
    Store<std::uint8_t>(entry + L.hdr_uflags, uflags);
    // Comes last: once the tail has passed the entry, the kernel may reuse its space.
    MoveTail(length);
}

std::size_t Ring::ReadData(const RingCommand& command, std::span<std::uint8_t> out) const {
    std::size_t copied = 0;
    for (const DataSpan& s : command.data) {
        // Stops at the shorter side: with two spans of 4096 and room for 6000, it copies 4096 and
        // then 1904.
        const std::size_t n = std::min<std::size_t>(s.length, out.size() - copied);
        std::memcpy(out.data() + copied, area_ + s.offset, n);
        copied += n;
        if (copied == out.size()) break;
    }
    return copied;
}

std::size_t Ring::WriteData(const RingCommand& command, std::span<const std::uint8_t> in) {
    std::size_t copied = 0;
    for (const DataSpan& s : command.data) {
        // When `in` is shorter than the spans, the rest of the data area keeps its old bytes; when
        // it is longer, the surplus is dropped and the return value shows it.
        const std::size_t n = std::min<std::size_t>(s.length, in.size() - copied);
        std::memcpy(area_ + s.offset, in.data() + copied, n);
        copied += n;
        if (copied == in.size()) break;
    }
    return copied;
}

}  // namespace vrx::emu
