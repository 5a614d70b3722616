/*
 * Reads both facts from descriptor 0 and reports a query that fails as false.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "cli/standard_input.h"

namespace vrx::cli {

InputFacts StandardInputFacts() {
    struct stat node;
    // fstat must come first, since node is filled in only when it succeeds.
    const bool characterDevice = ::fstat(STDIN_FILENO, &node) == 0 && S_ISCHR(node.st_mode);
    return {::isatty(STDIN_FILENO) != 0, characterDevice};
}

}  // namespace vrx::cli
