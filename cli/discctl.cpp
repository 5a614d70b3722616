#include "cli/discctl.h"

#include <algorithm>
#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "cli/candidates.h"
#include "cli/doctor.h"
#include "command/quality.h"
#include "sim/sim.h"

namespace vrx::cli {

namespace {

const char* QuietName(QuietMode m) {
    constexpr const char* names[] = {"off", "performance", "quiet", "persistent"};
    return names[static_cast<int>(m)];
}
const char* ExactRipName(ExactRipMode m) {
    constexpr const char* names[] = {"off", "perfect", "master"};
    return names[static_cast<int>(m)];
}
const char* QuietText(QuietMode m) {
    constexpr const char* texts[] = {"Off", "Performance Mode", "Quiet Mode", "Persistent Quiet Mode"};
    return texts[static_cast<int>(m)];
}
const char* ExactRipText(ExactRipMode m) {
    constexpr const char* texts[] = {"Off", "Perfect Mode", "Master Mode"};
    return texts[static_cast<int>(m)];
}
const char* OnOff(bool on) { return on ? "on" : "off"; }
const char* Bool(bool b) { return b ? "true" : "false"; }

const char* StatusName(CommandStatus s) {
    switch (s) {
        case CommandStatus::NoSense: return "no sense";
        case CommandStatus::OtherError: return "error";
        case CommandStatus::BecomingReady: return "becoming ready";
        case CommandStatus::InitializingCommandRequired: return "needs an initializing command";
        case CommandStatus::LongWriteInProgress: return "long write in progress";
        case CommandStatus::MediumNotPresent: return "no disc";
        case CommandStatus::CommunicationTimeout: return "communication time-out";
        case CommandStatus::SelfConfigurationFailed: return "self-configuration failed";
        case CommandStatus::MediumMayHaveChanged: return "disc may have changed";
        case CommandStatus::PowerOnReset: return "power-on reset";
    }
    return "error";
}

std::string JsonString(const std::string& s) {
    std::string j = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            j += '\\';
            j += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", c);
            j += b;
        } else {
            j += static_cast<char>(c);
        }
    }
    return j + "\"";
}

class Session {
public:
    Session(const Options& o, Console& c) : o_(o), c_(c) {}

    int Run();

private:
    int Fail(int code, const std::string& message) {
        c_.err << "discctl: " << message << '\n';
        return code;
    }
    int DriveFailed(const char* what) {
        return Fail(kExitDriveFailed, "drive " + name_ + ": " + what + " (" +
                                          StatusName(CurrentDriveTarget().lastStatus) + ")");
    }
    std::vector<Candidate> Candidates() const {
        if (c_.candidates) return c_.candidates();
        return c_.simulated ? LetterCandidates() : SystemCandidates();
    }
    bool Supported(const Candidate& c) const {
        return !c.path.empty() && IsSupportedIdentity(ProbeDevice(c.path).identity);
    }
    std::string Label(const Candidate& c) const { return ReadDriveLabelAt(c.path, c.name); }
    std::string DriveJson() const { return "\"drive\":" + JsonString(name_); }
    bool Confirm(const char* question);
    int OpenSelectedDrive();
    bool ReadState(FeatureState& state);
    void PrintSettings(const FeatureState& state);

    int List();
    int Doctor();
    int Get();
    int Set();
    int Status();
    int ShowStatus();
    int PowerTest();

    const Options& o_;
    Console& c_;
    std::string name_;  // the drive worked on: "E" or "sr0"
    char letter_ = 0;   // its letter, where it has one
};

bool Session::Confirm(const char* question) {
    if (o_.yes) return true;
    if (!c_.interactive) return false;
    c_.out << question << " [y/N] " << std::flush;
    std::string answer;
    std::getline(c_.in, answer);
    return answer == "y" || answer == "Y" || answer == "yes";
}

// Finds the drive to work on, as the main window does, and opens it.
int Session::OpenSelectedDrive() {
    Candidate chosen;
    if (o_.drive) {
        chosen = {std::string(1, o_.drive), DevicePath(o_.drive), o_.drive};
    } else if (!o_.device.empty()) {
        chosen = {o_.device, o_.device, 0};
    } else {
        for (const Candidate& c : Candidates()) {
            if (Supported(c)) {
                chosen = c;
                break;
            }
        }
        if (chosen.path.empty()) return Fail(kExitNoDrive, "no supported drive found (discctl doctor says why)");
    }
    name_ = chosen.name;
    letter_ = chosen.letter;
    if ((o_.drive || !o_.device.empty()) && !Supported(chosen))
        return Fail(kExitNoDrive, "drive " + name_ + ": is not a supported drive (discctl doctor says why)");
    const bool opened = letter_ ? OpenDrive(letter_) : OpenDevice(chosen.path);
    if (!opened) return Fail(kExitDriveFailed, "drive " + name_ + ": cannot be opened");
    return kExitOk;
}

bool Session::ReadState(FeatureState& state) { return vrx::ReadFeatureState(state); }

