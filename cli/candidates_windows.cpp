/*
 * Offers the drive letters as candidates, with one fixed access hint.
 */
#include "cli/candidates.h"

namespace vrx::cli {

std::vector<Candidate> SystemCandidates() { return LetterCandidates(); }

std::string AccessHint(const std::string&) { return "run discctl as a user who may use the drive"; }

}  // namespace vrx::cli
