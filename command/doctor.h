// "Why is my drive not listed?": one line per device, from what probing it found.
#pragma once

#include <string>

#include "command/candidates.h"
#include "command/commands.h"

namespace vrx {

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

// Probes the candidate and leaves it closed: for a supported drive also its label when
// `withLabel` (one more command), and for a node this user may not open what to do about it
// when `withAccessHint` (what the system allows says nothing about the simulated drive).
DoctorFacts Examine(const Candidate& candidate, bool withLabel, bool withAccessHint);

// What a user who may not open the node at `path` can do. When the discctl package's udev rule
// is installed and covers the device (a VRX-K210 by the INQUIRY strings that sysfs shows), that
// rule is the way: it gives the node to the user logged in at the computer itself. Otherwise it
// follows the node's permission bits (`mode`, as stat gives them) and its group: join the group
// when the group may read and write it (and is not root's), else a udev rule that gives the
// drive to a group.
std::string AccessHintFor(const std::string& path, unsigned mode, unsigned gid, const std::string& groupName,
                          bool ruleCovers = false);

// The udev rule of the discctl package, where it installs it.
inline constexpr char kUdevRuleFile[] = "/usr/lib/udev/rules.d/70-vrx-k210.rules";

}  // namespace vrx
