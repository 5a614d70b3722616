// What each click on the pages sends, as one table that both front ends are held to: the Win32
// pages under Wine (gui/discpanel/pages_test.cpp) and the Qt pages offscreen
// (qt/discpanel_test.cpp). Each case starts a fresh window on one simulated VRX-K210 at E with the
// settings given, shows the page's tab, clicks the control, answers the questions in order, and
// expects the questions asked and every command sent from the click on, with the first bytes of
// the data sent.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "sim/sim.h"

namespace page_cases {

// A command as the tables write it: "E <CDB>", and " | <first 7 bytes>" of the data it sent.
inline std::string Line(const vrx::TraceEntry& e) {
    std::string line = std::string(1, e.letter) + " " + vrx::HexBytes(e.cdb);
    if (!e.dataOut.empty()) line += " | " + vrx::HexBytes(e.dataOut.data(), std::min<std::size_t>(e.dataOut.size(), 7));
    return line;
}
inline std::vector<std::string> Lines(const vrx::sim::Computer& computer) {
    std::vector<std::string> lines;
    for (const vrx::TraceEntry& e : computer.Commands()) lines.push_back(Line(e));
    return lines;
}

enum class Tab { Setting = 0, Status = 1, Utility = 2 };

struct Click {
    const char* name;
    vrx::sim::DriveSettingsState drive;  // quiet code, ExactRip on, level, level 2, real time
    Tab tab;
    int control;
    std::vector<bool> answers;         // to the questions, in order: true OK, false Cancel
    std::vector<unsigned> questions;   // the string ids asked
    std::vector<std::string> sent;
};

namespace detail {
inline constexpr char kRead[] = "E 3C 01 F4 00 00 00 00 01 00 00 00 00";  // FeatureState
inline constexpr char kPage[] = "E 3B 01 FA 00 00 00 00 01 00 00 00 00 | ";  // a settings page
inline const std::vector<std::string> kReadBack4(4, kRead);  // the refresh, ExactRip off
inline const std::vector<std::string> kReadBack5(5, kRead);  // and on: the real-time flag too
inline std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline std::string Quiet(const char* modeByte) {
    return std::string("E BB 00 00 00 FE 00 00 00 00 00 ") + modeByte + " 00";
}
inline std::string Page(const char* data) { return std::string(kPage) + data; }
}  // namespace detail

inline const std::vector<Click>& Clicks() {
    using namespace detail;
    constexpr vrx::sim::DriveSettingsState kFactory{2, 0, 0, 0, false};
    constexpr vrx::sim::DriveSettingsState kAllOff{0, 0, 0, 0, false};
    constexpr vrx::sim::DriveSettingsState kQuietOffPerfect{0, 1, 0xFE, 0x01, false};
    constexpr vrx::sim::DriveSettingsState kQuietPerfect{2, 1, 0xFE, 0x01, false};
    constexpr vrx::sim::DriveSettingsState kQuietPerfectRealTime{2, 1, 0xFE, 0x01, true};
    constexpr vrx::sim::DriveSettingsState kPerformance{1, 0, 0, 0, false};
    constexpr vrx::sim::DriveSettingsState kQuietMaster{2, 1, 0x08, 0x40, false};
    // The three pages a click sends after the two quiet-drive commands: ExactRip (mode, levels,
    // save, real time), an empty page, eject at power-on.
    const auto pages = [](const char* exactRip, const char* eject = "0F 00 00 00 00 00 00") {
        return std::vector<std::string>{Page(exactRip), Page("00 00 00 00 00 00 00"), Page(eject)};
    };
    static const std::vector<Click> clicks = {
        // Setting: every click sends the whole page (alternate code, code A, the three pages),
        // then reads the drive back.
        {"Performance Mode", kFactory, Tab::Setting, IDC_PERFORMANCE, {}, {},
         Then(Then({Quiet("80"), Quiet("81")}, pages("01 80 00 00 00 00 00")), kReadBack4)},
        {"Persistent Quiet Mode", kFactory, Tab::Setting, IDC_PERSISTENT_QUIET, {}, {},
         Then(Then({Quiet("82"), Quiet("83")}, pages("01 80 00 00 00 00 00")), kReadBack4)},
        {"Quiet Mode", kPerformance, Tab::Setting, IDC_QUIET, {}, {},
         Then(Then({Quiet("81"), Quiet("82")}, pages("01 80 00 00 00 00 00")), kReadBack4)},
        {"Save alone: everything again, saved", kFactory, Tab::Setting, IDC_SAVE, {}, {},
         Then(Then({Quiet("81"), Quiet("C2")}, pages("01 80 00 00 00 01 00")), kReadBack4)},
        {"quiet ON while off: Quiet Mode", kAllOff, Tab::Setting, IDC_QUIET_ON, {}, {},
         Then(Then({Quiet("81"), Quiet("82")}, pages("01 80 00 00 00 00 00")), kReadBack4)},
        {"ExactRip ON while off: Perfect Mode", kFactory, Tab::Setting, IDC_EXACTRIP_ON, {}, {},
         Then(Then({Quiet("81"), Quiet("82")}, pages("01 80 01 FE 01 00 00")), kReadBack5)},
        {"Perfect Mode", kQuietMaster, Tab::Setting, IDC_PERFECT, {}, {},
         Then(Then({Quiet("81"), Quiet("82")}, pages("01 80 01 FE 01 00 00")), kReadBack5)},
        {"Master Mode", kQuietPerfect, Tab::Setting, IDC_MASTER, {}, {},
         Then(Then({Quiet("81"), Quiet("82")}, pages("01 80 01 08 40 00 00")), kReadBack5)},
        {"Eject Disc at Power-on", kFactory, Tab::Setting, IDC_EJECT_AT_POWER_ON, {}, {},
         Then(Then({Quiet("81"), Quiet("82")}, pages("01 80 00 00 00 00 00", "0F 00 01 00 00 00 00")), kReadBack4)},
        {"real time with quiet off, Cancel", kQuietOffPerfect, Tab::Setting, IDC_REAL_TIME, {false},
         {IDS_CONFIRM_QUIET_ON}, kReadBack5},
        {"real time with quiet off, OK: Quiet Mode too", kQuietOffPerfect, Tab::Setting, IDC_REAL_TIME, {true},
         {IDS_CONFIRM_QUIET_ON}, Then(Then({Quiet("83"), Quiet("82")}, pages("01 80 01 FE 01 00 01")), kReadBack5)},
        {"quiet off with real time, Cancel", kQuietPerfectRealTime, Tab::Setting, IDC_QUIET_ON, {false},
         {IDS_CONFIRM_REAL_TIME_OFF}, kReadBack5},
        {"quiet off with real time, OK: real time off too", kQuietPerfectRealTime, Tab::Setting, IDC_QUIET_ON, {true},
         {IDS_CONFIRM_REAL_TIME_OFF}, Then(Then({Quiet("83"), Quiet("80")}, pages("01 80 01 FE 01 00 00")), kReadBack5)},
        // Status
        {"Clear", kFactory, Tab::Status, IDC_CLEAR, {}, {}, {"E 3B 02 F5 00 00 00 00 00 00 00 00 00"}},
        // Utility
        {"EJECT", kFactory, Tab::Utility, IDC_EJECT, {}, {}, {"E 1B 01 00 00 02 00 00 00 00 00 00 00"}},
        {"Force eject disc, Cancel", kFactory, Tab::Utility, IDC_FORCE_EJECT, {false}, {IDS_CONFIRM_FORCE_EJECT}, {}},
        {"Force eject disc, OK", kFactory, Tab::Utility, IDC_FORCE_EJECT, {true}, {IDS_CONFIRM_FORCE_EJECT},
         {"E 3B 02 E6 02 00 00 00 00 00 00 00 00"}},
        {"Restore Factory Default, Cancel", kQuietPerfectRealTime, Tab::Utility, IDC_DEFAULTS, {false},
         {IDS_CONFIRM_DEFAULTS}, {}},
        {"Restore Factory Default, OK", kQuietPerfectRealTime, Tab::Utility, IDC_DEFAULTS, {true}, {IDS_CONFIRM_DEFAULTS},
         Then({Quiet("C2")}, pages("01 80 00 00 00 01 00"))},
    };
    return clicks;
}

}  // namespace page_cases
