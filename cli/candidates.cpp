/*
 * Builds one candidate for each drive letter from C to Z, whether or not a drive exists.
 */
#include "cli/candidates.h"

#include "command/commands.h"

namespace vrx::cli {

std::vector<Candidate> LetterCandidates() {
    std::vector<Candidate> letters;
    for (char letter = 'C'; letter <= 'Z'; ++letter) letters.push_back({std::string(1, letter), DevicePath(letter), letter});
    return letters;
}

}  // namespace vrx::cli
