// The devices of the simulated computer. Where the drive's documentation is silent they act
// as an MMC drive does: 5/20/00 for an unknown operation code, 5/24/00 for an invalid field
// in the CDB, 5/26/00 for one in the parameter list, unit attention once after power-on
// (6/29/00) and after a disc is loaded (6/28/00), 2/04/01 while a new disc spins up, and
// 2/3A/01 or 2/3A/02 without a disc.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sim/answer.h"
#include "sim/shapes.h"
#include "sim/sim.h"

namespace vrx::sim {

namespace {

Outcome InvalidOpcode() { return Outcome::Check(5, 0x20, 0x00); }
Outcome InvalidField() { return Outcome::Check(5, 0x24, 0x00); }
Outcome InvalidParameter() { return Outcome::Check(5, 0x26, 0x00); }

// Big-endian: bytes 00 01 00 give 256. The call needs its sim:: because this function hides the
// pointer version of the same name.
std::uint32_t Get24(const Cdb& cdb, std::size_t at) { return sim::Get24(&cdb[at]); }

// Fixed-width text without a terminator: shorter text is filled with blanks, longer text is cut at
// the width.
void PutText(std::uint8_t* at, std::size_t width, const std::string& text) {
    std::memset(at, ' ', width);
    std::memcpy(at, text.data(), std::min(width, text.size()));
}


// The 48-byte identity block of buffer 0xF1: the bridge's identity text at offset 16; `sent`
// bytes of it.
Outcome IdentityBlock(const Command& c, const std::string& identity, std::uint32_t sent = 48) {
    std::uint8_t block[48] = {};
    std::memcpy(block, "USB-ATAPI BRIDGE", 16);
    PutText(block + 16, 16, identity);
    // Two limits apply: at most 48 bytes exist, and Transfer cuts further to what the host asked
    // for.
    return Transfer(c, block, std::min<std::uint32_t>(sent, sizeof block));
}

}  // namespace

Outcome Inquiry(const Command& c, const InquiryText& text) {
    std::uint8_t data[96] = {};
    data[0] = text.deviceType;
    data[1] = text.deviceType == 0x05 ? 0x80 : 0x00;  // removable medium
    data[2] = 0x05;                                    // SPC-3
    data[3] = 0x32;
    // Counts the bytes after byte 4: 96 - 5 = 91.
    data[4] = sizeof data - 5;
    PutText(data + 8, 8, text.vendor);
    PutText(data + 16, 16, text.product);
    PutText(data + 32, 4, text.revision);
    PutText(data + 36, 12, text.vendorSpecific);
    return Transfer(c, data, sizeof data);
}

OtherDevice::OtherDevice(InquiryText inquiry, std::string identity)
    : inquiry_(std::move(inquiry)), identity_(std::move(identity)) {}

Outcome OtherDevice::Execute(const Command& c) {
    switch (c.cdb[0]) {
        case op::kInquiry: return Inquiry(c, inquiry_);
        case op::kTestUnitReady: return Outcome::Good();
        case op::kReadBuffer:
            // A device with an empty identity refuses the identity buffer with an invalid field,
            // just as it refuses other buffers; READ BUFFER itself stays a known operation code.
            if (!identity_.empty() && c.cdb[1] == 2 && c.cdb[2] == kIdentityBuffer && Get24(c.cdb, 3) == 0)
                return IdentityBlock(c, identity_);
            return InvalidField();
        default: return InvalidOpcode();
    }
}

VrxDrive::VrxDrive(VrxConfig config) : config_(std::move(config)) {
    discInTray_ = config_.discLoaded;
}

// Three configured ways to vanish, the two counted ones switched off by 0. A power cycle clears
// powerTestStart_ and so brings back a drive lost in the power test, but it leaves the counts of
// closes and counter reads alone.
bool VrxDrive::OnBus(Millis now) const {
    if (config_.dropsOffInPowerTest && powerTestStart_ && now >= *powerTestStart_ + config_.dropOffAfter) return false;
    if (config_.unplugAfterCloses && closes_ >= config_.unplugAfterCloses) return false;
    return !(config_.unplugAfterCounterReads && counterReads_ >= config_.unplugAfterCounterReads);
}

void VrxDrive::Closed(Millis) { ++closes_; }

// The host first gets 6/28/00 once, then 2/04/01 until spinUp has passed.
void VrxDrive::InsertDisc(Millis now) {
    discInTray_ = true;
    trayOpen_ = false;
    stopped_ = false;
    readyAt_ = now + config_.spinUp;
    pendingMediumChanged_ = true;
}

void VrxDrive::RemoveDisc() {
    trayOpen_ = true;
    discInTray_ = false;
}

// Settings that were not saved are lost here, and the counters start from 0. A disc stays in the
// drive, but with eject at power-on set the tray opens, and the drive then reports 2/3A/02.
void VrxDrive::PowerCycle(Millis now) {
    current_ = saved_;
    errors_ = sectors_ = lastFrame_ = 0;
    errorCarry_ = 0;
    powerTestStart_.reset();
    pendingPowerOn_ = true;
    pendingMediumChanged_ = false;
    stopped_ = false;
    trayOpen_ = ejectAtPowerOn_;
    readyAt_ = now + config_.spinUp;
}

// Keeps settings and counters, unlike a power cycle. The next command other than INQUIRY gets
// 6/29/00, and a half-sent quiet-drive pair has to start over.
void VrxDrive::Reset(Millis) {
    pendingPowerOn_ = true;
    alternateJustSent_ = false;
}

void VrxDrive::ReadAudio(std::uint32_t sectors) {
    sectors_ += sectors;
    lastFrame_ += sectors;
    // Fractions of an error are carried to the next call. At a rate of 0.5, 3 sectors give 1.5, so
    // 1 error and 0.5 kept; the next 3 make it 2.0 and add 2 errors.
    errorCarry_ += config_.errorRate * sectors;
    const double whole = std::floor(errorCarry_ + 1e-9);  // 0.00013 * 100000 is 12.99999...
    errors_ += static_cast<std::uint32_t>(whole);
    errorCarry_ -= whole;
}

Outcome VrxDrive::Execute(const Command& c) {
    // The reload happens when the first command after the delay arrives, so spin-up counts from
    // that command and not from the moment the delay ended. Clearing ejectedAt_ makes it happen
    // once per eject.
    if (ejectedAt_ && config_.reloadAfterEject && c.now >= *ejectedAt_ + *config_.reloadAfterEject) {
        ejectedAt_.reset();
        InsertDisc(c.now);
    }
    // The count is last in the chain, so only matching commands raise it, and only the nth is
    // held. A held command never reaches Answer and uses up no unit attention.
    if (const auto& hold = config_.hold; hold && c.cdb[0] == hold->opcode &&
                                         (!hold->bufferId || c.cdb[2] == *hold->bufferId) &&
                                         ++holdMatches_ == hold->nth)
        return Outcome::Held();
    // The identity block is exempt from the configured answer fault, as are commands that bring no
    // data in.
    const bool identity = c.cdb[0] == op::kReadBuffer && c.cdb[1] == 2 && c.cdb[2] == kIdentityBuffer;
    if (config_.answers == AnswerFault::None || c.direction != DataDirection::In || identity) return Answer(c);
    return WithAnswerFault(c);
}

namespace {
// What the host's readers decode of each data-in answer (INQUIRY: up to the end of the
// product revision, as its additional length allows): an answer cut there is still whole.
std::uint32_t BytesTheHostReads(const Command& c) {
    if (c.cdb[0] == op::kInquiry) return 48;
    if (c.cdb[0] != op::kReadBuffer) return c.length;
    switch (c.cdb[2]) {
        case kFeatureStateBuffer: return kFeatureStateBytesRead;
        case kErrorCounterBuffer: return kErrorCounterBytesRead;
        case kMaintenanceBuffer: return kPowerTestBytesRead;
        default: return c.length;
    }
}
}  // namespace

// The drive answers into a buffer of its own; the host gets what the fault leaves of it.
Outcome VrxDrive::WithAnswerFault(const Command& c) {
    std::vector<std::uint8_t> own(c.length);
    Command inner = c;
    inner.data = own.data();
    // The command is really carried out, so side effects such as the count of counter reads happen
    // whatever the host gets to see. Errors pass through unchanged below.
    Outcome o = Answer(inner);
    if (o.status != 0) return o;
    switch (config_.answers) {
        case AnswerFault::Short:
            o.transferred = std::min<std::uint32_t>(o.transferred, 4);
            std::memcpy(c.data, own.data(), o.transferred);
            break;
        case AnswerFault::Empty:
            // The host's buffer is not touched, so only the byte count tells that nothing came.
            o.transferred = 0;
            break;
        case AnswerFault::Exact:
            o.transferred = std::min(o.transferred, BytesTheHostReads(c));
            std::memcpy(c.data, own.data(), o.transferred);
            break;
        case AnswerFault::Garbage:
            // A fixed pattern that starts 89, 240, 135, the third being 391 - 256. It fills the
            // whole length asked for, even where the drive has fewer bytes.
            for (std::uint32_t i = 0; i < c.length; ++i) c.data[i] = static_cast<std::uint8_t>(i * 151 + 89);
            o.transferred = c.length;
            break;
        case AnswerFault::AllOnes:
            std::memset(c.data, 0xFF, c.length);
            o.transferred = c.length;
            break;
        case AnswerFault::None: break;
    }
    return o;
}

Outcome VrxDrive::Answer(const Command& c) {
    // INQUIRY reports no unit attention and leaves it pending.
    if (c.cdb[0] == op::kInquiry) return Inquiry(c, config_.inquiry);
    if (config_.attentionForever) return Outcome::Check(6, 0x28, 0x00);
    // A pending attention takes the place of the command, which is not carried out; the host has
    // to send it again. Each is reported once, power-on first, so a disc inserted after a power
    // cycle costs two commands.
    if (pendingPowerOn_) {
        pendingPowerOn_ = false;
        return Outcome::Check(6, 0x29, 0x00);
    }
    if (pendingMediumChanged_) {
        pendingMediumChanged_ = false;
        return Outcome::Check(6, 0x28, 0x00);
    }
    // Any other command between the two halves of a quiet-drive pair breaks it. INQUIRY and
    // commands answered with an attention have returned above and leave the pair intact.
    if (c.cdb[0] != op::kQuietDrive) alternateJustSent_ = false;
    switch (c.cdb[0]) {
        case op::kTestUnitReady: {
            Outcome o = NotReadyOrNoDisc(c.now);
            return o.status ? o : Outcome::Good();
        }
        case op::kReadBuffer: return ReadBuffer(c);
        case op::kWriteBuffer: return WriteBuffer(c);
        case op::kQuietDrive: return QuietDrive(c);
        case op::kStartStopUnit: return StartStop(c, c.now);
        case op::kReadDiscInformation: return ReadDiscInformation(c, c.now);
        default: return InvalidOpcode();
    }
}

Outcome VrxDrive::NotReadyOrNoDisc(Millis now) const {
    // The missing disc is reported ahead of spin-up. An open tray gives 2/3A/02 even with a disc
    // lying in it.
    if (!discInTray_ || trayOpen_) return Outcome::Check(2, 0x3A, trayOpen_ ? 0x02 : 0x01);
    if (config_.neverReady || now < readyAt_) return Outcome::Check(2, 0x04, 0x01);
    return Outcome::Good();
}

// Reports the settings in effect, not the saved ones. Byte 1 is 254, the 256 bytes less the first
// two.
void VrxDrive::FillFeatureState(std::uint8_t* s) const {
    std::memset(s, 0, 256);
    s[0] = 0x00;
    s[1] = 0xFE;  // length of the block that follows
    s[2] = current_.quietCode;
    s[3] = current_.quietCode;
    s[4] = current_.exactRipOn;
    s[5] = current_.exactRipLevel;
    s[6] = current_.exactRipLevel2;
    s[28] = current_.realTime ? 1 : 0;
    s[29] = config_.realTimeSupport ? 1 : 0;
    s[40] = ejectAtPowerOn_ ? 1 : 0;
    // Applied last, so an override wins over the byte worked out above.
    for (const auto& [offset, value] : featureOverrides) s[offset] = value;
}

Outcome VrxDrive::ReadBuffer(const Command& c) {
    const std::uint8_t mode = c.cdb[1], id = c.cdb[2];
    const std::uint32_t offset = Get24(c.cdb, 3);
    if (mode == 2 && id == kIdentityBuffer && offset == 0) return IdentityBlock(c, config_.bridge, config_.identityAnswer);
    if (mode == 1 && id == kFeatureStateBuffer && offset == 0) {
        std::uint8_t state[256];
        FillFeatureState(state);
        return Transfer(c, state, sizeof state);
    }
    if (mode == 2 && id == kErrorCounterBuffer && offset == 0) {
        std::uint8_t block[32] = {};
        Put32(block, errors_);
        Put32(block + 4, sectors_);
        Put32(block + 8, lastFrame_);
        // OnBus compares this count before the next request, so the read that reaches the limit is
        // still answered and the drive is gone after it.
        ++counterReads_;
        return Transfer(c, block, sizeof block);
    }
    if (mode == 2 && id == kMaintenanceBuffer && offset == kPowerTestOffset) {
        std::uint8_t block[8] = {};
        // Until the test time has passed, or when no test was started, the value reads 0; the host
        // can poll for it.
        if (powerTestStart_ && c.now >= *powerTestStart_ + config_.powerTestTime)
            Put32(block + 4, config_.powerTestValue);
        return Transfer(c, block, sizeof block);
    }
    return InvalidField();
}

Outcome VrxDrive::WriteBuffer(const Command& c) {
    const std::uint8_t mode = c.cdb[1], id = c.cdb[2];
    const std::uint32_t offset = Get24(c.cdb, 3), length = Get24(c.cdb, 6);
    // Handled first because the remaining writes are bare triggers: mode 2 with a length of 0.
    if (mode == 1 && id == kSettingsPageBuffer && offset == 0) return WriteSettingsPage(c);
    if (mode != 2 || length != 0) return InvalidField();
    if (id == kErrorCounterBuffer && offset == 0) {
        errors_ = sectors_ = lastFrame_ = 0;
        // A fraction left over would otherwise count towards the new measurement.
        errorCarry_ = 0;
        return Outcome::Good();
    }
    if (id == kMaintenanceBuffer && offset == kPowerTestOffset) {
        // Starting again restarts both clocks that run from here: the one for the result and the
        // one for dropping off the bus.
        powerTestStart_ = c.now;
        return Outcome::Good();
    }
    if (id == kMaintenanceBuffer && offset == kForceEjectOffset) {
        trayOpen_ = true;
        stopped_ = false;
        // Arms the configured reload. The disc still counts as present, only the tray is open.
        ejectedAt_ = c.now;
        ++forcedEjects_;
        return Outcome::Good();
    }
    return InvalidField();
}

Outcome VrxDrive::WriteSettingsPage(const Command& c) {
    if (Get24(c.cdb, 6) != 256) return InvalidField();
    const std::uint8_t* p = c.data;
    if (p[0] == 0x00 && p[1] == 0x00) return Outcome::Good();  // the empty page selects nothing
    if (p[0] == 0x01 && p[1] == 0x80) {
        const bool off = p[2] == 0 && p[3] == 0 && p[4] == 0;
        const bool perfect = p[2] == 1 && p[3] == 0xFE && p[4] == 0x01;
        const bool master = p[2] == 1 && p[3] == 0x08 && p[4] == 0x40;
        // Everything is checked before the first assignment, so a refused page changes no setting.
        // Bytes 2 to 4 are valid only as one of the three combinations, not each by itself.
        if (!(off || perfect || master) || p[5] > 1 || p[6] > 1) return InvalidParameter();
        current_.exactRipOn = p[2];
        current_.exactRipLevel = p[3];
        current_.exactRipLevel2 = p[4];
        // A drive without the real-time variant keeps it off.
        current_.realTime = p[6] == 1 && config_.realTimeSupport;
        // Saving this page must not save a quiet mode that was set for the session only, since
        // that has a save bit of its own. The saved code is therefore put back after the copy.
        if (p[5] == 1) {
            const std::uint8_t quiet = saved_.quietCode;
            saved_ = current_;
            saved_.quietCode = quiet;
        }
        return Outcome::Good();
    }
    if (p[0] == 0x0F && p[1] == 0x00) {
        if (p[2] > 1) return InvalidParameter();
        ejectAtPowerOn_ = p[2] == 1;  // kept by the drive across power cycles
        return Outcome::Good();
    }
    return InvalidParameter();
}

// The quiet-drive command and its alternate share their form, and a host sends them as a pair,
// the alternate one first. The drive takes a command with the save bit, or one right after an
// alternate one, as the quiet-drive command (code A); any other as the alternate one (code B),
// which it only notes.
Outcome VrxDrive::QuietDrive(const Command& c) {
    const std::uint8_t mode = c.cdb[10];
    // Bit 0x80 must be set, 0x40 means save, and the low six bits are the code.
    if (c.cdb[4] != 0xFE || (mode & 0x80) == 0) return InvalidField();
    const bool save = (mode & 0x40) != 0;
    const bool alternate = !save && !alternateJustSent_;
    const std::uint8_t* table = alternate ? kQuietCodeB : kQuietCodeA;
    const std::uint8_t code = static_cast<std::uint8_t>(mode & 0x3F);
    // The position in the table is the mode, so both tables lead to the same four modes. A code
    // from the wrong table is refused and leaves the pair's state unchanged.
    const std::uint8_t* found = std::find(table, table + 4, code);
    if (found == table + 4) return InvalidField();
    const auto selected = static_cast<QuietMode>(found - table);
    alternateJustSent_ = alternate;
    if (alternate) {
        alternate_ = selected;
        return Outcome::Good();
    }
    current_.quietCode = kQuietCodeA[static_cast<int>(selected)];
    // Without the save bit the mode lasts until the next power cycle, which goes back to the saved
    // code.
    if (save) saved_.quietCode = current_.quietCode;
    return Outcome::Good();
}

Outcome VrxDrive::StartStop(const Command& c, Millis now) {
    // Byte 4 chooses the action: 2 ejects, 3 loads, 1 starts and 0 stops.
    const bool loadEject = (c.cdb[4] & 0x02) != 0, start = (c.cdb[4] & 0x01) != 0;
    if (loadEject && !start) {
        trayOpen_ = true;
        stopped_ = false;
        ejectedAt_ = now;
    } else if (loadEject && start) {
        // Only a disc lying in an open tray counts as newly loaded, with attention and spin-up.
        // Loading with the tray already closed changes nothing, and an empty tray just closes.
        if (trayOpen_ && discInTray_) InsertDisc(now);
        trayOpen_ = false;
    } else {
        // Only an absent disc or an open tray is refused here; a disc still spinning up accepts
        // start and stop.
        if (!discInTray_ || trayOpen_) return NotReadyOrNoDisc(now);
        stopped_ = !start;
    }
    return Outcome::Good();
}

Outcome VrxDrive::ReadDiscInformation(const Command& c, Millis now) {
    Outcome o = NotReadyOrNoDisc(now);
    if (o.status) return o;
    std::uint8_t info[34] = {};
    // 0x20 is 32, the 34 bytes less the two of the length field itself.
    info[1] = 0x20;  // disc information length
    info[2] = 0x0E;  // finalized disc, last session complete
    info[3] = 1;     // first track
    info[4] = 1;     // sessions
    info[5] = 1;
    info[6] = 1;
    info[8] = 0x00;  // CD-DA or CD-ROM
    return Transfer(c, info, sizeof info);
}

}  // namespace vrx::sim