int Session::List() {
    std::vector<std::pair<std::string, std::string>> drives;  // name, label
    for (const Candidate& c : Candidates())
        if (Supported(c)) drives.emplace_back(c.name, Label(c));
    if (o_.json) {
        c_.out << '[';
        for (std::size_t i = 0; i < drives.size(); ++i)
            c_.out << (i ? "," : "") << "{\"drive\":" << JsonString(drives[i].first)
                   << ",\"label\":" << JsonString(drives[i].second) << '}';
        c_.out << "]\n";
    } else {
        if (drives.empty()) c_.out << "No supported drive found (discctl doctor says why).\n";
        for (const auto& d : drives) c_.out << PrintableText(d.second) << '\n';
    }
    return drives.empty() ? kExitNoDrive : kExitOk;
}

int Session::Doctor() {
    bool anySupported = false, anyDevice = false;
    for (const Candidate& c : Candidates()) {
        DoctorFacts facts{c, {}, {}, {}};
        if (!c.path.empty()) {
            facts.probe = ProbeDevice(c.path);
            // A letter with nothing behind it is no optical drive worth a line.
            if (c.letter && !facts.probe.opened && facts.probe.openFailure == OpenFailure::NotFound) continue;
            if (DoctorSupported(facts)) facts.label = Label(c);
            if (facts.probe.openFailure == OpenFailure::AccessDenied) facts.accessHint = AccessHint(c.path);
        }
        anyDevice = true;
        anySupported = anySupported || DoctorSupported(facts);
        const std::string verdict = DoctorVerdict(facts);
        if (o_.json)
            c_.out << "{\"drive\":" << JsonString(c.name) << ",\"path\":" << JsonString(c.path)
                   << ",\"supported\":" << Bool(DoctorSupported(facts)) << ",\"verdict\":" << JsonString(verdict)
                   << "}\n";
        else
            c_.out << c.name << (c.letter ? ":" : "") << "  " << verdict << '\n';
    }
    if (!anyDevice && !o_.json) c_.out << "No optical drive found at all.\n";
    return anySupported ? kExitOk : kExitNoDrive;
}

void Session::PrintSettings(const FeatureState& s) {
    const DriveSettings d = SettingsFromState(s);
    if (o_.json) {
        c_.out << "{" << DriveJson() << ",\"quiet\":\"" << QuietName(d.quiet) << "\",\"exactrip\":\""
               << ExactRipName(d.exactRip) << "\",\"realtime\":" << Bool(d.realTime)
               << ",\"realtimeSupported\":" << Bool(s.RealTimeAvailable())
               << ",\"ejectAtPowerOn\":" << Bool(d.ejectAtPowerOn) << "}\n";
        return;
    }
    c_.out << "Drive " << name_ << ":\n"
           << "  Quiet drive:          " << QuietText(d.quiet) << '\n'
           << "  ExactRip:             " << ExactRipText(d.exactRip) << '\n'
           << "  Real-time ExactRip:   "
           << (s.RealTimeAvailable() ? OnOff(d.realTime) : "not supported by this drive") << '\n'
           << "  Eject at power-on:    " << OnOff(d.ejectAtPowerOn) << '\n';
}

int Session::Get() {
    FeatureState state;
    if (!ReadState(state)) return DriveFailed("did not report its settings");
    PrintSettings(state);
    return kExitOk;
}

int Session::Set() {
    FeatureState before;
    if (!ReadState(before)) return DriveFailed("did not report its settings; nothing was changed");
    const SettingChanges& ch = o_.set;
    if (ch.realTime.value_or(false) && !before.RealTimeAvailable())
        return Fail(kExitUsage, "drive " + name_ + ": has no real-time ExactRip; nothing was changed");
    DriveSettings s = SettingsFromState(before);
    if (ch.quiet) s.quiet = *ch.quiet;
    if (ch.exactRip) s.exactRip = *ch.exactRip;
    if (ch.realTime) s.realTime = *ch.realTime;
    if (ch.ejectAtPowerOn) s.ejectAtPowerOn = *ch.ejectAtPowerOn;
    ApplySettings(s, ch.save);
    FeatureState after;
    if (!ReadState(after)) return DriveFailed("did not report its settings after the change");
    PrintSettings(after);
    return kExitOk;
}

int Session::Status() {
    if (!o_.watch) return ShowStatus();
    for (long n = 0; o_.count < 0 || n < o_.count; ++n) {
        if (n && c_.wait) c_.wait(std::chrono::milliseconds(1000));
        if (int code = ShowStatus(); code != kExitOk) return code;
        c_.out << std::flush;
    }
    return kExitOk;
}

