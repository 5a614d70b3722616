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

// Why the candidate's path did not open, without the path: "no such device",
// "permission denied; <hint>", "not a SCSI generic device (...)", "error 5".
std::string OpenProblem(const DoctorFacts& facts);

// A drive's single-byte text as a terminal shows it safely: anything but printable ASCII is '?'.
std::string PrintableText(const std::string& text);

// True when the verdict says the drive is supported.
bool DoctorSupported(const DoctorFacts& facts);

// What a user who may not open the node at `path` can do, from the node's permission bits
// (`mode`, as stat gives them) and its group: join the group when the group may read and
// write it (and is not root's), otherwise a udev rule that gives the drive to a group.
std::string AccessHintFor(const std::string& path, unsigned mode, unsigned gid, const std::string& groupName);

}  // namespace vrx::cli
