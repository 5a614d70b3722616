/*
 * Examines one candidate device and puts the outcome into words for the user. Examine gathers the
 * facts by probing the path, then adds a label for a supported drive or an access hint when
 * permission was denied. DoctorVerdict and OpenProblem only format those facts and touch no
 * device, so the label and hint must have been requested from Examine to appear. AccessHintFor
 * picks advice from a node's mode and group.
 */
#include "command/doctor.h"

#include <cstdio>

#include "command/answers.h"

namespace vrx {

namespace {

// Mode 0660 gives the group both read and write, the same two bits that AccessHintFor tests for.
constexpr const char kUdevRule[] =
    "SUBSYSTEM==\"scsi_generic\", ATTRS{vendor}==\"TALVOREN\", MODE=\"0660\", GROUP=\"cdrom\"";

// A refused identity read is evidence against a VRX-K210 only when the device says it does not
// know the command; "not ready" or a lost request says nothing about what the device is.
std::string IdentityNotRead(const Probe& p) {
    const CommandAnswer& a = p.identityAnswer;
    // CHECK CONDITION with sense key 5 (ILLEGAL REQUEST). The mask drops the flag bits that share
    // the byte, so 0x25 also counts as 5.
    if (a.carriedOut && a.scsiStatus == 0x02 && (a.sense.key & 0x0F) == 5)
        return "not supported: it does not take the bridge identity read (" + DescribeAnswer(a) +
               "), so it is not a VRX-K210 behind a known USB bridge";
    // ASC 0x3A means no medium is present, so only then does the advice mention a disc.
    const bool noDisc = a.carriedOut && a.sense.asc == 0x3A;
    return "not recognised: the bridge identity read failed (" + DescribeAnswer(a) +
           "), which does not tell whether it is a VRX-K210; try again in a few seconds" +
           (noDisc ? " with a disc in the drive" : "") + ", or unplug the drive, plug it in again and run discctl doctor";
}

}  // namespace

// Gives the reason without the path, unlike DoctorVerdict. It is meant for a failed open: for a
// device that did open it would report that the system gave no reason.
std::string OpenProblem(const DoctorFacts& f) {
    const Probe& p = f.probe;
    switch (p.openFailure) {
        case OpenFailure::AccessDenied: return "permission denied" + (f.accessHint.empty() ? "" : "; " + f.accessHint);
        case OpenFailure::NotFound: return "no such device";
        case OpenFailure::NotScsi:
            return "not a SCSI generic device (a drive is reached through its /dev/sgN node; discctl doctor lists them)";
        default: return p.openError ? "error " + std::to_string(p.openError) : "the system gave no reason";
    }
}

// Replaces each byte outside 0x20 to 0x7E with '?', so the length is kept and control bytes from a
// drive never reach the terminal.
std::string PrintableText(const std::string& text) {
    std::string p;
    for (unsigned char c : text) p += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    return p;
}

bool DoctorSupported(const DoctorFacts& f) { return f.probe.opened && IsSupportedIdentity(f.probe.identity); }

DoctorFacts Examine(const Candidate& c, bool withLabel, bool withAccessHint) {
    DoctorFacts facts{c, {}, {}, {}};
    // A candidate without a node is never probed; DoctorVerdict recognises it by the empty path.
    if (c.path.empty()) return facts;
    facts.probe = ProbeDevice(c.path);
    // Reading the label opens the device again, as ProbeDevice leaves it closed, so it is done
    // only for a supported drive.
    if (withLabel && DoctorSupported(facts)) facts.label = ReadDriveLabelAt(c.path, c.name);
    if (withAccessHint && facts.probe.openFailure == OpenFailure::AccessDenied) facts.accessHint = AccessHint(c.path);
    return facts;
}

std::string DoctorVerdict(const DoctorFacts& f) {
    const std::string& path = f.candidate.path;
    if (path.empty()) return "not usable: it has no sg node (the sg module is not loaded: sudo modprobe sg)";
    const Probe& p = f.probe;
    if (!p.opened) {
        switch (p.openFailure) {
            case OpenFailure::AccessDenied:
                return "permission denied on " + path + (f.accessHint.empty() ? "" : "; " + f.accessHint);
            case OpenFailure::NotFound:
                return "no device at " + path;
            case OpenFailure::NotScsi:
                return path + " is not a SCSI generic device (a drive is reached through its /dev/sgN node; "
                              "discctl doctor lists them)";
            default:
                return "cannot open " + path + (p.openError ? " (error " + std::to_string(p.openError) + ")" : "");
        }
    }
    if (DoctorSupported(f)) return "supported: " + PrintableText(f.label);
    // Tells a read that failed from one that was answered with blank text; the line below handles
    // the second case.
    if (!p.identityAnswered && p.identity.empty()) return IdentityNotRead(p);
    if (p.identity.empty()) return "not supported: the drive reported an empty bridge identity";
    std::string identity = PrintableText(p.identity);
    // For a field of blanks only, the search returns npos, and adding 1 wraps to 0, so the whole
    // text is erased.
    identity.erase(identity.find_last_not_of(' ') + 1);  // the field is padded with blanks
    return "not supported: its bridge identity \"" + identity + "\" is neither QRB 3306KM27 nor QRB 3306GENERAL";
}

std::string AccessHintFor(const std::string& path, unsigned mode, unsigned gid, const std::string& group,
                          bool ruleCovers) {
    // Comes before the mode test: where the rule applies, access follows the desktop session, so
    // group advice would not help.
    if (ruleCovers)
        return std::string("the udev rule ") + kUdevRuleFile +
               " gives read and write access to the user logged in at this computer's own screen: run discctl in "
               "that desktop session (not over ssh, su or sudo -u), and if the drive was plugged in before the rule "
               "was installed, plug it in again";
    // The mask removes the file type bits, leaving at most three octal digits and the terminator:
    // 020660 prints as 660.
    char bits[8];
    std::snprintf(bits, sizeof bits, "%03o", mode & 0777);
    // Both group bits are required because the drive is opened read/write, so mode 0640 falls
    // through to the udev advice. So does group 0, which is root's own and not one to send a user
    // to.
    if ((mode & 060) == 060 && gid != 0)
        return "add your user to the group '" + group + "' that owns " + path + " (sudo usermod -aG " + group +
               " $USER, then log in again)";
    return path + " (mode " + bits + ", group '" + group +
           "') is open to no group you could join: give it to the group cdrom with a udev rule, the line " +
           kUdevRule +
           " in /etc/udev/rules.d/70-vrx-k210.rules, then sudo udevadm trigger, and join that group "
           "(sudo usermod -aG cdrom $USER, then log in again)";
}

}  // namespace vrx
