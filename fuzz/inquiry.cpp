// Standard INQUIRY data from any answer and transfer length: the drive-box label, the model
// name, the help file named after it, and whether the drive is the maker's.
#include <algorithm>

#include "fuzz/fuzzed_drive.h"
#include "shell/help_file.h"

namespace {

std::string TextOf(const std::vector<std::uint8_t>& block, std::size_t from, std::size_t end) {
    std::string text;
    for (std::size_t i = from; i < end && block[i] != 0; ++i) text += static_cast<char>(block[i]);
    return text;
}

// What the INQUIRY decoders are given: the answer when it holds what they read (up to the model
// text's end, byte 47, but no further than its own length, byte 4 plus 5), else zeros.
std::vector<std::uint8_t> Inquiry(const vrx::fuzz::FuzzedDrive& drive) {
    const std::vector<std::uint8_t> sent = drive.Decoded(256, 0);
    const std::size_t needed = std::min<std::size_t>(5 + sent[4], 48);
    return drive.Decoded(256, needed);
}

}  // namespace

void vrx::fuzz::FuzzDrive(Input&, FuzzedDrive& drive) {
    drive.answers.clear();
    const std::string label = ReadDriveLabel('E');
    FUZZ_CHECK(label == "E : " + TextOf(Inquiry(drive), 8, 45));
    FUZZ_CHECK(!CurrentDriveTarget().command.IsOpen());
    drive.answers.clear();
    const std::string labelAt = ReadDriveLabelAt("/dev/sg1", "sr0");
    FUZZ_CHECK(labelAt == "sr0 : " + TextOf(Inquiry(drive), 8, 45));

    OpenDrive('E');
    drive.answers.clear();
    const std::string model = ReadModelName();
    const std::string text = TextOf(Inquiry(drive), 8, 48);
    FUZZ_CHECK(model == (text.find("VRX-K210") != std::string::npos ? std::string("VRX-K210") : text));

    // The help file stays a plain name beside the program, whatever the drive calls itself.
    for (unsigned long locale : {1033ul, 1041ul}) {
        const std::string help = shell::HelpFileName(model, locale);
        const std::string suffix = locale == 1041 ? "_Japanese.chm" : "_English.chm";
        FUZZ_CHECK(help.size() >= suffix.size() && help.compare(help.size() - suffix.size(), suffix.size(), suffix) == 0);
        FUZZ_CHECK(shell::IsPlainFileNamePart(help.substr(0, help.size() - suffix.size())));
        FUZZ_CHECK(help.find_first_of("\\/:") == std::string::npos && help.find("..") == std::string::npos);
    }

    drive.answers.clear();
    const bool maker = IsMakerDrive();
    FUZZ_CHECK(maker == (Inquiry(drive)[8] == 'T'));
}
