#include "cli/discctl.h"

#include <algorithm>
#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "command/candidates.h"
#include "command/answers.h"
#include "command/doctor.h"
#include "command/quality.h"

namespace vrx::cli {

namespace {

const char* OnOff(bool on) { return on ? "on" : "off"; }
const char* Bool(bool b) { return b ? "true" : "false"; }

class Session {
public:
    Session(const Options& o, Console& c) : o_(o), c_(c) {}

    int Run();

private:
    // One line on stderr; with --json also the same as an object on stdout, so that a script
    // always gets JSON there.
    int Fail(int code, const std::string& message) {
        c_.err << "discctl: " << message << '\n';
        if (o_.json)
            c_.out << "{" << (name_.empty() ? "" : DriveJson() + ",") << "\"error\":" << JsonString(message)
                   << ",\"exitCode\":" << code << "}\n";
        return code;
    }
    // A command the drive did not carry out, with what it answered.
    int DriveFailed(const std::string& what) {
        return Fail(kExitDriveFailed, "drive " + name_ + ": " + what + "; " + DescribeAnswer(CurrentDriveTarget().lastAnswer));
    }
    // The drive has been found and opened by now (its identity read), so what is true is that
    // nothing was changed.
    int NotConfirmed(const char* command) {
        if (c_.interactive) return Fail(kExitCancelled, "cancelled; nothing was changed");
        return Fail(kExitCancelled, std::string(command) +
                                        " asks first, and there is no terminal to answer: give --yes to go ahead; "
                                        "nothing was changed");
    }
    int Done(const char* command) {
        if (o_.json) c_.out << "{" << DriveJson() << ",\"done\":" << JsonString(command) << "}\n";
        return kExitOk;
    }
    bool Explicit() const { return o_.drive || !o_.device.empty(); }
    std::vector<Candidate> Candidates() const {
        if (o_.drive) return {{std::string(1, o_.drive), DevicePath(o_.drive), o_.drive}};
        if (!o_.device.empty()) return {{o_.device, o_.device, 0}};
        if (c_.candidates) return c_.candidates();
        return c_.simulated ? LetterCandidates() : SystemCandidates();
    }
    // Probes the candidate; the label (one more command) only when asked for.
    DoctorFacts Examine(const Candidate& c, bool withLabel) const;
    bool Supported(const Candidate& c) const {
        return !c.path.empty() && IsSupportedIdentity(ProbeDevice(c.path).identity);
    }
    std::string Label(const Candidate& c) const { return ReadDriveLabelAt(c.path, c.name); }
    std::string DriveJson() const { return "\"drive\":" + JsonString(name_); }
    bool Confirm(const char* question);
    bool ReadAnswer(std::string& line);
    int OpenSelectedDrive();
    bool ReadState(FeatureState& state);
    void PrintSettings(const FeatureState& state, const std::vector<std::string>* alsoChanged = nullptr);

