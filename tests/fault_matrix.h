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

#include "shell/resource.h"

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
    const char* scenario;  // the simulated set-up (discctl scenarios)
    Program program;
    // discctl: its arguments. discpanel: "start" (the window opens), "every-page" (Status tab
    // with two ticks and Clear; Utility's Eject, forced eject and defaults, each confirmed;
    // Setting's save box and quiet box), "power-check" (the bus-power check, a disc put in at
    // the prompt, then 26 ticks) or "status-poll" (the Status tab, four ticks). discpop:
    // "eject" or "eject-twice" from its menu, then Exit; "stale-atom" starts it over a mark
    // left by a copy that crashed, then ejects twice.
    const char* action;

    // What must come of it.
    int exitCode;          // discctl; discpop (after Exit)
    const char* says;      // discctl: its one line on stderr when it begins "discctl: ", else a line
                           // of its output (and nothing on stderr)
    unsigned shows;        // discpanel: the string the action leaves on screen, 0 for an empty text:
                           // start: the no-drive text; every-page: the Status page's heading;
                           // power-check: the result (colour by verdict); status-poll: the grade
    unsigned box;          // discpanel: the last message box's string (0: none came)
    int drives;            // discpanel: items in the drive box afterwards; discpop: discs ejected
    char open;             // discpanel: the drive open afterwards (0: none)
    Sent sent[2];
};