// A drive that does not answer is reported as such, never as one without counters or with
// counters of 0: status --watch would otherwise go on printing those after the drive has gone.
int Session::ShowStatus() {
    FeatureState state;
    if (!ReadState(state)) return DriveFailed("did not report its settings");
    if (!state.RealTimeAvailable()) {
        if (o_.json)
            c_.out << "{" << DriveJson() << ",\"realtimeSupported\":false}\n";
        else
            c_.out << "Does not support Real Time Exact Rip.\n";
        return kExitOk;
    }
    std::array<std::uint8_t, 256> block{};
    if (!ReadVendorBuffer(kErrorCountersRead, block.data())) return DriveFailed("did not report its counters");
    const ErrorCounters counters = DecodeErrorCounters(block);
    const QualityGrade grade = ComputeQualityGrade(counters);
    const std::string time = FormatTimeCode(counters.lastSectorTime);
    if (o_.json) {
        c_.out << "{" << DriveJson() << ",\"realtimeSupported\":true,\"grade\":" << int(grade)
               << ",\"word\":\"" << GradeWord(grade) << "\",\"errors\":" << counters.errorCount
               << ",\"sectors\":" << counters.transferredSectors << ",\"lastSectorTime\":\"" << time << "\"}\n";
    } else {
        c_.out << "Drive " << name_ << ":\n"
               << "  Grade:                " << int(grade) << " of 8, " << GradeWord(grade) << '\n'
               << "  Errors:               " << counters.errorCount << '\n'
               << "  Transferred sectors:  " << counters.transferredSectors << '\n'
               << "  Last sector:          " << time << '\n';
    }
    return kExitOk;
}

int Session::PowerTest() {
    SuspendMediaNotification();
    if (IsDiscPresent()) EjectDisc(false);
    c_.out << "Please insert a disc.  Any kind of a disc will do.\n";
    if (c_.simulated) {
        if (sim::VrxDrive* drive = letter_ ? c_.simulated->Vrx(letter_) : nullptr) drive->InsertDisc(c_.simulated->Now());
        c_.out << "(simulated: a disc is put in and the tray closed)\n";
    } else if (c_.interactive) {
        c_.out << "Press Enter when the disc is in. " << std::flush;
        std::string line;
        std::getline(c_.in, line);
    }
    if (!IsDiscPresent()) {
        ResumeMediaNotification();
        return Fail(kExitDriveFailed, "No disc is found.");
    }
    StopDisc();
    StartPowerTest();
    for (int rest = 24; rest >= -1; --rest) {
        Storage().Pause(std::chrono::milliseconds(1000));
        if (rest >= 0 && !o_.json && c_.interactive)
            c_.out << "\rChecking now, rest " << rest << " sec. " << std::flush;
    }
    if (!o_.json && c_.interactive) c_.out << '\n';
    const bool answers = IsMakerDrive();
    const std::uint32_t value = answers ? ReadPowerTestResult() : 0;
    ResumeMediaNotification();
    const PowerVerdict verdict = JudgePowerTest(answers, value);
    constexpr const char* texts[] = {"Power supply is not enough.", "Power supply is slightly not enough.",
                                     "Power supply is enough."};
    constexpr const char* names[] = {"not-enough", "slightly-not-enough", "enough"};
    const int v = static_cast<int>(verdict);
    if (o_.json)
        c_.out << "{" << DriveJson() << ",\"verdict\":\"" << names[v] << "\",\"value\":" << value
               << ",\"driveAnswers\":" << Bool(answers) << "}\n";
    else
        c_.out << texts[v] << '\n';
    return kExitOk;
}

int Session::Run() {
    switch (o_.action) {
        case Action::Help:
            c_.out << UsageText();
            return kExitOk;
        case Action::Scenarios: {
            std::size_t width = 0;
            for (std::string_view name : sim::ScenarioNames()) width = std::max(width, name.size());
            for (std::string_view name : sim::ScenarioNames())
                c_.out << name << std::string(width + 2 - name.size(), ' ') << sim::ScenarioDescription(name) << '\n';
            return kExitOk;
        }
        case Action::List:
            return List();
        case Action::Doctor:
            return Doctor();
        default:
            break;
    }
    if (o_.timeoutSeconds) {
        SetCommandTimeout(std::chrono::seconds(o_.timeoutSeconds));
        if (c_.simulated) c_.simulated->ExpectTimeout(std::chrono::seconds(o_.timeoutSeconds));
    }
    if (int code = OpenSelectedDrive(); code != kExitOk) return code;
    switch (o_.action) {
        case Action::Get: return Get();
        case Action::Set: return Set();
        case Action::Status: return Status();
        case Action::Clear:
            return ClearErrorCounters() ? kExitOk : DriveFailed("did not clear its counters");
        case Action::Eject:
            return EjectDisc(true) ? kExitOk : DriveFailed("did not eject");
        case Action::ForceEject:
            if (!Confirm("If the drive is under operation, incompleted task will be discarded. Do you continue to eject the disc?"))
                return Fail(kExitCancelled, "cancelled; nothing was sent");
            if (!ForceEject()) return DriveFailed("did not eject");
            Storage().Pause(std::chrono::milliseconds(1000));
            return kExitOk;
        case Action::PowerTest: return PowerTest();
        case Action::Defaults:
            if (!Confirm("Reset all of the settings to the factory default. OK?"))
                return Fail(kExitCancelled, "cancelled; nothing was sent");
            RestoreFactoryDefaults();
            return Get();
        default:
            return kExitUsage;
    }
}

}  // namespace

int Run(const Options& options, Console& console) { return Session(options, console).Run(); }

}  // namespace vrx::cli
