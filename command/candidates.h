// The devices the programs look at (discctl, and discpanel on Linux), and what the system says
// about reaching them.
#pragma once

#include <string>
#include <vector>

namespace vrx {

struct Candidate {
    std::string name;  // what the user calls it: "E" (a drive letter) or "sr0"
    std::string path;  // the device path to open; "" when the system has no node for it
    char letter = 0;   // the drive letter, on Windows and the simulated drive
};

// Makes the candidate the drive that commands go to: by its letter where it has one, else by
// its path (OpenDrive, OpenDevice).
bool OpenCandidate(const Candidate& candidate);

// Drive letters C to Z, as Windows names them.
std::vector<Candidate> LetterCandidates();

// The optical devices of this system: drive letters on Windows, sysfs on Linux.
std::vector<Candidate> SystemCandidates();

// What the user can do when the node cannot be opened for lack of rights ("" if nothing).
std::string AccessHint(const std::string& path);

// What to look at when the system shows no optical drive at all.
std::string NoDriveHint();

}  // namespace vrx