inline constexpr Case kCases[] = {
    // --- the drive removed between the scan and the open ---------------------------------------
    {"GoneAfterProbe_Get", "drive removed between the probe and the open", "gone-after-probe", Program::Discctl,
     "get", 1, "discctl: drive E: cannot be opened (no such device)", 0, 0, 0, 0, {{"E: 3C 02 F1", 2}, {"E: 3C 01 F4", 0}}},
    {"GoneAfterScan_EveryPage", "drive removed between the scan and the open: nothing is sent to it",
     "gone-after-scan", Program::Discpanel, "every-page", 0, "", IDS_NO_REAL_TIME, IDS_CONFIRM_DEFAULTS, 1, 0,
     {{"E: ", 3}, {"not carried out", 0}}},
    {"GoneAfterScan_Eject", "drive removed between the probe and the eject: nothing ejected, nothing shown",
     "gone-after-scan", Program::Discpop, "eject-twice", 0, "", 0, 0, 0, 0, {{"E: 3C 02 F1", 2}, {"E: 1B", 0}}},

    // --- removed in the middle of the bus-power test ---------------------------------------------
    {"NoPower_PowerTest", "drive drops off the bus during the power test", "no-power", Program::Discctl,
     "--yes power-test", 0, "Power supply is not enough.", 0, 0, 0, 0, {{"E: 3C 02 E6", 0}, {"not carried out", 1}}},
    {"NoPower_PowerCheck", "drive drops off the bus during the power test: red verdict, re-scan, none selected",
     "no-power", Program::Discpanel, "power-check", 0, "", IDS_POWER_NOT_ENOUGH, IDS_INSERT_DISC, 0, 0,
     {{"E: 3C 02 E6", 0}, {"not carried out", 1}}},

    // --- removed while the counters are polled -----------------------------------------------
    {"GoneWhilePolling_StatusWatch", "drive removed while status --watch polls", "gone-while-polling",
     Program::Discctl, "status --watch --count 5", 1,
     "discctl: drive E: did not report its settings; the request was not carried out (the drive did not answer, or "
     "the system refused it)",
     0,
     0, 0, 0, {{"E: 3C 02 F5", 2}, {"not carried out", 1}}},
    {"GoneWhilePolling_StatusTab", "drive removed while the Status tab polls: the last counters stay",
     "gone-while-polling", Program::Discpanel, "status-poll", 0, "", IDS_GRADE_NOT_GOOD, 0, 1, 'E',
     {{"E: 3C 02 F5", 2}, {"not carried out", 2}}},

    // --- unit attention on every command: bounded re-sends -------------------------------------
    {"AttentionForever_Get", "unit attention on every command: 8 re-sends, then not supported",
     "attention-forever", Program::Discctl, "get", 3, "discctl: no supported drive found (discctl doctor says why)",
     0, 0, 0, 0, {{"E: 3C 02 F1", 9}, {"E: 3C 01 F4", 0}}},
    {"AttentionForever_Start", "unit attention on every command: 8 re-sends per probe, no drive",
     "attention-forever", Program::Discpanel, "start", 0, "", IDS_NO_DRIVE, 0, 0, 0, {{"E: 3C 02 F1", 9}, {"E: 12", 0}}},
    {"AttentionForever_Eject", "unit attention on every command: one read, no re-send, nothing ejected",
     "attention-forever", Program::Discpop, "eject", 0, "", 0, 0, 0, 0, {{"E: 3C 02 F1", 1}, {"E: 1B", 0}}},

    // --- becoming ready for ever: bounded wait ---------------------------------------------------
    {"NeverReady_PowerTest", "disc becoming ready for ever: 60 pauses per wait, then no disc", "never-ready",
     Program::Discctl, "--yes power-test", 1, "discctl: No disc is found.", 0, 0, 0, 0, {{"E: 51", 61}, {"E: 3B", 0}}},
    {"NeverReady_PowerCheck", "disc becoming ready for ever: 60 pauses per wait, then 'No disc is found.'",
     "never-ready", Program::Discpanel, "power-check", 0, "", 0, IDS_NO_DISC, 1, 'E', {{"E: 51", 123}, {"E: 3B", 0}}},
    {"NeverReady_Eject", "disc becoming ready for ever: the tray still opens", "never-ready", Program::Discpop,
     "eject-twice", 0, "", 0, 0, 1, 0, {{"E: 1B", 1}, {"E: 3C 02 F1", 2}}},

    // --- every letter failing to open ---------------------------------------------------------------
    {"Unopenable_List", "no letter opens", "unopenable", Program::Discctl, "list", 3,
     "No supported drive found (discctl doctor says why).", 0, 0, 0, 0, {{":", 0}, {":", 0}}},
    {"Unopenable_GetDriveE", "no letter opens, a drive asked for by letter", "unopenable", Program::Discctl,
     "--drive E get", 3, "discctl: drive E: permission denied", 0, 0, 0, 0,
     {{":", 0}, {":", 0}}},
    {"Unopenable_Start", "no letter opens", "unopenable", Program::Discpanel, "start", 0, "", IDS_NO_DRIVE, 0, 0, 0,
     {{":", 0}, {":", 0}}},
    {"Unopenable_Eject", "no letter opens", "unopenable", Program::Discpop, "eject", 0, "", 0, 0, 0, 0,
     {{":", 0}, {":", 0}}},

    // --- short, garbage and all-0xFF answers (the bridge identity still whole) --------------------
    // The layer zero-fills every buffer before a read: what was not transferred reads as 0.
    {"ShortAnswers_Get", "answers of 4 bytes: the rest reads as zeros", "short-answers", Program::Discctl, "get", 0,
     "  Real-time ExactRip:   not supported by this drive", 0, 0, 0, 0, {{"E: 3C 01 F4", 1}, {"not carried out", 0}}},
    {"ShortAnswers_Status", "answers of 4 bytes: no real-time support reported", "short-answers", Program::Discctl,
     "status", 0, "Does not support Real Time Exact Rip.", 0, 0, 0, 0, {{"E: 3C 02 F5", 0}, {"not carried out", 0}}},
    {"ShortAnswers_EveryPage", "answers of 4 bytes", "short-answers", Program::Discpanel, "every-page", 0, "",
     IDS_NO_REAL_TIME, IDS_CONFIRM_DEFAULTS, 1, 'E', {{"E: 3C 02 F5", 0}, {"not carried out", 0}}},
    // INQUIRY cut short leaves no vendor: IsMakerDrive is false, which the check takes for a
    // drive that has gone (red, re-scan; the drive is found again).
    {"ShortAnswers_PowerCheck", "answers of 4 bytes, the INQUIRY at the end of the test too", "short-answers",
     Program::Discpanel, "power-check", 0, "", IDS_POWER_NOT_ENOUGH, IDS_INSERT_DISC, 1, 'E',
     {{"E: 3C 02 E6 01", 0}, {"not carried out", 0}}},
    {"GarbageAnswers_Get", "meaningless answers, decoded as the drive sent them", "garbage-answers",
     Program::Discctl, "get", 0, "  ExactRip:             Master Mode", 0, 0, 0, 0, {{"E: 3C 01 F4", 1}, {"E: ", 3}}},
    {"GarbageAnswers_Status", "meaningless counters: every field within its range", "garbage-answers",
     Program::Discctl, "status", 0, "  Last sector:          65830:54:12", 0, 0, 0, 0, {{"E: 3C 02 F5", 1}, {"E: ", 4}}},
    {"GarbageAnswers_StatusTab", "meaningless counters", "garbage-answers", Program::Discpanel, "status-poll", 0, "",
     IDS_GRADE_FATAL, 0, 1, 'E', {{"E: 3C 02 F5", 4}, {"not carried out", 0}}},
    {"FfAnswers_Status", "all-0xFF counters", "ff-answers", Program::Discctl, "status", 0,
     "  Last sector:          954437:10:45", 0, 0, 0, 0, {{"E: 3C 02 F5", 1}, {"not carried out", 0}}},
    {"FfAnswers_StatusTab", "all-0xFF counters", "ff-answers", Program::Discpanel, "status-poll", 0, "",
     IDS_GRADE_FATAL, 0, 1, 'E', {{"E: 3C 02 F5", 4}, {"not carried out", 0}}},
    {"FfAnswers_PowerTest", "all-0xFF answers: the INQUIRY names no maker's drive", "ff-answers", Program::Discctl,
     "--yes power-test", 0, "Power supply is not enough.", 0, 0, 0, 0, {{"E: 3C 02 E6 01", 0}, {"E: 3B 02 E6 01", 1}}},
    {"FfAnswers_Eject", "all-0xFF answers: discpop reads nothing but the identity", "ff-answers", Program::Discpop,
     "eject-twice", 0, "", 0, 0, 1, 0, {{"E: 1B", 1}, {"not carried out", 0}}},

    // --- DeviceIoControl failing -----------------------------------------------------------------------
    {"RefusedRequests_Get", "every request refused by the system: not re-sent", "refused-requests",
     Program::Discctl, "get", 3, "discctl: no supported drive found (discctl doctor says why)", 0, 0, 0, 0,
     {{"not carried out", 1}, {"E: 3C 01 F4", 0}}},
    {"RefusedRequests_Doctor", "every request refused by the system", "refused-requests", Program::Discctl,
     "doctor", 3,
     "E:  not recognised: the bridge identity read failed (the request was not carried out (the drive did not "
     "answer, or the system refused it)), which does not tell whether it is a VRX-K210; try again in a few seconds, "
     "or unplug the drive, plug it in again and run discctl doctor",
     0, 0, 0, 0, {{"not carried out", 1}, {"E: 3C 01 F4", 0}}},
    {"RefusedRequests_Start", "every request refused by the system", "refused-requests", Program::Discpanel, "start",
     0, "", IDS_NO_DRIVE, 0, 0, 0, {{"not carried out", 1}, {"E: 12", 0}}},
    {"RefusedRequests_Eject", "every request refused by the system", "refused-requests", Program::Discpop, "eject", 0,
     "", 0, 0, 0, 0, {{"not carried out", 1}, {"E: 1B", 0}}},

    // --- a sense area of zeros with a non-zero status ------------------------------------------------
    // The power-on unit attention arrives without its sense: a failure, not a unit attention.
    {"SenseLost_Get", "CHECK CONDITION with an all-zero sense area: a failure, not re-sent", "sense-lost",
     Program::Discctl, "get", 3, "discctl: no supported drive found (discctl doctor says why)", 0, 0, 0, 0,
     {{"E: 3C 02 F1", 1}, {"E: 12", 0}}},
    {"SenseLost_Start", "CHECK CONDITION with an all-zero sense area", "sense-lost", Program::Discpanel, "start", 0,
     "", IDS_NO_DRIVE, 0, 0, 0, {{"E: 3C 02 F1", 1}, {"E: 12", 0}}},
    {"SenseLost_Eject", "CHECK CONDITION with an all-zero sense area: discpop ejects at the second try",
     "sense-lost", Program::Discpop, "eject-twice", 0, "", 0, 0, 1, 0, {{"E: 3C 02 F1", 2}, {"E: 1B", 1}}},

    // --- a tray tool started over a stale atom ---------------------------------------------------------
    {"StaleAtom_Start", "a mark left by a copy that crashed", "two", Program::Discpop, "stale-atom", 0, "", 0, 0, 1,
     0, {{"E: 1B", 1}, {"G: ", 1}}},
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
