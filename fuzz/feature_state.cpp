// The drive's state block (vendor buffer 0xF4) from any answer and transfer length: what the
// Setting page and discctl make of it.
#include "fuzz/fuzzed_drive.h"
#include "pages/page_logic.h"

void vrx::fuzz::FuzzDrive(Input&, FuzzedDrive& drive) {
    FeatureState state;
    state.bytes.fill(0xA5);
    const bool answered = ReadFeatureState(state);
    const std::vector<std::uint8_t> expected = drive.Decoded(state.bytes.size(), kFeatureStateBytesRead);
    FUZZ_CHECK(std::equal(expected.begin(), expected.end(), state.bytes.begin()));  // zero past the transfer
    FUZZ_CHECK(answered == drive.Whole(kFeatureStateBytesRead));  // a short answer is none

    const std::uint8_t* b = state.bytes.data();
    const QuietMode quiet = DecodeQuietMode(state);
    FUZZ_CHECK(static_cast<int>(quiet) <= 3);
    if (b[2] <= 3) FUZZ_CHECK(static_cast<int>(quiet) == b[2]);
    else if (b[3] == 0 || b[3] == 1 || b[3] == 3) FUZZ_CHECK(static_cast<int>(quiet) == b[3]);
    else FUZZ_CHECK(quiet == QuietMode::Quiet);
    const ExactRipMode exactRip = GetExactRipMode(state);
    FUZZ_CHECK(exactRip == (b[4] == 0 ? ExactRipMode::Off : b[5] == 0xFE ? ExactRipMode::Perfect : ExactRipMode::Master));
    const DriveSettings settings = SettingsFromState(state);
    FUZZ_CHECK(settings.quiet == quiet && settings.exactRip == exactRip);
    FUZZ_CHECK(settings.realTime == (b[28] != 0) && state.RealTimeAvailable() == (b[29] != 0));
    FUZZ_CHECK(settings.ejectAtPowerOn == (b[40] == 1));

    // What the Setting page shows for it: one radio of each group ticked exactly when on.
    const pages::QuietView qv = pages::ViewOf(quiet);
    FUZZ_CHECK(qv.ticks.on == (quiet != QuietMode::Off) && qv.radiosEnabled == qv.ticks.on);
    FUZZ_CHECK(qv.ticks.persistent + qv.ticks.quiet + qv.ticks.performance == (qv.ticks.on ? 1 : 0));
    FUZZ_CHECK(pages::QuietSelection(qv.ticks) == quiet);
    const pages::ExactRipView ev = pages::ViewOf(exactRip);
    FUZZ_CHECK(ev.ticks.perfect + ev.ticks.master == (ev.ticks.on ? 1 : 0));
    FUZZ_CHECK(pages::ExactRipSelection(ev.ticks) == exactRip);

    // Reading the quiet mode alone gives the same as decoding the block.
    drive.answers.clear();
    const QuietMode again = GetQuietMode();
    FeatureState second;
    const std::vector<std::uint8_t> block = drive.Decoded(second.bytes.size(), kFeatureStateBytesRead);
    std::copy(block.begin(), block.end(), second.bytes.begin());
    FUZZ_CHECK(again == DecodeQuietMode(second));
}
