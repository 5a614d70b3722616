/*
 * Turns the facts gathered about a candidate into one line that says whether the drive is
 * supported and, if not, why. The checks run from the outside in: a path, then the open, then the
 * identity, so the first obstacle is the one reported.
 */
#include "cli/doctor.h"

namespace vrx::cli {

namespace {

const char* StatusText(CommandStatus s) {
    switch (s) {
        case CommandStatus::OtherError: return "refused";
        case CommandStatus::NoSense: return "failed without sense data";
        case CommandStatus::BecomingReady: return "the drive is becoming ready";
        case CommandStatus::MediumNotPresent: return "no disc";
        case CommandStatus::CommunicationTimeout: return "communication time-out";
        default: return "failed";
    }
}

}  // namespace

std::string PrintableText(const std::string& text) {
    std::string p;
    // Works byte by byte, so a character of two UTF-8 bytes becomes two question marks.
    for (unsigned char c : text) p += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    return p;
}

bool DoctorSupported(const DoctorFacts& f) { return f.probe.opened && IsSupportedIdentity(f.probe.identity); }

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
            default:
                // An error number of 0 means there is none to show.
                return "cannot open " + path + (p.openError ? " (error " + std::to_string(p.openError) + ")" : "");
        }
    }
    if (DoctorSupported(f)) return "supported: " + PrintableText(f.label);
    // Only a read that failed and left no identity counts as refused; one that was answered with
    // nothing gets the next message.
    if (!p.identityAnswered && p.identity.empty())
        return std::string("not supported: the bridge identity read was refused (") + StatusText(p.identityStatus) +
               "), so it is not a VRX-K210 behind a known USB bridge";
    if (p.identity.empty()) return "not supported: the drive reported an empty bridge identity";
    return "not supported: its bridge identity \"" + PrintableText(p.identity) +
           "\" is neither QRB 3306KM27 nor QRB 3306GENERAL";
}

}  // namespace vrx::cli
