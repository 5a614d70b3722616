/*
 * Puts a failed command's answer into one phrase for a message. DescribeAnswer asks in turn
 * whether the request was carried out, whether enough data came and whether the status is other
 * than CHECK CONDITION (0x02); only then does it turn to the sense data, which SenseWords puts
 * into words. The order matters, because each step relies on what the earlier ones have ruled out.
 */
#include "command/answers.h"

#include <cstdio>
#include <string>

namespace vrx {

namespace {

// Indexed by the sense key, so the order carries the meaning: "illegal request" has to stay at 5.
constexpr const char* kKeyNames[16] = {
    "no sense",        "recovered error", "not ready",     "medium error",
    "hardware error",  "illegal request", "unit attention", "data protect",
    "blank check",     "vendor specific", "copy aborted",  "aborted command",
    "key 0xC",         "volume overflow", "miscompare",    "key 0xF",
};

struct AscText {
    std::uint8_t asc, ascq;
    const char* text;
};

// The additional sense codes a drive of this kind reports, from the SCSI and MMC command sets.
constexpr AscText kAscTexts[] = {
    {0x04, 0x00, "not ready, cause not reportable"},
    {0x04, 0x01, "becoming ready"},
    {0x04, 0x02, "an initializing command is required"},
    {0x04, 0x08, "long write in progress"},
    {0x08, 0x01, "communication time-out"},
    {0x11, 0x00, "unrecovered read error"},
    {0x1A, 0x00, "parameter list length error"},
    {0x20, 0x00, "invalid command operation code"},
    {0x21, 0x00, "logical block address out of range"},
    {0x24, 0x00, "invalid field in the command"},
    {0x25, 0x00, "logical unit not supported"},
    {0x26, 0x00, "invalid field in the parameter list"},
    {0x28, 0x00, "medium may have changed"},
    {0x29, 0x00, "power on or reset"},
    {0x2C, 0x00, "command sequence error"},
    {0x30, 0x00, "incompatible medium"},
    {0x3A, 0x00, "medium not present"},
    {0x3A, 0x01, "medium not present, tray closed"},
    {0x3A, 0x02, "medium not present, tray open"},
    {0x3E, 0x00, "logical unit has not configured itself yet"},
    {0x44, 0x00, "internal target failure"},
    {0x4C, 0x00, "logical unit failed self-configuration"},
    {0x53, 0x00, "media load or eject failed"},
    {0x53, 0x02, "medium removal prevented"},
    {0x5A, 0x01, "operator medium removal request"},
};

// CHECK CONDITION does not get here, as DescribeAnswer explains it by its sense data instead.
const char* StatusWords(std::uint8_t status) {
    switch (status) {
        case 0x08: return "busy";
        case 0x18: return "reservation conflict";
        case 0x28: return "task set full";
        case 0x40: return "task aborted";
        default: return "an unexpected status";
    }
}

}  // namespace

// The mask keeps the index within the 16 names whatever the key holds. An entry must match in both
// asc and ascq, else the key's name stands alone: 2/3A/01 gives "not ready, medium not present,
// tray closed", but 2/3A/7F gives just "not ready".
std::string SenseWords(const SenseCode& sense) {
    std::string words = kKeyNames[sense.key & 0x0F];
    for (const AscText& t : kAscTexts)
        if (t.asc == sense.asc && t.ascq == sense.ascq) return words + ", " + t.text;
    return words;
}

std::string DescribeAnswer(const CommandAnswer& a) {
    char code[32];
    if (!a.carriedOut) {
        switch (a.failure) {
            case RequestFailure::TimedOut:
                // This is the time-out in force when the message is made, as the answer's own
                // fields are not asked for it.
                return "the drive did not answer within the time-out of " + std::to_string(CommandTimeout().count()) +
                       " s";
            case RequestFailure::DeviceGone: return "the drive is gone (unplugged, or off the bus)";
            default: return "the request was not carried out (the drive did not answer, or the system refused it)";
        }
    }
    if (a.IsShort())
        return "the drive answered " + std::to_string(a.transferred) + " of " + std::to_string(a.needed) + " bytes";
    // Status 0x08 gives "status 08 (busy)". A successful answer with all its data would also end
    // here, as "status 00 (an unexpected status)", so callers should pass failed answers only.
    if (a.scsiStatus != 0x02) {
        std::snprintf(code, sizeof code, "%02X", a.scsiStatus);
        return std::string("the drive answered with status ") + code + " (" + StatusWords(a.scsiStatus) + ")";
    }
    if (a.sense == SenseCode{}) return "the drive refused without saying why (no sense data)";
    std::snprintf(code, sizeof code, "%X/%02X/%02X", a.sense.key, a.sense.asc, a.sense.ascq);
    return "the drive refused: " + SenseWords(a.sense) + " (" + code + ")";
}

}  // namespace vrx
