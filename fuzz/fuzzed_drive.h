// What the fuzz targets share: a reader over the fuzzer's bytes, a check that ends the run
// with a message, and a drive at the storage seam that answers every request from those bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command/commands.h"
#include "command/passthrough.h"
#include "command/storage.h"

namespace vrx::fuzz {

// Ends the run when a property does not hold: the fuzzer reports it as a finding, the replay
// as a failure.
#define FUZZ_CHECK(condition)                                                                   \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

// Takes bytes from the front of the input; past its end every read gives zeros.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Most significant byte first. The two reads are separate statements: the operands of one
    // expression are read in no fixed order, which gcc and clang take differently.
    std::uint16_t Word() {
        const std::uint16_t high = Byte();
        return static_cast<std::uint16_t>(high << 8 | Byte());
    }
    std::uint32_t Long() {
        const std::uint32_t high = Word();
        return high << 16 | Word();
    }
    // Up to `count` bytes into `into`; returns how many there were.
    std::size_t Bytes(void* into, std::size_t count) {
        const std::size_t n = count < Left() ? count : Left();
        if (n) std::memcpy(into, data_ + at_, n);
        at_ += n;
        return n;
    }
    std::size_t Left() const { return size_ - at_; }
    bool Empty() const { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// One answer as the drive gave it, for the targets' checks.
struct Answer {
    bool refused = false;          // the system did not carry the request out
    std::uint8_t status = 0;       // SCSI status
    std::uint8_t sense[32] = {};   // the sense area as the block returned it
    std::vector<std::uint8_t> data; // the bytes written into the host's buffer
    std::uint8_t cdb0 = 0;         // operation code of the command answered
    std::uint8_t cdb[12] = {};     // the command answered
    std::uint32_t asked = 0;       // the transfer length of the request
};

// Every device path opens; every pass-through request is answered from the input:
//   1 byte   bit 0: the request is refused (DeviceIoControl fails); nothing else is read
//   1 byte   SCSI status
//   1 byte   how many sense bytes follow (at most the 18 asked for), then those bytes
//   2 bytes  how many data bytes the drive transfers (capped at the length asked for),
//            then those bytes (fewer when the input ends)
// Past the end of the input, each request is answered GOOD with no data.
class FuzzedDrive final : public StorageSystem {
public:
    explicit FuzzedDrive(Input& input) : input_(input) {}

    NativeHandle Open(const std::string&, DeviceAccess) override { return ++opened_; }
    void Close(NativeHandle) override {}
    // Counts the waits for a drive becoming ready; the others (the look for a drive gone after
    // a failed request) are counted apart.
    void Pause(std::chrono::milliseconds duration) override {
        if (duration == kBecomingReadyPause) ++pauses;
        else ++otherPauses;
    }

    bool Control(NativeHandle, std::uint32_t code, void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize) override {
        if (code != kIoctlScsiPassThroughDirect) return true;
        FUZZ_CHECK(in == out && inSize == outSize && inSize == sizeof(PassThroughBlock));
        auto& block = *static_cast<PassThroughBlock*>(out);
        ScsiPassThroughDirect& h = block.header;
        Answer a;
        a.cdb0 = h.Cdb[0];
        std::memcpy(a.cdb, h.Cdb, sizeof a.cdb);
        a.asked = h.DataTransferLength;
        a.refused = (input_.Byte() & 1) != 0;
        if (!a.refused) {
            h.ScsiStatus = a.status = input_.Byte();
            std::size_t senseCount = input_.Byte();
            if (senseCount > kSenseLength) senseCount = kSenseLength;
            input_.Bytes(block.sense, senseCount);
            std::memcpy(a.sense, block.sense, sizeof a.sense);
            std::uint32_t count = input_.Word();
            if (count > h.DataTransferLength || h.DataIn != static_cast<std::uint8_t>(DataDirection::In))
                count = h.DataIn == static_cast<std::uint8_t>(DataDirection::In) ? h.DataTransferLength : 0;
            a.data.resize(count);
            a.data.resize(input_.Bytes(a.data.data(), count));
            if (!a.data.empty()) std::memcpy(h.DataBuffer, a.data.data(), a.data.size());
            h.DataTransferLength = static_cast<std::uint32_t>(a.data.size());
        }
        answers.push_back(a);
        return !a.refused;
    }

    // What a read whose decoder reads `needed` bytes hands it, in a host buffer of `size`: the
    // last answer's data when that answer was GOOD with at least `needed` bytes (zeros past
    // them), and zeros otherwise (a failed read, a short answer). Whole() says which.
    bool Whole(std::size_t needed) const {
        return !answers.empty() && !answers.back().refused && answers.back().status == 0 &&
               answers.back().data.size() >= needed;
    }
    std::vector<std::uint8_t> Decoded(std::size_t size, std::size_t needed) const {
        std::vector<std::uint8_t> buffer(size);
        if (!Whole(needed)) return buffer;
        const std::vector<std::uint8_t>& data = answers.back().data;
        std::memcpy(buffer.data(), data.data(), data.size() < size ? data.size() : size);
        return buffer;
    }

    std::vector<Answer> answers;
    int pauses = 0, otherPauses = 0;

private:
    Input& input_;
    NativeHandle opened_ = 0x100;
};

// Plugs a fuzzed drive in at the seam with a drive opened on it, for one run.
class FuzzedSession {
public:
    explicit FuzzedSession(Input& input) : drive(input) { OpenDrive('E'); }

    FuzzedDrive drive;

private:
    StorageScope scope_{drive};
};

// What a target does with a drive that answers from its input; drive_target.cpp makes it the
// fuzzer's entry point, with the drive plugged in at the seam and opened at E.
void FuzzDrive(Input& input, FuzzedDrive& drive);

// Big-endian 32-bit number at `p`.
inline std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace vrx::fuzz
