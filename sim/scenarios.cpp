/*
 * Holds a constant table of named set-ups for the simulated computer and the functions that look
 * them up. Each row pairs a name and a description with a function that attaches devices to a
 * Computer and sets their faults; nothing is built until LoadScenario finds the name and calls it.
 * ScenarioNames and ScenarioDescription read the same table, so a new row reaches all three
 * without further change. UseComputerOfEnvironment picks a row by environment variable and puts
 * the computer it builds in use for the process.
 */
#include "sim/sim.h"

#include <cstdlib>

namespace vrx::sim {

namespace {

VrxConfig Ripping() {
    VrxConfig config;
    // Together with the 100,000 sectors read below this gives 100000 * 0.0004 = 40 errors, the
    // figure in the description of "ripping"; change one and the others must follow.
    config.errorRate = 0.0004;
    return config;
}

// A disk at C and, at E, the ripping VRX-K210 with one fault.
void OneFaulty(Computer& c, void (*fault)(VrxConfig&)) {
    c.AttachDisk('C');
    VrxConfig config = Ripping();
    // The fault has to be in the config before AttachVrx, which takes it by value: a later change
    // to this local would not reach the drive.
    fault(config);
    c.AttachVrx('E', config).ReadAudio(100000);
}

// The ripping VRX-K210 at E that never completes one command, on a system that hands the request
// back as carried out, with nothing moved, once its time-out has run out (as Wine does with a
// USB drive).
void HeldHidden(Computer& c, VrxConfig::Hold hold) {
    c.AttachDisk('C');
    VrxConfig config = Ripping();
    // A hold of {0x3C, kErrorCounterBuffer, 4} lets three counter reads through and holds the
    // fourth; reads of other buffers do not count. Commands without a buffer, such as 0x1B, leave
    // that member empty.
    config.hold = hold;
    c.AttachVrx('E', config).ReadAudio(100000);
    // How a time-out is handed back belongs to the computer's slot for the letter, not to the
    // drive's config, so it is set on the computer once E is attached.
    c.HideTimeouts('E');
}

// The views point at string literals, so they stay valid after the lookups return them. `build` is
// a plain function pointer, so a row's lambda cannot capture anything.
struct Scenario {
    std::string_view name;
    std::string_view description;
    void (*build)(Computer&);
};

// Names must be unique, because the lookups stop at the first match.
constexpr Scenario kScenarios[] = {
    {"one", "a VRX-K210 at E", [](Computer& c) {
         c.AttachDisk('C');
         c.AttachVrx('E');
     }},
    {"two", "an unsupported optical drive at D, VRX-K210 drives at E and G", [](Computer& c) {
         c.AttachDisk('C');
         c.AttachOtherOptical('D');
         c.AttachVrx('E');
         VrxConfig second;
         // The drive at E keeps the default bridge text, so this set-up has two different identity
         // fields to recognise.
         second.bridge = "QRB 3306GENERAL";
         c.AttachVrx('G', second);
     }},
    {"none", "no supported drive (a disk at C, another optical drive at D)", [](Computer& c) {
         c.AttachDisk('C');
         c.AttachOtherOptical('D');
     }},
    {"no-realtime", "a VRX-K210 at E without real-time ExactRip", [](Computer& c) {
         c.AttachDisk('C');
         VrxConfig config;
         config.realTimeSupport = false;
         c.AttachVrx('E', config);
     }},
    {"no-disc", "a VRX-K210 at E with an empty tray", [](Computer& c) {
         c.AttachDisk('C');
         VrxConfig config;
         config.discLoaded = false;
         c.AttachVrx('E', config);
     }},
    {"weak-power", "a VRX-K210 at E on a port that gives barely enough power", [](Computer& c) {
         c.AttachDisk('C');
         VrxConfig config;
         // Below the default result of 4800; the drive stays on the bus, unlike in "no-power".
         config.powerTestValue = 4400;
         c.AttachVrx('E', config);
     }},
    {"no-power", "a VRX-K210 at E that drops off the bus during the power test", [](Computer& c) {
         c.AttachDisk('C');
         VrxConfig config;
         config.dropsOffInPowerTest = true;
         c.AttachVrx('E', config);
     }},
    {"ripping", "a VRX-K210 at E that has read 100,000 audio sectors with 40 errors", [](Computer& c) {
         c.AttachDisk('C');
         c.AttachVrx('E', Ripping()).ReadAudio(100000);
     }},
    {"reloading", "VRX-K210 drives at E and G whose user puts the disc back at once after every eject",
     [](Computer& c) {
         c.AttachDisk('C');
         VrxConfig config;
         // Zero is not the same as unset: an optional holding 0 ms reloads at once, while an empty
         // one never reloads.
         config.reloadAfterEject = Millis(0);
         c.AttachVrx('E', config);
         // The drive at E already has its own copy, so this changes the bridge text for G alone;
         // the reload setting carries over to both.
         config.bridge = "QRB 3306GENERAL";
         c.AttachVrx('G', config);
     }},

    // Faults, for the programs' failure handling.
    {"gone-after-probe", "a VRX-K210 at E that is unplugged when the first handle on it closes (its probe)",
     [](Computer& c) { OneFaulty(c, [](VrxConfig& v) { v.unplugAfterCloses = 1; }); }},
    {"gone-after-scan", "a VRX-K210 at E that is unplugged when the second handle on it closes (identity, label)",
     [](Computer& c) { OneFaulty(c, [](VrxConfig& v) { v.unplugAfterCloses = 2; }); }},
    {"gone-while-polling", "the ripping VRX-K210 at E, unplugged after it has reported its counters twice",
     [](Computer& c) {
         c.AttachDisk('C');
         VrxConfig config = Ripping();
         // Both counted reads are still answered; the drive is gone from then on, for good.
         config.unplugAfterCounterReads = 2;
         c.AttachVrx('E', config).ReadAudio(100000);
     }},
    {"attention-forever", "a VRX-K210 at E that answers every command but INQUIRY with unit attention",
     [](Computer& c) { OneFaulty(c, [](VrxConfig& v) { v.attentionForever = true; }); }},
    {"never-ready", "a VRX-K210 at E whose disc stays 'becoming ready' for ever",
     [](Computer& c) { OneFaulty(c, [](VrxConfig& v) { v.neverReady = true; }); }},
    {"unopenable", "a device at every letter from C to Z, and none may be opened",
     [](Computer& c) {
         // Covers all 24 letters the simulated computer has, so a search meets a device everywhere
         // and can open none.
         for (char letter = 'C'; letter <= 'Z'; ++letter) c.AttachUnopenable(letter);
     }},
    {"short-answers", "the ripping VRX-K210 at E, answering only 4 bytes of anything but its bridge identity",
     [](Computer& c) { OneFaulty(c, [](VrxConfig& v) { v.answers = AnswerFault::Short; }); }},
    {"empty-answers", "the ripping VRX-K210 at E, answering status GOOD with no byte to anything but its bridge identity",
     [](Computer& c) { OneFaulty(c, [](VrxConfig& v) { v.answers = AnswerFault::Empty; }); }},
    {"exact-answers",
     "the ripping VRX-K210 at E, answering just the bytes the programs decode (its bridge identity too)",
     [](Computer& c) {
         OneFaulty(c, [](VrxConfig& v) {
             v.answers = AnswerFault::Exact;
             // AnswerFault leaves the bridge's identity block alone, so its length has to be cut
             // separately.
             v.identityAnswer = kIdentityBytesRead;
         });
     }},
    {"short-identity", "a VRX-K210 at E whose bridge answers 28 bytes of its identity block, cut inside the field",
     [](Computer& c) { OneFaulty(c, [](VrxConfig& v) { v.identityAnswer = 28; }); }},
    {"garbage-answers", "the ripping VRX-K210 at E, answering meaningless bytes to anything but its bridge identity",
     [](Computer& c) { OneFaulty(c, [](VrxConfig& v) { v.answers = AnswerFault::Garbage; }); }},
    {"ff-answers", "the ripping VRX-K210 at E, answering all 0xFF to anything but its bridge identity",
     [](Computer& c) { OneFaulty(c, [](VrxConfig& v) { v.answers = AnswerFault::AllOnes; }); }},
    {"held-state-read", "the ripping VRX-K210 at E never completes its first state read; the system hides the time-out",
     [](Computer& c) { HeldHidden(c, {0x3C, kFeatureStateBuffer, 1}); }},
    {"held-counter-read",
     "the ripping VRX-K210 at E never completes its fourth counter read; the system hides the time-out",
     [](Computer& c) { HeldHidden(c, {0x3C, kErrorCounterBuffer, 4}); }},
    {"held-quiet-write",
     "the ripping VRX-K210 at E never completes its first quiet-drive command; the system hides the time-out",
     [](Computer& c) { HeldHidden(c, {0xBB, {}, 1}); }},
    {"held-eject", "the ripping VRX-K210 at E never completes its first eject; the system hides the time-out",
     [](Computer& c) { HeldHidden(c, {0x1B, {}, 1}); }},
    {"refused-requests", "a VRX-K210 at E that opens, but the system refuses every request to it",
     [](Computer& c) {
         // The empty fault leaves the ripping drive as it is; OneFaulty serves here only to attach
         // the devices, since the failure is the system's and is set on the letter afterwards.
         OneFaulty(c, [](VrxConfig&) {});
         c.RefuseRequests('E');
     }},
    {"sense-lost", "a VRX-K210 at E whose CHECK CONDITION answers arrive with an all-zero sense area",
     [](Computer& c) {
         OneFaulty(c, [](VrxConfig&) {});
         // Commands are still carried out; a failing one shows status 2 with sense 0/00/00, so the
         // caller learns that it failed but not why.
         c.LoseSense('E');
     }},
};

}  // namespace

std::vector<std::string_view> ScenarioNames() {
    std::vector<std::string_view> names;
    for (const Scenario& s : kScenarios) names.push_back(s.name);
    return names;
}

std::string_view ScenarioDescription(std::string_view name) {
    for (const Scenario& s : kScenarios)
        if (s.name == name) return s.description;
    // Every row has a description, so an empty view means that the name is unknown.
    return {};
}

// An unknown name returns false before anything is attached, so the caller can still load another
// scenario on the same computer. Nothing here clears the computer first.
bool LoadScenario(Computer& computer, std::string_view name) {
    for (const Scenario& s : kScenarios) {
        if (s.name == name) {
            s.build(computer);
            return true;
        }
    }
    return false;
}

void UseComputerOfEnvironment(const char* scenarioVariable, const char* traceVariable, std::string_view defaultScenario) {
    // Static, so it outlives this call. Call the function once per process: a second call would
    // load its scenario onto this same computer.
    static Computer computer;
    const char* scenario = std::getenv(scenarioVariable);
    // The null test must come before `*scenario`. An unset or empty variable selects the default
    // directly; an unknown name builds nothing and then falls back to it. The default must itself
    // be a row's name, or no scenario is built.
    if (!LoadScenario(computer, scenario && *scenario ? scenario : defaultScenario)) LoadScenario(computer, defaultScenario);
    if (const char* trace = std::getenv(traceVariable)) computer.TraceToFile(trace);
    computer.UseRealTime(true);
    // Comes last so that scenario, trace and clock are set before the computer is put in use.
    // Statics are destroyed in reverse order, so the scope ends before the computer it refers to.
    static StorageScope scope(computer);  // for the whole process
}

}  // namespace vrx::sim
