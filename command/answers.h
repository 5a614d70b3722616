// What a drive answered, in words for the programs' messages.
#pragma once

#include <string>

#include "command/commands.h"

namespace vrx {

// A failed command's answer with its sense key, ASC and ASCQ:
//   "the drive refused: illegal request, invalid command operation code (5/20/00)";
// a request that was not carried out says why where the system told (the time-out ran out, the
// drive is gone), a status without sense says so, and a GOOD answer shorter than its reader
// needs says how short: "the drive answered 4 of 41 bytes".
std::string DescribeAnswer(const CommandAnswer& answer);

// The sense key and, where known, the meaning of ASC and ASCQ: "not ready, medium not present".
std::string SenseWords(const SenseCode& sense);

}  // namespace vrx
