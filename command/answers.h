// What a drive answered, in words for the programs' messages.
#pragma once

#include <string>

#include "command/commands.h"

namespace vrx {

// A failed command's answer with its sense key, ASC and ASCQ:
//   "the drive refused: illegal request, invalid command operation code (5/20/00)";
// a request that was not carried out says why where the system told (the time-out ran out, the
// drive is gone), and a status without sense says so.
std::string DescribeAnswer(const CommandAnswer& answer);

// The sense key and, where known, the meaning of ASC and ASCQ: "not ready, medium not present".
std::string SenseWords(const SenseCode& sense);

}  // namespace vrx
