#include "sim/sim.h"

namespace vrx::sim {

namespace {

struct Scenario {
    std::string_view name;
    std::string_view description;
    void (*build)(Computer&);
};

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
         VrxConfig config;
         config.errorRate = 0.0004;
         c.AttachVrx('E', config).ReadAudio(100000);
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
    return {};
}

bool LoadScenario(Computer& computer, std::string_view name) {
    for (const Scenario& s : kScenarios) {
        if (s.name == name) {
            s.build(computer);
            return true;
        }
    }
    return false;
}

}  // namespace vrx::sim
