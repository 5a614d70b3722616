// The fault matrix: each fault of the drive or of the system, through each program it
// concerns, on the simulated computer, with what must come of it. Every case also ends
// without a crash, without a hang, without a malformed request, and (discpanel) with the
// Status page showing no counters but those the drive last reported.
//
// One table for the three harnesses: discctl's in the native suite (tests/native), run
// in-process as main() runs it; discpanel's in its GUI tests (tests/gui/discpanel); discpop's
// in its process tests (tests/gui/discpop, case "faults").
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "resources/resource.h"

namespace faults {

enum class Program { Discctl, Discpanel, Discpop };

// How many lines of the drive's trace contain `text`: a command by its device and first CDB
// bytes ("E: 3C 02 F1"), "not carried out" for requests the computer did not carry out, or
// ":" for every request at all.
struct Sent {
    const char* text;
    int times;
};

struct Case {
    const char* name;      // the test's name
    const char* fault;     // what goes wrong
    const char* scenario;  // the simulated set-up (discctl-sim scenarios)
    Program program;
    // discctl: its arguments. discpanel: "start" (the window opens), "every-page" (Status tab
    // with two ticks and Clear; Utility's Eject, forced eject and defaults, each confirmed;
    // Setting's save box and quiet box), "power-check" (the bus-power check, a disc put in at
    // the prompt, then 26 ticks) or "status-poll" (the Status tab, four ticks). discpop:
    // "eject" or "eject-twice" from its menu, then Exit; "stale-atom" starts it over a mark
    // left by a copy that crashed, then ejects twice.
    const char* action;

