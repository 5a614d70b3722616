// A command trace read back from any text (the files people send with reports): reading never
// fails in any other way than giving no entry, every entry it reads formats back to exactly
// its own text, and the data of a whole trace stays within its bound.
#include <string>
#include <string_view>

#include "command/trace_reader.h"
#include "fuzz/fuzzed_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vrx;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::size_t total = 0;
    for (const TraceRecord& record : ReadTrace(text)) {
        if (!record.entry) continue;
        FUZZ_CHECK(FormatTraceEntry(*record.entry) == record.text);
        total += record.entry->dataOut.size() + record.entry->dataIn.size() + record.entry->senseBytes.size();
    }
    FUZZ_CHECK(total <= kMaxTraceTotal);

    // The whole input as the text of one entry.
    if (const auto entry = ParseTraceEntry(text)) FUZZ_CHECK(FormatTraceEntry(*entry) == text);
    return 0;
}
