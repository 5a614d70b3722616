/*
 * Runs a table of sense triples (key, ASC, ASCQ) through ClassifySense and compares each result
 * with the expected CommandStatus. Recognised triples stand beside near misses that differ in a
 * single byte, so a match that is too loose shows up as a wrong status. OtherError is the answer
 * expected for a triple with no row of its own.
 */
#include <gtest/gtest.h>

#include "command/commands.h"

namespace vrx {
namespace {

struct SenseCase {
    std::uint8_t key, asc, ascq;
    CommandStatus expected;
};

// The key is compared as a whole byte: 0x22 and 0x86 have the low digits of 0x02 and 0x06 but come
// out as OtherError.
TEST(ClassifySense, EveryRowAndEdge) {
    const SenseCase cases[] = {
        {0x00, 0x00, 0x00, CommandStatus::NoSense},
        {0x00, 0x01, 0x00, CommandStatus::OtherError},  // key 0 with an ASC
        {0x00, 0x00, 0x01, CommandStatus::OtherError},  // key 0 with an ASCQ
        {0x01, 0x00, 0x00, CommandStatus::OtherError},
        {0x02, 0x04, 0x01, CommandStatus::BecomingReady},
        {0x22, 0x04, 0x01, CommandStatus::OtherError},  // incorrect-length bit set: not a key
        {0x02, 0x04, 0x00, CommandStatus::OtherError},
        {0x02, 0x04, 0x02, CommandStatus::InitializingCommandRequired},
        {0x02, 0x04, 0x08, CommandStatus::LongWriteInProgress},
        {0x02, 0x3A, 0x00, CommandStatus::MediumNotPresent},
        {0x02, 0x3A, 0x01, CommandStatus::MediumNotPresent},
        {0x02, 0x3A, 0x02, CommandStatus::MediumNotPresent},
        {0x02, 0x3A, 0x03, CommandStatus::OtherError},
        {0x03, 0x3A, 0x00, CommandStatus::OtherError},
        {0x04, 0x08, 0x01, CommandStatus::CommunicationTimeout},
        {0x04, 0x08, 0x00, CommandStatus::OtherError},
        {0x04, 0x4C, 0x00, CommandStatus::SelfConfigurationFailed},
        {0x05, 0x24, 0x00, CommandStatus::OtherError},
        {0x06, 0x28, 0x00, CommandStatus::MediumMayHaveChanged},
        {0x06, 0x29, 0x00, CommandStatus::PowerOnReset},
        {0x06, 0x29, 0x01, CommandStatus::OtherError},
        {0x86, 0x28, 0x00, CommandStatus::OtherError},  // flag bit on a unit attention
        {0x07, 0x00, 0x00, CommandStatus::OtherError},
        {0xFF, 0xFF, 0xFF, CommandStatus::OtherError},
    };
    // EXPECT keeps the loop going after a mismatch. The int casts print numbers where a uint8_t
    // would print as a character, in decimal: 0x3A reads 58.
    for (const SenseCase& c : cases) {
        EXPECT_EQ(ClassifySense(c.key, c.asc, c.ascq), c.expected)
            << "sense " << int(c.key) << "/" << int(c.asc) << "/" << int(c.ascq);
    }
}

}  // namespace
}  // namespace vrx