    // What must come of it; a row names those of its program.
    int exitCode = 0;      // discctl; discpop (after Exit)
    const char* says = ""; // discctl: its one line on stderr when it begins "discctl: ", else a line
                           // of its output (and nothing on stderr)
    unsigned shows = 0;    // discpanel: the string the action leaves on screen, 0 for an empty text:
                           // start: the no-drive text; every-page: the Status page's heading;
                           // power-check: the result (colour by verdict); status-poll: the grade
    unsigned box = 0;      // discpanel: the last message box's string (0: none came)
    int drives = 0;        // discpanel: items in the drive box afterwards; discpop: discs ejected
    char open = 0;         // discpanel: the drive open afterwards (0: none)
    Sent sent[2];
};

inline constexpr Case kCases[] = {
    // --- the drive removed between the scan and the open ---------------------------------------
    {.name = "GoneAfterProbe_Get", .fault = "drive removed between the probe and the open",
     .scenario = "gone-after-probe", .program = Program::Discctl, .action = "get", .exitCode = 1,
     .says = "discctl: drive E: cannot be opened (no such device)", .sent = {{"E: 3C 02 F1", 2}, {"E: 3C 01 F4", 0}}},
    {.name = "GoneAfterScan_EveryPage", .fault = "drive removed between the scan and the open: nothing is sent to it",
     .scenario = "gone-after-scan", .program = Program::Discpanel, .action = "every-page", .shows = IDS_NO_REAL_TIME,
     .box = IDS_CONFIRM_DEFAULTS, .drives = 1, .open = 0, .sent = {{"E: ", 3}, {"not carried out", 0}}},
    {.name = "GoneAfterScan_Eject",
     .fault = "drive removed between the probe and the eject: nothing ejected, nothing shown",
     .scenario = "gone-after-scan", .program = Program::Discpop, .action = "eject-twice", .exitCode = 0, .drives = 0,
     .sent = {{"E: 3C 02 F1", 2}, {"E: 1B", 0}}},

    // --- removed in the middle of the bus-power test ---------------------------------------------
    {.name = "NoPower_PowerTest", .fault = "drive drops off the bus during the power test", .scenario = "no-power",
     .program = Program::Discctl, .action = "--yes power-test", .exitCode = 0, .says = "Power supply is not enough.",
     .sent = {{"E: 3C 02 E6", 0}, {"not carried out", 1}}},
    {.name = "NoPower_PowerCheck",
     .fault = "drive drops off the bus during the power test: red verdict, re-scan, none selected",
     .scenario = "no-power", .program = Program::Discpanel, .action = "power-check", .shows = IDS_POWER_NOT_ENOUGH,
     .box = IDS_INSERT_DISC, .drives = 0, .open = 0, .sent = {{"E: 3C 02 E6", 0}, {"not carried out", 1}}},

    // --- removed while the counters are polled -----------------------------------------------
    {.name = "GoneWhilePolling_StatusWatch", .fault = "drive removed while status --watch polls",
     .scenario = "gone-while-polling", .program = Program::Discctl, .action = "status --watch --count 5",
     .exitCode = 1,
     .says = "discctl: drive E: did not report its settings; the drive is gone (unplugged, or off the bus)",
     .sent = {{"E: 3C 02 F5", 2}, {"not carried out", 1}}},
    {.name = "GoneWhilePolling_StatusTab",
     .fault = "drive removed while the Status tab polls: the last counters stay", .scenario = "gone-while-polling",
     .program = Program::Discpanel, .action = "status-poll", .shows = IDS_GRADE_NOT_GOOD, .box = 0, .drives = 1,
     .open = 'E', .sent = {{"E: 3C 02 F5", 2}, {"not carried out", 2}}},

    // --- unit attention on every command: bounded re-sends -------------------------------------
    {.name = "AttentionForever_Get", .fault = "unit attention on every command: 8 re-sends, then not supported",
     .scenario = "attention-forever", .program = Program::Discctl, .action = "get", .exitCode = 3,
     .says = "discctl: no supported drive found (discctl doctor says why)",
     .sent = {{"E: 3C 02 F1", 9}, {"E: 3C 01 F4", 0}}},
    {.name = "AttentionForever_Start", .fault = "unit attention on every command: 8 re-sends per probe, no drive",
     .scenario = "attention-forever", .program = Program::Discpanel, .action = "start", .shows = IDS_NO_DRIVE,
     .box = 0, .drives = 0, .open = 0, .sent = {{"E: 3C 02 F1", 9}, {"E: 12", 0}}},
    {.name = "AttentionForever_Eject",
     .fault = "unit attention on every command: one read, no re-send, nothing ejected",
     .scenario = "attention-forever", .program = Program::Discpop, .action = "eject", .exitCode = 0, .drives = 0,
     .sent = {{"E: 3C 02 F1", 1}, {"E: 1B", 0}}},

    // --- becoming ready for ever: bounded wait ---------------------------------------------------
    {.name = "NeverReady_PowerTest", .fault = "disc becoming ready for ever: 60 pauses per wait, then no disc",
     .scenario = "never-ready", .program = Program::Discctl, .action = "--yes power-test", .exitCode = 1,
     .says = "discctl: No disc is found.", .sent = {{"E: 51", 61}, {"E: 3B", 0}}},
    {.name = "NeverReady_PowerCheck",
     .fault = "disc becoming ready for ever: 60 pauses per wait, then 'No disc is found.'", .scenario = "never-ready",
     .program = Program::Discpanel, .action = "power-check", .shows = 0, .box = IDS_NO_DISC, .drives = 1, .open = 'E',
     .sent = {{"E: 51", 123}, {"E: 3B", 0}}},
    {.name = "NeverReady_Eject", .fault = "disc becoming ready for ever: the tray still opens",
     .scenario = "never-ready", .program = Program::Discpop, .action = "eject-twice", .exitCode = 0, .drives = 1,
     .sent = {{"E: 1B", 1}, {"E: 3C 02 F1", 2}}},

    // --- every letter failing to open ---------------------------------------------------------------
    {.name = "Unopenable_List", .fault = "no letter opens", .scenario = "unopenable", .program = Program::Discctl,
     .action = "list", .exitCode = 3, .says = "No supported drive found (discctl doctor says why).",
     .sent = {{":", 0}, {":", 0}}},
    {.name = "Unopenable_GetDriveE", .fault = "no letter opens, a drive asked for by letter",
     .scenario = "unopenable", .program = Program::Discctl, .action = "--drive E get", .exitCode = 3,
     .says = "discctl: drive E: permission denied", .sent = {{":", 0}, {":", 0}}},
    {.name = "Unopenable_Start", .fault = "no letter opens", .scenario = "unopenable", .program = Program::Discpanel,
     .action = "start", .shows = IDS_NO_DRIVE, .box = 0, .drives = 0, .open = 0, .sent = {{":", 0}, {":", 0}}},
    {.name = "Unopenable_Eject", .fault = "no letter opens", .scenario = "unopenable", .program = Program::Discpop,
     .action = "eject", .exitCode = 0, .drives = 0, .sent = {{":", 0}, {":", 0}}},

    // --- short, garbage and all-0xFF answers (the bridge identity still whole) --------------------
    // An answer shorter than its reader needs is a failed command, never zeros taken for values.
    {.name = "ShortAnswers_Get", .fault = "answers of 4 bytes: the state read fails, named short",
     .scenario = "short-answers", .program = Program::Discctl, .action = "get", .exitCode = 1,
     .says = "discctl: drive E: did not report its settings; the drive answered 4 of 41 bytes",
     .sent = {{"E: 3C 01 F4", 1}, {"not carried out", 0}}},
    {.name = "ShortAnswers_Status", .fault = "answers of 4 bytes: no counters read after a short state",
     .scenario = "short-answers", .program = Program::Discctl, .action = "--json status", .exitCode = 1,
     .says = "discctl: drive E: did not report its settings; the drive answered 4 of 41 bytes",
     .sent = {{"E: 3C 02 F5", 0}, {"not carried out", 0}}},
    // Every page takes the drive for one that does not answer, and each of their refreshes and
    // ticks stops at its first short read: nine reads of the state in all (five per Setting
    // refresh before).
    {.name = "ShortAnswers_EveryPage", .fault = "answers of 4 bytes: shown as a drive that does not answer",
     .scenario = "short-answers", .program = Program::Discpanel, .action = "every-page", .shows = IDS_NO_REAL_TIME,
     .box = IDS_CONFIRM_DEFAULTS, .drives = 1, .open = 'E', .sent = {{"E: 3C 02 F5", 0}, {"E: 3C 01 F4", 9}}},
    // A drive that answers the INQUIRY at the end of the test short is still there and said
    // nothing: no verdict, no re-scan, the result never read (only one that no longer answers has
    // dropped off).
    {.name = "ShortAnswers_PowerCheck", .fault = "answers of 4 bytes, the INQUIRY at the end of the test too",
     .scenario = "short-answers", .program = Program::Discpanel, .action = "power-check", .shows = 0,
     .box = IDS_INSERT_DISC, .drives = 1, .open = 'E', .sent = {{"E: 3C 02 E6 01", 0}, {"not carried out", 0}}},
    {.name = "ShortAnswers_PowerTest", .fault = "answers of 4 bytes, the INQUIRY at the end of the test too",
     .scenario = "short-answers", .program = Program::Discctl, .action = "--yes power-test", .exitCode = 1,
     .says = "discctl: drive E: did not identify itself after the power test; the drive answered 4 of 5 bytes",
     .sent = {{"E: 3C 02 E6 01", 0}, {"E: 3B 02 E6 01", 1}}},
    // Status GOOD with no byte: the same, counted as 0 of what each reader needs.
    {.name = "EmptyAnswers_Get", .fault = "answers of no byte: the state read fails, named short",
     .scenario = "empty-answers", .program = Program::Discctl, .action = "get", .exitCode = 1,
     .says = "discctl: drive E: did not report its settings; the drive answered 0 of 41 bytes",
     .sent = {{"E: 3C 01 F4", 1}, {"not carried out", 0}}},
    {.name = "EmptyAnswers_PowerTest", .fault = "answers of no byte, the INQUIRY at the end of the test too",
     .scenario = "empty-answers", .program = Program::Discctl, .action = "--yes power-test", .exitCode = 1,
     .says = "discctl: drive E: did not identify itself after the power test; the drive answered 0 of 5 bytes",
     .sent = {{"E: 3C 02 E6 01", 0}, {"E: 3B 02 E6 01", 1}}},
    {.name = "EmptyAnswers_EveryPage", .fault = "answers of no byte: shown as a drive that does not answer",
     .scenario = "empty-answers", .program = Program::Discpanel, .action = "every-page", .shows = IDS_NO_REAL_TIME,
     .box = IDS_CONFIRM_DEFAULTS, .drives = 1, .open = 'E', .sent = {{"E: 3C 02 F5", 0}, {"E: 3C 01 F4", 9}}},
    {.name = "EmptyAnswers_PowerCheck", .fault = "answers of no byte, the INQUIRY at the end of the test too",
     .scenario = "empty-answers", .program = Program::Discpanel, .action = "power-check", .shows = 0,
     .box = IDS_INSERT_DISC, .drives = 1, .open = 'E', .sent = {{"E: 3C 02 E6 01", 0}, {"not carried out", 0}}},
    // Just the bytes each reader decodes, and no more: every answer is whole.
    {.name = "ExactAnswers_Get", .fault = "answers of just the bytes read: whole",
     .scenario = "exact-answers", .program = Program::Discctl, .action = "get", .exitCode = 0,
     .says = "  Quiet drive:          Quiet Mode", .sent = {{"E: 3C 01 F4", 1}, {"not carried out", 0}}},
    {.name = "ExactAnswers_Status", .fault = "answers of just the bytes read: the counters whole",
     .scenario = "exact-answers", .program = Program::Discctl, .action = "status", .exitCode = 0,
     .says = "  Errors:               40", .sent = {{"E: 3C 02 F5", 1}, {"not carried out", 0}}},
    {.name = "ExactAnswers_PowerTest", .fault = "answers of just the bytes read: the INQUIRY and the value whole",
     .scenario = "exact-answers", .program = Program::Discctl, .action = "--yes power-test", .exitCode = 0,
     .says = "Power supply is enough.", .sent = {{"E: 3C 02 E6 01", 1}, {"E: 12", 1}}},
    {.name = "ExactAnswers_EveryPage", .fault = "answers of just the bytes read: every page as usual",
     .scenario = "exact-answers", .program = Program::Discpanel, .action = "every-page",
     .shows = IDS_ERROR_INDICATOR, .box = IDS_CONFIRM_DEFAULTS, .drives = 1, .open = 'E',
     .sent = {{"E: 3C 02 F5", 2}, {"not carried out", 0}}},
    {.name = "ExactAnswers_PowerCheck", .fault = "answers of just the bytes read: the verdict from the value",
     .scenario = "exact-answers", .program = Program::Discpanel, .action = "power-check",
     .shows = IDS_POWER_ENOUGH, .box = IDS_INSERT_DISC, .drives = 1, .open = 'E',
     .sent = {{"E: 3C 02 E6 01", 1}, {"not carried out", 0}}},
    // discpop sends nothing again after the power-on attention: its second Eject reads the identity.
    {.name = "ExactAnswers_Eject", .fault = "an identity of just the 32 bytes read: the drive found and ejected",
     .scenario = "exact-answers", .program = Program::Discpop, .action = "eject-twice", .exitCode = 0, .drives = 1,
     .sent = {{"E: 1B", 1}, {"not carried out", 0}}},
    // The bridge's identity cut inside its field: no program takes the drive for a VRX-K210.
    {.name = "ShortIdentity_Doctor", .fault = "an identity answer of 28 bytes: the read failed, named short",
     .scenario = "short-identity", .program = Program::Discctl, .action = "doctor", .exitCode = 3,
     .says = "E:  not recognised: the bridge identity read failed (the drive answered 28 of 32 bytes), which does not "
             "tell whether it is a VRX-K210; try again in a few seconds, or unplug the drive, plug it in again and run "
             "discctl doctor",
     .sent = {{"E: 3C 02 F1", 2}, {"E: 12", 0}}},
    {.name = "ShortIdentity_Start", .fault = "an identity answer of 28 bytes: no drive", .scenario = "short-identity",
     .program = Program::Discpanel, .action = "start", .shows = IDS_NO_DRIVE, .box = 0, .drives = 0, .open = 0,
     .sent = {{"E: 3C 02 F1", 2}, {"E: 12", 0}}},
    // discpop sends nothing again after the power-on attention: its second Eject gets the 28 bytes.
    {.name = "ShortIdentity_Eject", .fault = "an identity answer of 28 bytes: nothing ejected",
     .scenario = "short-identity", .program = Program::Discpop, .action = "eject-twice", .exitCode = 0, .drives = 0,
     .sent = {{"E: 3C 02 F1", 2}, {"E: 1B", 0}}},
    {.name = "GarbageAnswers_Get", .fault = "meaningless answers, decoded as the drive sent them",
     .scenario = "garbage-answers", .program = Program::Discctl, .action = "get", .exitCode = 0,
     .says = "  ExactRip:             Master Mode", .sent = {{"E: 3C 01 F4", 1}, {"E: ", 3}}},
    {.name = "GarbageAnswers_Status", .fault = "meaningless counters: every field within its range",
     .scenario = "garbage-answers", .program = Program::Discctl, .action = "status", .exitCode = 0,
     .says = "  Last sector:          65830:54:12", .sent = {{"E: 3C 02 F5", 1}, {"E: ", 4}}},
    {.name = "GarbageAnswers_StatusTab", .fault = "meaningless counters", .scenario = "garbage-answers",
     .program = Program::Discpanel, .action = "status-poll", .shows = IDS_GRADE_FATAL, .box = 0, .drives = 1,
     .open = 'E', .sent = {{"E: 3C 02 F5", 4}, {"not carried out", 0}}},
    {.name = "FfAnswers_Status", .fault = "all-0xFF counters", .scenario = "ff-answers", .program = Program::Discctl,
     .action = "status", .exitCode = 0, .says = "  Last sector:          954437:10:45",
     .sent = {{"E: 3C 02 F5", 1}, {"not carried out", 0}}},
    {.name = "FfAnswers_StatusTab", .fault = "all-0xFF counters", .scenario = "ff-answers",
     .program = Program::Discpanel, .action = "status-poll", .shows = IDS_GRADE_FATAL, .box = 0, .drives = 1,
     .open = 'E', .sent = {{"E: 3C 02 F5", 4}, {"not carried out", 0}}},
    {.name = "FfAnswers_PowerTest", .fault = "all-0xFF answers: the INQUIRY names no maker's drive",
     .scenario = "ff-answers", .program = Program::Discctl, .action = "--yes power-test", .exitCode = 0,
     .says = "Power supply is not enough.", .sent = {{"E: 3C 02 E6 01", 0}, {"E: 3B 02 E6 01", 1}}},
    {.name = "FfAnswers_Eject", .fault = "all-0xFF answers: discpop reads nothing but the identity",
     .scenario = "ff-answers", .program = Program::Discpop, .action = "eject-twice", .exitCode = 0, .drives = 1,
     .sent = {{"E: 1B", 1}, {"not carried out", 0}}},

    // --- a command the drive never completes, on a system that hides the time-out ----------------------
    // The request comes back "carried out" with nothing moved once its whole time-out has passed
    // (as Wine hands it back on a USB drive): a time-out, never an answer of zeros; the drive's
    // reset shows as 6/29/00 on the next command, which is sent again.
    {.name = "HeldStateRead_Get", .fault = "the state read never completes: a named time-out",
     .scenario = "held-state-read", .program = Program::Discctl, .action = "get", .exitCode = 1,
     .says = "discctl: drive E: did not report its settings; the drive did not answer within the time-out of 360 s",
     .sent = {{"E: 3C 01 F4", 1}, {"not carried out", 1}}},
    {.name = "HeldCounterRead_StatusWatch", .fault = "the fourth counter read never completes: a named time-out",
     .scenario = "held-counter-read", .program = Program::Discctl, .action = "status --watch --count 5",
     .exitCode = 1,
     .says = "discctl: drive E: did not report its counters; the drive did not answer within the time-out of 360 s",
     .sent = {{"E: 3C 02 F5", 4}, {"not carried out", 1}}},
    {.name = "HeldCounterRead_StatusTab",
     .fault = "the fourth counter read never completes: the last counters stay, never 'Perfect' from zeros",
     .scenario = "held-counter-read", .program = Program::Discpanel, .action = "status-poll",
     .shows = IDS_GRADE_NOT_GOOD, .box = 0, .drives = 1, .open = 'E',
     .sent = {{"E: 3C 02 F5", 4}, {"not carried out", 1}}},
    {.name = "HeldQuietWrite_Set", .fault = "the first quiet-drive write never completes: a named time-out, no more sent",
     .scenario = "held-quiet-write", .program = Program::Discctl, .action = "set quiet=performance", .exitCode = 1,
     .says = "discctl: drive E: did not take the settings; the drive did not answer within the time-out of 360 s",
     .sent = {{"E: BB", 1}, {"E: 3B 01 FA", 0}}},
    {.name = "HeldEject_Eject", .fault = "the eject never completes: a named time-out, not done",
     .scenario = "held-eject", .program = Program::Discctl, .action = "eject", .exitCode = 1,
     .says = "discctl: drive E: did not eject; the drive did not answer within the time-out of 360 s",
     .sent = {{"E: 1B", 1}, {"not carried out", 1}}},
    {.name = "HeldEject_Tray", .fault = "the eject never completes: sent once, held, nothing shown, no hang",
     .scenario = "held-eject", .program = Program::Discpop, .action = "eject-twice", .exitCode = 0, .drives = 1,
     .sent = {{"E: 1B", 1}, {"not carried out", 1}}},

    // --- DeviceIoControl failing -----------------------------------------------------------------------
    {.name = "RefusedRequests_Get", .fault = "every request refused by the system: not re-sent",
     .scenario = "refused-requests", .program = Program::Discctl, .action = "get", .exitCode = 3,
     .says = "discctl: no supported drive found (discctl doctor says why)",
     .sent = {{"not carried out", 1}, {"E: 3C 01 F4", 0}}},
    {.name = "RefusedRequests_Doctor", .fault = "every request refused by the system", .scenario = "refused-requests",
     .program = Program::Discctl, .action = "doctor", .exitCode = 3,
     .says = "E:  not recognised: the bridge identity read failed (the request was not carried out (the drive did "
             "not answer, or the system refused it)), which does not tell whether it is a VRX-K210; try again in a few "
             "seconds, or unplug the drive, plug it in again and run discctl doctor",
     .sent = {{"not carried out", 1}, {"E: 3C 01 F4", 0}}},
    {.name = "RefusedRequests_Start", .fault = "every request refused by the system", .scenario = "refused-requests",
     .program = Program::Discpanel, .action = "start", .shows = IDS_NO_DRIVE, .box = 0, .drives = 0, .open = 0,
     .sent = {{"not carried out", 1}, {"E: 12", 0}}},
    {.name = "RefusedRequests_Eject", .fault = "every request refused by the system", .scenario = "refused-requests",
     .program = Program::Discpop, .action = "eject", .exitCode = 0, .drives = 0,
     .sent = {{"not carried out", 1}, {"E: 1B", 0}}},

    // --- a sense area of zeros with a non-zero status ------------------------------------------------
    // The power-on unit attention arrives without its sense: a failure, not a unit attention.
    {.name = "SenseLost_Get", .fault = "CHECK CONDITION with an all-zero sense area: a failure, not re-sent",
     .scenario = "sense-lost", .program = Program::Discctl, .action = "get", .exitCode = 3,
     .says = "discctl: no supported drive found (discctl doctor says why)",
     .sent = {{"E: 3C 02 F1", 1}, {"E: 12", 0}}},
    {.name = "SenseLost_Start", .fault = "CHECK CONDITION with an all-zero sense area", .scenario = "sense-lost",
     .program = Program::Discpanel, .action = "start", .shows = IDS_NO_DRIVE, .box = 0, .drives = 0, .open = 0,
     .sent = {{"E: 3C 02 F1", 1}, {"E: 12", 0}}},
    {.name = "SenseLost_Eject",
     .fault = "CHECK CONDITION with an all-zero sense area: discpop ejects at the second try",
     .scenario = "sense-lost", .program = Program::Discpop, .action = "eject-twice", .exitCode = 0, .drives = 1,
     .sent = {{"E: 3C 02 F1", 2}, {"E: 1B", 1}}},

    // --- a tray tool started over a stale atom ---------------------------------------------------------
    {.name = "StaleAtom_Start", .fault = "a mark left by a copy that crashed", .scenario = "two",
     .program = Program::Discpop, .action = "stale-atom", .exitCode = 0, .drives = 1,
     .sent = {{"E: 1B", 1}, {"G: ", 1}}},
};

// How a case is named in test output.
inline void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

inline std::vector<Case> CasesFor(Program program) {
    std::vector<Case> cases;
    for (const Case& c : kCases)
        if (c.program == program) cases.push_back(c);
    return cases;
}

// How many of the lines contain the text.
inline int CountSent(const std::vector<std::string>& lines, const char* text) {
    int n = 0;
    for (const std::string& line : lines) n += line.find(text) != std::string::npos;
    return n;
}

}  // namespace faults
