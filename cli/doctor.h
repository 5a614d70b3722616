// "Why is my drive not listed?": one line per device, from what probing it found.
#pragma once

#include <string>

#include "cli/candidates.h"
#include "command/commands.h"

namespace vrx::cli {

struct DoctorFacts {
    Candidate candidate;
    Probe probe;            // meaningful when the candidate has a path
    std::string label;      // the drive's label, for a supported drive
    std::string accessHint; // for a node that may not be opened
};

// The verdict, without the device's name in front.
std::string DoctorVerdict(const DoctorFacts& facts);

// A drive's single-byte text as a terminal shows it safely: anything but printable ASCII is '?'.
std::string PrintableText(const std::string& text);

// True when the verdict says the drive is supported.
bool DoctorSupported(const DoctorFacts& facts);

}  // namespace vrx::cli
