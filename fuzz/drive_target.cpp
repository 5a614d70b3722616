// The entry point of the targets that work on a fuzzed drive: a fresh drive at the storage
// seam for each input, opened at E, handed to the target's FuzzDrive.
#include "fuzz/fuzzed_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vrx::fuzz::Input input(data, size);
    vrx::fuzz::FuzzedSession session(input);
    vrx::fuzz::FuzzDrive(input, session.drive);
    return 0;
}
