/*
 * Lists the drive letters C to Z as candidates, and opens a candidate by its letter, or by its
 * path when the letter is 0.
 */
#include "command/candidates.h"

#include "command/commands.h"

namespace vrx {

bool OpenCandidate(const Candidate& c) { return c.letter ? OpenDrive(c.letter) : OpenDevice(c.path); }

std::vector<Candidate> LetterCandidates() {
    std::vector<Candidate> letters;
    for (char letter = 'C'; letter <= 'Z'; ++letter) letters.push_back({std::string(1, letter), DevicePath(letter), letter});
    return letters;
}

}  // namespace vrx
