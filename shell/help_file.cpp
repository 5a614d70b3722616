/*
 * Builds the help file's name from the drive's model name and the user's locale, leaving out a
 * model name that could alter the path.
 */
#include "shell/help_file.h"

namespace shell {

bool IsPlainFileNamePart(std::string_view text) {
    if (text.find("..") != std::string_view::npos) return false;
    // Unsigned, so that bytes from 0x80 up do not count as negative and fail the control character
    // test.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':') return false;
    }
    return true;
}

std::string HelpFileName(std::string_view modelName, unsigned long userLocale) {
    // A refused name leaves just the suffix: "a/b" gives "_English.chm".
    std::string name = IsPlainFileNamePart(modelName) ? std::string(modelName) : std::string();
    return name + (userLocale == kJapaneseLocale ? "_Japanese.chm" : "_English.chm");
}

}  // namespace shell
