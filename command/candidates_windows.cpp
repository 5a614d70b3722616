/*
 * Supplies the Windows answers for drive discovery: candidates come from the drive letters, and
 * both hints are fixed texts, whatever path is passed.
 */
#include "command/candidates.h"

namespace vrx {

std::vector<Candidate> SystemCandidates() { return LetterCandidates(); }

std::string AccessHint(const std::string&) { return "run discctl as a user who may use the drive"; }

std::string NoDriveHint() {
    return "Check that the drive is switched on and its USB cable plugged in, and that it appears with a drive "
           "letter in File Explorer.";
}

}  // namespace vrx
