#include "emu/mmc_personality.h"

#include <cstring>
#include <string>
#include <vector>

#include "sim/answer.h"
#include "sim/shapes.h"

namespace vrx::emu {

namespace {

using sim::Put16;
using sim::Put32;
using sim::Transfer;

namespace op = sim::op;

// The disc the drive holds when it holds one: a CD of this many blocks (sim::kBlockSize).
constexpr std::uint32_t kDiscBlocks = 300000;

sim::Outcome InvalidField() { return sim::Outcome::Check(5, 0x24, 0x00); }

// INQUIRY from the drive's own strings: the same 96 bytes the drive gives behind the seam, and
// the vital product data pages a host's scan asks for.
sim::Outcome InquiryWithPages(const sim::Command& c, const sim::InquiryText& text) {
    const bool evpd = (c.cdb[1] & 0x01) != 0;
    if (!evpd) {
        if (c.cdb[2] != 0) return InvalidField();
        return sim::Inquiry(c, text);
    }
    std::uint8_t page[64] = {};
    page[0] = text.deviceType;
    page[1] = c.cdb[2];
    if (c.cdb[2] == 0x00) {  // the pages there are
        page[3] = 2;
        page[4] = 0x00;
        page[5] = 0x80;
        return Transfer(c, page, 6);
    }
    if (c.cdb[2] == 0x80) {  // unit serial number
        const std::string serial = text.vendorSpecific.substr(0, text.vendorSpecific.find(' '));
        page[3] = static_cast<std::uint8_t>(serial.size());
        std::memcpy(page + 4, serial.data(), serial.size());
        return Transfer(c, page, 4 + serial.size());
    }
    return InvalidField();
}

// Capabilities page 2A: reads CD and DVD, ejects and locks its tray.
std::vector<std::uint8_t> CapabilitiesPage() {
    std::vector<std::uint8_t> p(28, 0);
    p[0] = 0x2A;
    p[1] = static_cast<std::uint8_t>(p.size() - 2);
    p[2] = 0x3F;  // reads CD-R, CD-RW, method 2, DVD-ROM, DVD-R, DVD-RAM
    p[3] = 0x37;  // writes CD-R, CD-RW, DVD-R, DVD-RAM, test write
    p[4] = 0x71;  // audio play, multi-session, mode 2 forms
    p[5] = 0xFF;  // CD-DA commands, accurate stream, R-W, C2 pointers, ISRC, UPC, barcode
    p[6] = 0x29;  // tray loading, eject, lock
    p[7] = 0x03;  // separate volume, separate channel mute
    Put16(&p[12], 2);     // volume levels
    Put16(&p[14], 1024);  // buffer size in KiB
    return p;
}

sim::Outcome ModeSense(const sim::Command& c) {
    const bool ten = c.cdb[0] == op::kModeSense10;
    const std::uint8_t page = c.cdb[2] & 0x3F;
    if (page != 0x2A && page != 0x3F) return InvalidField();
    const std::vector<std::uint8_t> caps = CapabilitiesPage();
    std::vector<std::uint8_t> data(ten ? 8 : 4, 0);
    data.insert(data.end(), caps.begin(), caps.end());
    if (ten)
        Put16(data.data(), static_cast<std::uint32_t>(data.size() - 2));
    else
        data[0] = static_cast<std::uint8_t>(data.size() - 1);
    return Transfer(c, data.data(), data.size());
}

// GET CONFIGURATION: the feature header with the current profile and, from feature 0 on, the
// profile list.
sim::Outcome GetConfiguration(const sim::Command& c, bool mediaPresent) {
    static constexpr std::uint16_t kProfiles[] = {0x0043, 0x0040, 0x0012, 0x0010, 0x000A, 0x0009, 0x0008};
    const std::uint16_t current = mediaPresent ? 0x0008 : 0x0000;
    const std::uint16_t start = static_cast<std::uint16_t>(c.cdb[2] << 8 | c.cdb[3]);
    std::vector<std::uint8_t> data(8, 0);
    Put16(&data[6], current);
    if (start == 0 && (c.cdb[1] & 0x03) != 0x03) {
        const std::size_t at = data.size();
        data.resize(at + 4 + 4 * std::size(kProfiles), 0);
        data[at + 2] = 0x03;  // persistent, current
        data[at + 3] = static_cast<std::uint8_t>(4 * std::size(kProfiles));
        for (std::size_t i = 0; i < std::size(kProfiles); ++i) {
            Put16(&data[at + 4 + 4 * i], kProfiles[i]);
            data[at + 4 + 4 * i + 2] = kProfiles[i] == current ? 1 : 0;
        }
    }
    Put32(data.data(), static_cast<std::uint32_t>(data.size() - 4));
    return Transfer(c, data.data(), data.size());
}

sim::Outcome ReadCapacity(const sim::Command& c) {
    std::uint8_t data[8];
    Put32(data, kDiscBlocks - 1);
    Put32(data + 4, sim::kBlockSize);
    return Transfer(c, data, sizeof data);
}

// READ TOC formats 0 (one audio track and the lead-out) and 1 (the one session).
sim::Outcome ReadToc(const sim::Command& c) {
    const bool msf = (c.cdb[1] & 0x02) != 0;
    const std::uint8_t format = c.cdb[2] & 0x0F;
    auto address = [msf](std::uint8_t* p, std::uint32_t lba) {
        if (!msf) return Put32(p, lba);
        const std::uint32_t frames = lba + 150;
        p[0] = 0;
        p[1] = static_cast<std::uint8_t>(frames / (75 * 60));
        p[2] = static_cast<std::uint8_t>(frames / 75 % 60);
        p[3] = static_cast<std::uint8_t>(frames % 75);
    };
    std::vector<std::uint8_t> data(4, 0);
    data[2] = data[3] = 1;
    auto descriptor = [&](std::uint8_t track, std::uint32_t lba) {
        const std::size_t at = data.size();
        data.resize(at + 8, 0);
        data[at + 1] = 0x10;  // ADR 1, audio
        data[at + 2] = track;
        address(&data[at + 4], lba);
    };
    if (format == 0) {
        if (c.cdb[6] > 1 && c.cdb[6] != 0xAA) return InvalidField();
        if (c.cdb[6] <= 1) descriptor(1, 0);
        descriptor(0xAA, kDiscBlocks);
    } else if (format == 1) {
        descriptor(1, 0);
    } else {
        return InvalidField();
    }
    Put16(data.data(), static_cast<std::uint32_t>(data.size() - 2));
    return Transfer(c, data.data(), data.size());
}

}  // namespace

MmcPersonality::MmcPersonality(sim::Device& device)
    : device_(device), drive_(dynamic_cast<sim::VrxDrive*>(&device)) {}

bool MmcPersonality::MediaPresent() const { return drive_ && drive_->DiscInTray() && !drive_->TrayOpen(); }

sim::Outcome MmcPersonality::Readiness(sim::Millis now) {
    if (!drive_) return sim::Outcome::Good();
    if (drive_->TrayOpen()) return sim::Outcome::Check(2, 0x3A, 0x02);
    if (!drive_->DiscInTray()) return sim::Outcome::Check(2, 0x3A, 0x01);
    // The model knows when its disc has spun up; asking it again costs nothing once it has
    // passed its unit-attention check.
    sim::Command tur;
    tur.now = now;
    return device_.Execute(tur);
}

// Media events: a new disc once after one appeared, a removal once after it went.
sim::Outcome MmcPersonality::GetEventStatus(const sim::Command& c) {
    if ((c.cdb[1] & 0x01) == 0) return InvalidField();  // only the polled form
    const bool present = MediaPresent();
    const bool open = drive_ && drive_->TrayOpen();
    std::uint8_t data[8] = {};
    data[3] = 0x10;  // supported: media class
    if ((c.cdb[4] & 0x10) == 0) {
        data[2] = 0x80;  // no event available
        Put16(data, 2);
        return Transfer(c, data, 4);
    }
    Put16(data, 6);
    data[2] = 0x04;  // media class
    std::uint8_t event = 0;
    if (mediaKnown_ && present != lastMediaPresent_) event = present ? 2 : 3;
    mediaKnown_ = true;
    lastMediaPresent_ = present;
    data[4] = event;
    data[5] = static_cast<std::uint8_t>((present ? 0x02 : 0) | (open ? 0x01 : 0));
    return Transfer(c, data, sizeof data);
}

std::optional<sim::Outcome> MmcPersonality::Before(const sim::Command& c) {
    switch (c.cdb[0]) {
        case op::kInquiry:
            if (drive_) return InquiryWithPages(c, drive_->Config().inquiry);
            return std::nullopt;
        case op::kRequestSense: {
            const auto none = sim::FixedSense({});
            return Transfer(c, none.data(), none.size());
        }
        case op::kGetConfiguration: return GetConfiguration(c, MediaPresent());
        case op::kGetEventStatus: return GetEventStatus(c);
        default: return std::nullopt;
    }
}

sim::Outcome MmcPersonality::After(const sim::Command& c) {
    switch (c.cdb[0]) {
        case op::kPreventAllow: return sim::Outcome::Good();
        case op::kModeSense6:
        case op::kModeSense10: return ModeSense(c);
        case op::kReadCapacity:
        case op::kReadToc:
        case op::kRead10: {
            const sim::Outcome ready = Readiness(c.now);
            if (ready.status) return ready;
            if (c.cdb[0] == op::kReadCapacity) return ReadCapacity(c);
            if (c.cdb[0] == op::kReadToc) return ReadToc(c);
            if (c.length) std::memset(c.data, 0, c.length);  // blank sectors
            return sim::Outcome::Good(c.length);
        }
        default: return sim::Outcome::Check(5, 0x20, 0x00);
    }
}

}  // namespace vrx::emu
