/*
 * Decodes the drive's feature state into quiet, exact-rip, real-time and eject settings, and turns
 * settings back into commands and settings pages. One read fills a state buffer, which the
 * decoders interpret without sending anything more. Setters that need several writes chain them
 * with &&, so the first request not carried out stops the rest, and the writes before it are not
 * undone.
 */
#include "command/commands.h"

namespace vrx {

namespace {

struct QuietCodes {
    std::uint8_t a, b;
};
// Indexed by QuietMode.
constexpr QuietCodes kQuietCodes[] = {{0, 3}, {1, 0}, {2, 1}, {3, 2}};

struct ExactRipBytes {
    std::uint8_t on, level, level2;
};
// Indexed by ExactRipMode: page bytes 2, 3 and 4.
constexpr ExactRipBytes kExactRipBytes[] = {{0x00, 0x00, 0x00}, {0x01, 0xFE, 0x01}, {0x01, 0x08, 0x40}};

// A setting write's outcome as the sequences take it: the drive's answer is not judged (reading
// the state again shows what it took), but a request not carried out ends the sequence.
bool CarriedOut(bool good) { return good || CurrentDriveTarget().lastAnswer.carriedOut; }

bool SendSettingsPage(const SettingsPage& page) {
    return CarriedOut(WriteVendorBuffer(kSettingsPageWrite, page.data()));
}

}  // namespace

std::uint8_t QuietCodeA(QuietMode mode) { return kQuietCodes[static_cast<int>(mode)].a; }
std::uint8_t QuietCodeB(QuietMode mode) { return kQuietCodes[static_cast<int>(mode)].b; }

// Byte 2 from 0 to 3 is the mode's own number; above that, byte 3 decides, and 2 or an unlisted
// value there counts as Quiet. Bytes 7 and 1 give Performance.
QuietMode DecodeQuietMode(const FeatureState& state) {
    const std::uint8_t code = state.bytes[2];
    if (code <= 3) return static_cast<QuietMode>(code);
    switch (state.bytes[3]) {
        case 0: return QuietMode::Off;
        case 1: return QuietMode::Performance;
        case 3: return QuietMode::PersistentQuiet;
        default: return QuietMode::Quiet;
    }
}

// Byte 4 at zero means Off whatever byte 5 holds; otherwise anything but 0xFE, 0x08 included,
// reads as Master.
ExactRipMode GetExactRipMode(const FeatureState& state) {
    if (state.bytes[4] == 0) return ExactRipMode::Off;
    return state.bytes[5] == 0xFE ? ExactRipMode::Perfect : ExactRipMode::Master;
}

// With both flags set, the mode at index 1 gives 01 80 01 FE 01 01 01.
SettingsPage ExactRipPage(ExactRipMode mode, bool realTime, bool save) {
    const ExactRipBytes& b = kExactRipBytes[static_cast<int>(mode)];
    SettingsPage page{};
    page[0] = 0x01;
    page[1] = 0x80;
    page[2] = b.on;
    page[3] = b.level;
    page[4] = b.level2;
    page[5] = save ? 1 : 0;
    page[6] = realTime ? 1 : 0;
    return page;
}

SettingsPage EjectAtPowerOnPage(bool on) {
    SettingsPage page{};
    page[0] = 0x0F;
    page[2] = on ? 1 : 0;
    return page;
}

bool ReadFeatureState(FeatureState& state) {
    // Zeroed first, so that a read that fills nothing leaves no bytes of an earlier state to
    // decode.
    state.bytes.fill(0);
    return ReadVendorBuffer(kFeatureStateRead, state.bytes.data());
}

QuietMode GetQuietMode() {
    FeatureState state;
    ReadFeatureState(state);
    return DecodeQuietMode(state);
}

bool SetQuietMode(QuietMode mode, bool save) { return CarriedOut(IssueCommand(request::SetQuietMode(mode, save), nullptr)); }

bool SetQuietModeAlt(QuietMode mode) { return CarriedOut(IssueCommand(request::SetQuietModeAlt(mode), nullptr)); }

bool SetExactRipMode(ExactRipMode mode, bool realTime, bool save) {
    return SendSettingsPage(ExactRipPage(mode, realTime, save));
}

// An all-zero page goes out first, and the eject page follows only if that request was carried
// out.
bool SetEjectAtPowerOn(bool on) { return SendSettingsPage(SettingsPage{}) && SendSettingsPage(EjectAtPowerOnPage(on)); }

bool RestoreFactoryDefaults() {
    return SetQuietMode(QuietMode::Quiet, true) && SetExactRipMode(ExactRipMode::Off, false, true) &&
           SetEjectAtPowerOn(false);
}

DriveSettings SettingsFromState(const FeatureState& state) {
    return {DecodeQuietMode(state), GetExactRipMode(state), state.RealTimeOn(), state.EjectAtPowerOn()};
}

// The two false flags mean that no quiet mode is forced and real time is not refused.
bool ApplySettings(const DriveSettings& settings, bool save) {
    return SendSettingWrites(WritesFor(settings, save, false, false));
}

}  // namespace vrx
