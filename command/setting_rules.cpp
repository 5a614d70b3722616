/*
 * Settles how real time and quiet mode constrain each other, and sends a full set of settings in a
 * fixed order.
 */
#include "command/commands.h"

namespace vrx {

bool RealTimeNeedsQuiet(const SettingChange& c) { return c.realTime && c.realTime != c.wasRealTime && !c.quietOn; }

bool QuietOffEndsRealTime(const SettingChange& c) { return !c.quietOn && c.quietOn != c.wasQuietOn && c.realTime; }

// Forcing quiet replaces only the second quiet value; the first stays as asked.
SettingWrites WritesFor(const DriveSettings& asked, bool save, bool quietForced, bool realTimeRefused) {
    return {asked.quiet,
            quietForced ? QuietMode::Quiet : asked.quiet,
            asked.exactRip,
            asked.realTime && !realTimeRefused,
            save,
            asked.ejectAtPowerOn};
}

// Stops at the first request not carried out, keeping earlier writes.
bool SendSettingWrites(const SettingWrites& w) {
    return SetQuietModeAlt(w.alternate) && SetQuietMode(w.quiet, w.save) &&
           SetExactRipMode(w.exactRip, w.realTime, w.save) && SetEjectAtPowerOn(w.ejectAtPowerOn);
}

}  // namespace vrx
