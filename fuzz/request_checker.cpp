// The simulated computer's request checker on any pass-through block, and the simulated
// devices on every request it lets through: a sound request is carried out and answered in
// bounds, any other is refused and reported. Several requests in a row reach one computer.
#include <memory>

#include "fuzz/fuzzed_drive.h"
#include "sim/sim.h"

namespace {

constexpr std::uint32_t kLargestBlock = 512;
constexpr std::uint32_t kLargestTransfer = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vrx;
    using namespace vrx::fuzz;
    Input input(data, size);
    sim::Computer computer;
    computer.KeepTrace(true);
    const std::uint8_t setUp = input.Byte();
    sim::VrxConfig config;
    config.realTimeSupport = setUp & 1;
    config.discLoaded = setUp & 2;
    config.dropsOffInPowerTest = setUp & 4;
    if (setUp & 8) computer.AttachOtherOptical('E');
    else computer.AttachVrx('E', config);
    const NativeHandle handle = computer.Open("\\\\.\\E:", DeviceAccess::ReadWrite);
    FUZZ_CHECK(handle != kNoHandle);

    for (int requests = 0; requests < 64 && !input.Empty(); ++requests) {
        const std::uint8_t shape = input.Byte();
        computer.Advance(std::chrono::milliseconds(input.Byte() * 250));
        const std::uint32_t inSize = input.Word() % (kLargestBlock + 1);
        const std::uint32_t outSize = shape & 1 ? inSize : input.Word() % (kLargestBlock + 1);
        std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[kLargestBlock + 8]());
        input.Bytes(block.get(), inSize);
        void* out = shape & 2 ? block.get() : static_cast<void*>(block.get() + 8);
        std::string fault = sim::CheckRequest(block.get(), inSize, out, outSize);

        // A sound request gets a real buffer of the length it names, so the device can use it.
        std::unique_ptr<std::uint8_t[]> buffer;
        if (fault.empty()) {
            auto& h = *reinterpret_cast<ScsiPassThroughDirect*>(block.get());
            if (h.DataTransferLength > kLargestTransfer) continue;
            if (h.DataTransferLength) {
                buffer.reset(new std::uint8_t[h.DataTransferLength]());
                input.Bytes(buffer.get(), h.DataTransferLength);
                h.DataBuffer = buffer.get();
            }
            FUZZ_CHECK(sim::CheckRequest(block.get(), inSize, out, outSize).empty());
        }
        const std::size_t violations = computer.Violations().size();
        const std::size_t traced = computer.Trace().size();
        const bool carriedOut = computer.Control(handle, kIoctlScsiPassThroughDirect, block.get(), inSize, out, outSize);
        FUZZ_CHECK(computer.Trace().size() == traced + 1);
        const sim::TraceEntry& entry = computer.Trace().back();
        if (!fault.empty() || !carriedOut) {
            FUZZ_CHECK(!carriedOut && entry.kind == sim::TraceEntry::Kind::Failed);
            // Refused for its form, or because the drive has dropped off the bus.
            FUZZ_CHECK(computer.Violations().size() == violations + (fault.empty() ? 0 : 1));
            FUZZ_CHECK(fault.empty() || computer.Violations().back().find(fault) != std::string::npos);
            continue;
        }
        FUZZ_CHECK(computer.Violations().size() == violations && entry.kind == sim::TraceEntry::Kind::Command);
        const auto& h = *reinterpret_cast<const ScsiPassThroughDirect*>(block.get());
        FUZZ_CHECK(h.ScsiStatus == 0 || h.ScsiStatus == kCheckCondition);
        if (h.ScsiStatus != 0) FUZZ_CHECK(block[h.SenseInfoOffset] == 0x70);
        FUZZ_CHECK(entry.dataIn.size() <= entry.length);
        if (h.DataIn == static_cast<std::uint8_t>(DataDirection::In)) FUZZ_CHECK(h.DataTransferLength == entry.dataIn.size());
        FUZZ_CHECK(!sim::FormatTraceEntry(entry).empty());
    }
    computer.Close(handle);
    return 0;
}