    int Scenarios();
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

// An answer is a line ended with Enter. End-of-input (Ctrl+D at a terminal, Ctrl+Z then Enter
// at a Windows console, a console that went away) answers nothing: the question counts as
// answered no, and the line is ended here as the person's Enter would have.
bool Session::ReadAnswer(std::string& line) {
    if (std::getline(c_.in, line) && !c_.in.eof()) return true;
    c_.err << '\n';
    return false;
}

// Questions go to stderr, so that stdout holds only the result (JSON with --json).
bool Session::Confirm(const char* question) {
    if (o_.yes) return true;
    if (!c_.interactive) return false;
    c_.err << question << " [y/N] " << std::flush;
    std::string answer;
    if (!ReadAnswer(answer)) return false;
    return answer == "y" || answer == "Y" || answer == "yes";
}

DoctorFacts Session::Examine(const Candidate& c, bool withLabel) const {
    return vrx::Examine(c, withLabel, !c_.simulated);
}

// Finds the drive to work on, as the main window does, and opens it. A drive asked for by
// letter or path that cannot be used is reported with what was found.
int Session::OpenSelectedDrive() {
    Candidate chosen;
    if (Explicit()) {
        chosen = Candidates().front();
        const DoctorFacts facts = Examine(chosen, false);
        if (!DoctorSupported(facts)) {
            name_ = chosen.name;
            const std::string where = chosen.letter ? "drive " + chosen.name : chosen.path;
            return Fail(kExitNoDrive, where + ": " + (facts.probe.opened ? DoctorVerdict(facts) : OpenProblem(facts)));
        }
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
    const bool opened = OpenCandidate(chosen);
    if (!opened) {
        Probe failed;
        failed.openFailure = Storage().LastOpenFailure();
        failed.openError = Storage().LastOpenError();
        return Fail(kExitDriveFailed, "drive " + name_ + ": cannot be opened (" + OpenProblem({chosen, failed, {}, {}}) + ")");
    }
    return kExitOk;
}

bool Session::ReadState(FeatureState& state) { return vrx::ReadFeatureState(state); }

int Session::Scenarios() {
    if (o_.json) {
        c_.out << '[';
        for (std::size_t i = 0; i < c_.scenarios.size(); ++i)
            c_.out << (i ? "," : "") << "{\"name\":" << JsonString(std::string(c_.scenarios[i].name))
                   << ",\"description\":" << JsonString(std::string(c_.scenarios[i].description)) << '}';
        c_.out << "]\n";
        return kExitOk;
    }
    std::size_t width = 0;
    for (const Scenario& s : c_.scenarios) width = std::max(width, s.name.size());
    for (const Scenario& s : c_.scenarios)
        c_.out << s.name << std::string(width + 2 - s.name.size(), ' ') << s.description << '\n';
    return kExitOk;
}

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
    bool anySupported = false;
    std::vector<DoctorFacts> seen;
    for (const Candidate& c : Candidates()) {
        DoctorFacts facts = Examine(c, true);
        // A letter with nothing behind it is no optical drive worth a line, unless asked for.
        if (c.letter && !Explicit() && !facts.probe.opened && facts.probe.openFailure == OpenFailure::NotFound)
            continue;
        anySupported = anySupported || DoctorSupported(facts);
        seen.push_back(std::move(facts));
    }
    if (o_.tsv) {
        // Fields that can never hold a tab or a line break, so that a shell's read takes them.
        for (const DoctorFacts& f : seen)
            c_.out << PrintableText(f.candidate.path) << '\t' << (DoctorSupported(f) ? "yes" : "no") << '\t'
                   << PrintableText(f.candidate.name) << '\t' << PrintableText(DoctorVerdict(f)) << '\t'
                   << PrintableText(f.accessHint) << '\n';
    } else if (o_.json) {
        c_.out << '[';
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const DoctorFacts& f = seen[i];
            c_.out << (i ? "," : "") << "{\"drive\":" << JsonString(f.candidate.name)
                   << ",\"path\":" << JsonString(f.candidate.path) << ",\"supported\":" << Bool(DoctorSupported(f))
                   << ",\"verdict\":" << JsonString(DoctorVerdict(f)) << "}";
        }
        c_.out << "]\n";
    } else {
        for (const DoctorFacts& f : seen)
            c_.out << f.candidate.name << (f.candidate.letter ? ":" : "") << "  " << DoctorVerdict(f) << '\n';
        if (seen.empty()) c_.out << "No optical drive found at all. " << NoDriveHint() << '\n';
    }
    return anySupported ? kExitOk : kExitNoDrive;
}

void Session::PrintSettings(const FeatureState& s, const std::vector<std::string>* alsoChanged) {
    const DriveSettings d = SettingsFromState(s);
    if (o_.json) {
        c_.out << "{" << DriveJson() << ",\"quiet\":\"" << NameOf(d.quiet).word << "\",\"exactrip\":\""
               << NameOf(d.exactRip).word << "\",\"realtime\":" << Bool(d.realTime)
               << ",\"realtimeSupported\":" << Bool(s.RealTimeAvailable())
               << ",\"ejectAtPowerOn\":" << Bool(d.ejectAtPowerOn);
        if (alsoChanged) {
            c_.out << ",\"alsoChanged\":[";
            for (std::size_t i = 0; i < alsoChanged->size(); ++i)
                c_.out << (i ? "," : "") << JsonString((*alsoChanged)[i]);
            c_.out << "]";
        }
        c_.out << "}\n";
        return;
    }
    c_.out << "Drive " << name_ << ":\n"
           << "  Quiet drive:          " << NameOf(d.quiet).text << '\n'
           << "  ExactRip:             " << NameOf(d.exactRip).text << '\n'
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

// The settings asked for, on top of what the drive has, under the rule the Setting page keeps:
// what the rule changes beyond what was asked is said.
int Session::Set() {
    FeatureState before;
    if (!ReadState(before)) return DriveFailed("did not report its settings; nothing was changed");
    const SettingChanges& ch = o_.set;
    if (ch.realTime.value_or(false) && !before.RealTimeAvailable())
        return Fail(kExitUsage, "drive " + name_ + ": has no real-time ExactRip; nothing was changed");
    const DriveSettings was = SettingsFromState(before);
    DriveSettings asked = was;
    if (ch.quiet) asked.quiet = *ch.quiet;
    if (ch.exactRip) asked.exactRip = *ch.exactRip;
    if (ch.realTime) asked.realTime = *ch.realTime;
    if (ch.ejectAtPowerOn) asked.ejectAtPowerOn = *ch.ejectAtPowerOn;
    const SettingChange change{asked.quiet != QuietMode::Off, asked.realTime, was.quiet != QuietMode::Off,
                               was.realTime};
    // Both at once would need quiet=off and realtime=on asked together, which the arguments refuse.
    const bool quietForced = RealTimeNeedsQuiet(change);
    const bool realTimeRefused = QuietOffEndsRealTime(change);
    if (!SendSettingWrites(WritesFor(asked, ch.save, quietForced, realTimeRefused)))
        return DriveFailed("did not take the settings");
    std::vector<std::string> alsoChanged;
    if (quietForced) alsoChanged.push_back("quiet");
    if (realTimeRefused) alsoChanged.push_back("realtime");
    FeatureState after;
    if (!ReadState(after)) return DriveFailed("did not report its settings after the change");
    if (!o_.json && quietForced)
        c_.out << "Real-time ExactRip needs the quiet-drive feature: the quiet drive was set to Quiet Mode as well.\n";
    if (!o_.json && realTimeRefused)
        c_.out << "Real-time ExactRip needs the quiet-drive feature: real-time ExactRip was turned off as well.\n";
    PrintSettings(after, &alsoChanged);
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
               << ",\"word\":\"" << GradeWordText(WordOfGrade(grade)) << "\",\"errors\":" << counters.errorCount
               << ",\"sectors\":" << counters.transferredSectors << ",\"lastSectorTime\":\"" << time << "\"}\n";
    } else {
        c_.out << "Drive " << name_ << ":\n"
               << "  Grade:                " << int(grade) << " of 8, " << GradeWordText(WordOfGrade(grade)) << '\n'
               << "  Errors:               " << counters.errorCount << '\n'
               << "  Transferred sectors:  " << counters.transferredSectors << '\n'
               << "  Last sector:          " << time << '\n';
    }
    return kExitOk;
}

// The bus-power check. Without --yes a person takes the disc out and puts one in when asked
// (the caller has made sure someone can answer); with --yes the disc already in the drive is
// used and the tray is left alone. On the simulated drive the simulated user puts the disc in
// when Enter is pressed. End-of-input instead of Enter cancels: nothing more is sent, and the
// tray stays as the eject left it. The verdict comes only from a test that ran: a drive that
// refuses the start or the result read is an error.
int Session::PowerTest() {
    SuspendMediaNotification();
    if (!o_.yes) {
        const bool ejected = IsDiscPresent() && EjectDisc(false);
        c_.err << "Please insert a disc.  Any kind of a disc will do.\n"
               << "Press Enter when the disc is in. " << std::flush;
        std::string line;
        if (!ReadAnswer(line)) {
            ResumeMediaNotification();
            return Fail(kExitCancelled,
                        ejected ? "cancelled; the tray is open and no test was run" : "cancelled; no test was run");
        }
        if (c_.simulated) {
            if (letter_) c_.simulated->InsertDisc(letter_);
            c_.err << "(simulated: a disc is put in and the tray closed)\n";
        }
    }
    if (!IsDiscPresent()) {
        ResumeMediaNotification();
        return Fail(kExitDriveFailed, "No disc is found.");
    }
    StopDisc();
    if (!StartPowerTest()) {
        const int code = DriveFailed("did not start the power test");
        ResumeMediaNotification();
        return code;
    }
    for (std::uint32_t elapsed = 0;;) {
        Storage().Pause(kCountdownTick);
        const std::optional<CountdownTick> tick = NextCountdownTick(elapsed);
        if (!tick) break;
        elapsed = tick->elapsedMs;
        if (c_.interactive) c_.err << "\rChecking now, rest " << tick->secondsLeft << " sec. " << std::flush;
    }
    if (c_.interactive) c_.err << '\n';
    const MakerCheck maker = CheckMakerDrive();
    if (maker == MakerCheck::Unsaid) {
        const int code = DriveFailed("did not identify itself after the power test");
        ResumeMediaNotification();
        return code;
    }
    const bool answers = maker == MakerCheck::Maker;
    std::uint32_t value = 0;
    if (answers && !ReadPowerTestResult(value)) {
        const int code = DriveFailed("did not report the power test's result");
        ResumeMediaNotification();
        return code;
    }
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
            c_.out << UsageText(!c_.scenarios.empty());
            return kExitOk;
        case Action::Version:
            c_.out << VersionText();
            return kExitOk;
        case Action::Scenarios:
            return Scenarios();
        default:
            break;
    }
    if (o_.timeoutSeconds) {
        SetCommandTimeout(std::chrono::seconds(o_.timeoutSeconds));
        if (c_.simulated) c_.simulated->ExpectTimeout(std::chrono::seconds(o_.timeoutSeconds));
    }
    if (o_.action == Action::List) return List();
    if (o_.action == Action::Doctor) return Doctor();
    // Nobody at a terminal could put a disc in: the check would eject the disc and then fail
    // with the tray open.
    if (o_.action == Action::PowerTest && !o_.yes && !c_.interactive)
        return Fail(kExitCancelled,
                    "power-test takes the disc out and asks for one to be put in, and there is no terminal to "
                    "answer: put a disc in the drive and give --yes; nothing was sent");
    if (int code = OpenSelectedDrive(); code != kExitOk) return code;
    switch (o_.action) {
        case Action::Get: return Get();
        case Action::Set: return Set();
        case Action::Status: return Status();
        case Action::Clear:
            return ClearErrorCounters() ? Done("clear") : DriveFailed("did not clear its counters");
        case Action::Eject:
            return EjectDisc(true) ? Done("eject") : DriveFailed("did not eject");
        case Action::ForceEject:
            if (!Confirm("If the drive is under operation, incompleted task will be discarded. Do you continue to eject the disc?"))
                return NotConfirmed("force-eject");
            if (!ForceEject()) return DriveFailed("did not eject");
            Storage().Pause(std::chrono::milliseconds(1000));
            return Done("force-eject");
        case Action::PowerTest: return PowerTest();
        case Action::Defaults:
            if (!Confirm("Reset all of the settings to the factory default. OK?")) return NotConfirmed("defaults");
            if (!RestoreFactoryDefaults())
                return DriveFailed("did not take the factory settings");
            return Get();
        default:
            return kExitUsage;
    }
}

}  // namespace

int Run(const Options& options, Console& console) { return Session(options, console).Run(); }

int ArgumentError(const std::vector<std::string>& args, const std::string& error, Console& console) {
    console.err << "discctl: " << error << '\n';
    if (std::find(args.begin(), args.end(), "--json") != args.end())
        console.out << "{\"error\":" << JsonString(error) << ",\"exitCode\":" << kExitUsage << "}\n";
    return kExitUsage;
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


}  // namespace vrx::cli
