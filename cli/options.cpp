/*
 * Turns the command line into an Options value or the first error found, and supplies the help and
 * version texts. ParseArguments walks the arguments once from left to right: it splits
 * "--name=value", handles the options, takes the first plain word as the command and passes the
 * words after set to ParseSetting. Combinations are checked only after that walk, so options may
 * stand before or after the command. Unknown words and bad values reach an error message through
 * Quoted.
 */
#include "cli/options.h"

#include <cctype>
#include <optional>
#include <utility>

#include "command/doctor.h"

namespace vrx::cli {

namespace {

struct Word {
    const char* text;
    Action action;
};
// Version has no word here and is reached only by --version. The word help, unlike --help, does
// not end the parsing, so what follows it is still checked.
constexpr Word kActions[] = {
    {"list", Action::List},         {"doctor", Action::Doctor},     {"get", Action::Get},
    {"set", Action::Set},           {"status", Action::Status},
    {"clear", Action::Clear},       {"eject", Action::Eject},
    {"force-eject", Action::ForceEject}, {"power-test", Action::PowerTest},
    {"defaults", Action::Defaults}, {"scenarios", Action::Scenarios},
    {"help", Action::Help},
};

// The mode whose word the text is, from the mode's table of names (enum order).
template <typename Mode, std::size_t N>
bool Pick(const ModeName (&names)[N], const std::string& text, std::optional<Mode>& into) {
    // The index becomes the enum value, so a table out of step with its enum would select the
    // wrong mode. An unknown word leaves into as it was.
    for (std::size_t i = 0; i < N; ++i) {
        if (text == names[i].word) {
            into = static_cast<Mode>(i);
            return true;
        }
    }
    return false;
}

// Takes the exact lower-case words only; any other text leaves into as it was and returns false.
bool PickOnOff(const std::string& text, std::optional<bool>& into) {
    if (text != "on" && text != "off") return false;
    into = text == "on";
    return true;
}

bool Known(std::span<const Scenario> scenarios, const std::string& name) {
    for (const Scenario& s : scenarios)
        if (s.name == name) return true;
    return false;
}

// An argument quoted in an error message, which stays one line of plain text whatever was typed.
std::string Quoted(const std::string& text) {
    std::string quoted(1, '"');
    quoted += PrintableText(text);
    quoted += '"';
    return quoted;
}

// Records one SETTING=VALUE in set and returns "" or the error. The split is at the first '=':
// quiet=off gives the key quiet and the value off, while a=b=c would give the value b=c. A setting
// given twice keeps the last value.
std::string ParseSetting(const std::string& arg, SettingChanges& set) {
    const auto eq = arg.find('=');
    if (eq == std::string::npos) return "unknown argument " + Quoted(arg);
    const std::string key = arg.substr(0, eq), value = arg.substr(eq + 1);
    bool ok;
    if (key == "quiet") ok = Pick(kQuietModeNames, value, set.quiet);
    else if (key == "exactrip") ok = Pick(kExactRipModeNames, value, set.exactRip);
    else if (key == "realtime") ok = PickOnOff(value, set.realTime);
    else if (key == "eject-at-power-on") ok = PickOnOff(value, set.ejectAtPowerOn);
    else return "unknown setting " + Quoted(key);
    // The key needs no quoting here, as it is one of the four names compared above.
    if (!ok) return "bad value " + Quoted(value) + " for " + key;
    return "";
}

}  // namespace

// An error, --help or --version returns at once, so the leftmost of them decides: "--help bogus"
// yields Help, while "bogus --help" yields an error about bogus.
ParseResult ParseArguments(const std::vector<std::string>& args, std::span<const Scenario> scenarios) {
    const bool simulated = !scenarios.empty();
    ParseResult r;
    Options& o = r.options;
    bool haveAction = false;
    // The result still carries the options read so far, so a caller has to look at error before it
    // uses them, as main does.
    auto fail = [&](std::string message) {
        r.error = std::move(message);
        return r;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        // "--name=value" is "--name value".
        std::string a = args[i];
        std::optional<std::string> attached;
        // Only words that start with two dashes are split. A setting such as quiet=off keeps its
        // '=' for ParseSetting, and -d=E stays whole and ends as an unknown option.
        if (a.rfind("--", 0) == 0) {
            if (const auto eq = a.find('='); eq != std::string::npos) {
                attached = a.substr(eq + 1);
                a.resize(eq);
            }
        }
        // Fetches the option's value: the attached part if there is one, else the next argument,
        // which ++i keeps the loop from reading again. It returns false for a missing or empty
        // value, so "--trace=" and a final "--trace" both fail.
        auto value = [&](std::string& into) {
            if (attached) {
                into = *attached;
                return !into.empty();
            }
            if (i + 1 >= args.size() || args[i + 1].empty()) return false;
            into = args[++i];
            return true;
        };
        // Even an empty attached value counts, so "--json=" is refused.
        auto flag = [&] { return !attached; };
        if (a == "--help" || a == "-h") {
            if (!flag()) return fail("--help takes no value");
            // Replaces a command already read: "eject --help" comes out as Help.
            o.action = Action::Help;
            return r;
        } else if (a == "--version") {
            if (!flag()) return fail("--version takes no value");
            o.action = Action::Version;
            return r;
        } else if (a == "--json" || a == "--tsv" || a == "--yes" || a == "-y" || a == "--save" || a == "--watch") {
            if (!flag()) return fail(a + " takes no value");
            if (a == "--json") o.json = true;
            else if (a == "--tsv") o.tsv = true;
            else if (a == "--save") o.set.save = true;
            else if (a == "--watch") o.watch = true;
            else o.yes = true;
        } else if (a == "--sim" && simulated) {
            if (!value(o.sim)) return fail("--sim needs a scenario (see 'discctl-sim scenarios')");
            if (!Known(scenarios, o.sim)) return fail("unknown scenario " + Quoted(o.sim) + " (see 'discctl-sim scenarios')");
        } else if (a == "--trace") {
            if (!value(o.traceFile)) return fail("--trace needs a file name");
        } else if (a == "--device") {
            if (!value(o.device)) return fail("--device needs a device path, for example /dev/sg1");
        } else if (a == "--timeout") {
            std::string t;
            // The tests run from left to right, so std::stoi sees only one to five digits; it
            // would throw on text without a number. Zero is refused because timeoutSeconds uses it
            // for the usual time-out.
            if (!value(t) || t.size() > 5 || t.find_first_not_of("0123456789") != std::string::npos || std::stoi(t) == 0)
                return fail("--timeout needs a number of seconds from 1 to 99999");
            o.timeoutSeconds = std::stoi(t);
        } else if (a == "--count") {
            std::string n;
            // With nine digits at most, std::stol cannot overflow even where long has 32 bits.
            // Zero passes, but a minus sign does not, so -1 keeps meaning that no count was given.
            if (!value(n) || n.size() > 9 || n.find_first_not_of("0123456789") != std::string::npos)
                return fail("--count needs a whole number");
            o.count = std::stol(n);
        } else if (a == "--drive" || a == "-d") {
            std::string d;
            if (!value(d)) return fail("--drive needs a drive letter");
            if (d.size() == 2 && d[1] == ':') d.pop_back();
            // "e:" has become "e" by now and gives 'E'. Text of any other length gives 0, which
            // the range check refuses along with A and B. The cast to unsigned char is needed
            // because std::toupper is undefined for negative char values.
            const char letter = d.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(d[0]))) : 0;
            if (letter < 'C' || letter > 'Z') return fail("bad drive letter " + Quoted(d) + " (C to Z)");
            o.drive = letter;
        } else if (!a.empty() && a[0] == '-') {
            // Quotes args[i] rather than a, from which an attached value has been cut off.
            return fail("unknown option " + Quoted(args[i]));
        } else if (!haveAction) {
            bool known = false;
            for (const Word& w : kActions) {
                if (a == w.text && (simulated || w.action != Action::Scenarios)) {
                    o.action = w.action;
                    known = true;
                }
            }
            if (!known) return fail("unknown command " + Quoted(a) + " (see 'discctl --help')");
            // From here on a plain word is a setting when the command is set, and an error for the
            // other commands.
            haveAction = true;
        } else if (o.action == Action::Set) {
            std::string error = ParseSetting(a, o.set);
            if (!error.empty()) return fail(error);
        } else {
            return fail("unexpected argument " + Quoted(a));
        }
    }
    // Reached when there are no arguments at all, or only options such as --json.
    if (!haveAction) return fail("no command given (see 'discctl --help')");
    // --save on its own is enough, without any setting beside it.
    if (o.action == Action::Set && !o.set.quiet && !o.set.exactRip && !o.set.realTime &&
        !o.set.ejectAtPowerOn && !o.set.save)
        return fail("set needs at least one setting, for example quiet=performance");
    // An empty optional equals no value, so this applies only when both settings were given on the
    // command line; what the drive has at the moment plays no part.
    if (o.set.quiet == QuietMode::Off && o.set.realTime == true)
        return fail("quiet=off and realtime=on do not go together: real-time ExactRip needs the quiet-drive feature");
    if (o.drive && !o.device.empty()) return fail("give either --drive or --device, not both");
    // A count of 0 or more means that --count was given. "status --count 3" passes this check and
    // is stopped by the next one, which asks for --watch.
    if ((o.watch || o.count >= 0) && o.action != Action::Status) return fail("--watch and --count go with status");
    if (o.count >= 0 && !o.watch) return fail("--count goes with --watch");
    if (o.tsv && o.action != Action::Doctor) return fail("--tsv goes with doctor");
    if (o.tsv && o.json) return fail("give either --json or --tsv, not both");
    return r;
}

