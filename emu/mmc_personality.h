// The virtual drive's second personality: what a host's own optical-drive driver sends when it
// attaches the drive and opens it, answered as an MMC drive answers. The device model knows only
// the commands the drive's programs send; these are the rest.
//
// Before the model: INQUIRY (standard and the vital product data pages 00 and 80), REQUEST SENSE,
// GET CONFIGURATION and GET EVENT STATUS NOTIFICATION; they never report a unit attention.
// After the model has answered an operation code it does not know (5/20/00), and so after its
// unit-attention check: READ CAPACITY, MODE SENSE (page 2A), READ TOC, PREVENT ALLOW MEDIUM
// REMOVAL and READ(10); any other operation code keeps the model's 5/20/00.
#pragma once

#include <optional>

#include "sim/sim.h"

namespace vrx::emu {

class MmcPersonality {
public:
    // `device` must outlive the personality; when it is the VRX-K210, INQUIRY comes from its
    // own strings and the disc from its tray.
    explicit MmcPersonality(sim::Device& device);

    // The answer to a command served before the model, or empty when the model answers it.
    std::optional<sim::Outcome> Before(const sim::Command& command);
    // The answer to a command the model does not know.
    sim::Outcome After(const sim::Command& command);
    // The drive was reset: media events are reported from scratch.
    void Reset() { mediaKnown_ = false; }

private:
    sim::Outcome Readiness(sim::Millis now);
    sim::Outcome GetEventStatus(const sim::Command& command);
    bool MediaPresent() const;

    sim::Device& device_;
    sim::VrxDrive* drive_;  // null for other devices
    bool lastMediaPresent_ = false;
    bool mediaKnown_ = false;
};

}  // namespace vrx::emu
