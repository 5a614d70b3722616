// The Linux backend's unpacking of what SG_IO returns, from any answer of the sg driver to a
// request packed from any pass-through block: it writes only inside the block and the sense
// buffer it was handed, and reports a failed request as not carried out.
#include <algorithm>
#include <memory>

#include "command/sgio.h"
#include "fuzz/fuzzed_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vrx;
    using namespace vrx::fuzz;
    using namespace vrx::sgio;
    Input input(data, size);

    // The block as the caller handed it: any header, any size from the structure up.
    const std::uint32_t blockSize = sizeof(ScsiPassThroughDirect) + input.Byte() % 128;
    std::unique_ptr<std::uint8_t[]> storage(new std::uint8_t[blockSize]());
    auto* block = reinterpret_cast<PassThroughBlock*>(storage.get());
    input.Bytes(storage.get(), sizeof(ScsiPassThroughDirect));
    std::uint8_t buffer[64] = {};
    block->header.DataBuffer = buffer;
    const ScsiPassThroughDirect request = block->header;

    // Packed as the backend packs it, into a sense buffer of the size the backend has.
    std::uint8_t cdb[16];
    constexpr std::uint8_t kSenseCapacity = 64;
    std::unique_ptr<std::uint8_t[]> sense(new std::uint8_t[kSenseCapacity]());
    sg_io_hdr h = PackRequest(request, cdb, sense.get(), kSenseCapacity);
    FUZZ_CHECK(h.cmd_len <= 16 && h.mx_sb_len <= kSenseCapacity && h.mx_sb_len <= request.SenseInfoLength);
    FUZZ_CHECK(h.dxfer_len == 0 ? h.dxferp == nullptr : h.dxfer_len == request.DataTransferLength);

    // What the sg driver wrote back.
    input.Bytes(sense.get(), kSenseCapacity);
    h.status = input.Byte();
    h.masked_status = input.Byte();
    h.msg_status = input.Byte();
    h.sb_len_wr = input.Byte();
    h.host_status = input.Word();
    h.driver_status = input.Word();
    h.resid = static_cast<int>(input.Long());
    h.duration = input.Long();
    h.info = input.Long();

    const bool carriedOut = UnpackResult(h, sense.get(), *block, blockSize);
    const unsigned driver = h.driver_status & 0x0F;
    FUZZ_CHECK(carriedOut == (h.host_status == 0 && (driver == 0 || driver == 0x08)));
    // A block whose sense area lies inside its own header gets what it asked for.
    if (!carriedOut || request.SenseInfoOffset < sizeof request) return 0;
    FUZZ_CHECK(block->header.ScsiStatus == h.status);
    // What was moved: the length asked for less the residue the driver reports (none when
    // negative, nothing when it covers all).
    const std::uint64_t residue = h.resid < 0 ? 0 : static_cast<std::uint64_t>(h.resid);
    FUZZ_CHECK(block->header.DataTransferLength == (residue >= h.dxfer_len ? 0 : h.dxfer_len - residue));
    // The sense bytes the driver wrote, as many as every bound allows, at the block's sense offset.
    if (request.SenseInfoOffset < blockSize) {
        std::size_t n = std::min<std::size_t>({h.sb_len_wr, h.mx_sb_len, request.SenseInfoLength,
                                               blockSize - request.SenseInfoOffset});
        FUZZ_CHECK(std::memcmp(storage.get() + request.SenseInfoOffset, sense.get(), n) == 0);
    }
    // Nothing but the status, the transferred length and the sense area changed.
    ScsiPassThroughDirect after = block->header;
    after.ScsiStatus = request.ScsiStatus;
    after.DataTransferLength = request.DataTransferLength;
    FUZZ_CHECK(std::memcmp(&after, &request, sizeof after) == 0);
    return 0;
}