// Joins fixed pieces of text, with the lines for scenarios and --sim put in between when simulated
// is true.
std::string UsageText(bool simulated) {
    std::string text = simulated ? "Usage: discctl-sim [options] COMMAND [arguments]\n"
                                 : "Usage: discctl [options] COMMAND [arguments]\n";
    // The raw string opens with a newline, which gives the blank line below the usage line.
    text += R"(
Configures and operates a Talvoren VRX-K210 Blu-ray drive.

Commands:
  list                     list the supported drives (letter or device, and label)
  doctor                   say for every optical drive whether it is supported, and if not, why
        --tsv                      one line per drive for scripts: path, yes or no, name,
                                   verdict, what gives access (tab-separated)
  get                      show the drive's settings
  set SETTING=VALUE...     change settings; the drive is read back afterwards
        quiet=off|performance|quiet|persistent
        exactrip=off|perfect|master
        realtime=on|off            (drives with real-time ExactRip only)
        eject-at-power-on=on|off
        --save                     keep the settings across power cycles
  status                   show the read-error counters, grade and time code
        --watch                    again every second until interrupted (JSON lines with --json)
        --count N                  with --watch: N times
  clear                    clear the read-error counters
  eject                    eject the disc
  force-eject              eject a disc that cannot be taken out otherwise
  power-test               check the USB bus power (about 26 seconds): it ejects the disc and
                           asks for one to be put in; with --yes it uses the disc that is in
  defaults                 restore the factory settings
)";
    if (simulated) text += "  scenarios                list the simulated set-ups for --sim\n";
    text += R"(
Options (an option's value may also follow an '=': --timeout=5):
  --drive X, -d X          work on drive letter X (Windows; default: the first supported drive)
  --device PATH            work on that device, for example /dev/sg1 (Linux)
  --timeout SECONDS        time-out of each command, for every command (default 360)
  --json                   print JSON instead of text (questions and progress go to stderr)
  --yes, -y                answer yes to the confirmations of force-eject and defaults;
                           for power-test: a disc is in the drive, go on
)";
    if (simulated) text += "  --sim SCENARIO           work on a simulated drive instead of the real ones\n";
    // This piece starts with its indent and not with a newline, as the text before it already ends
    // in one; another would leave an empty line among the options.
    text += R"(  --trace FILE             write every command sent to the drives, with the data both ways,
                           the answer and the time taken, to FILE (for reporting a problem)
  --version                show the version
  --help, -h               show this text

Drives:
  On Windows discctl works on the drive letters C to Z. On Linux it looks for the optical
  drives in sysfs and sends its commands through each drive's sg node (/dev/sgN), opened for
  reading and writing: the user needs access to that node (the udev rule of the Debian package
  gives it to the user at the computer's own desktop), and the sg module must be loaded. 'discctl doctor' tells, for
  every optical drive, whether it is supported and if not, why.

More help: the manual page discctl(1), and the HTML help in
  /usr/share/doc/discctl/html/index.html (Linux package) or the Help of Disc Panel (Windows).

Exit codes:
  0  success
  1  a command failed or the drive did not answer
  2  bad argument; nothing was sent to any drive
  3  no supported drive found, or the drive asked for is not supported
     (discctl doctor says why)
  4  cancelled: a confirmation was not given
)";
    return text;
}

// The newline lets the text be printed as it is. It has to stay the one last character, because
// main cuts off exactly one to use the text within a line.
std::string VersionText() { return std::string("discctl ") + VRX_VERSION + "\n"; }

}  // namespace vrx::cli
