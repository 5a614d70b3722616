// Which help file the Help command opens.
#pragma once

#include <string>
#include <string_view>

namespace shell {

inline constexpr unsigned long kJapaneseLocale = 1041;

// True when the drive's model name can stand in a file name as it is: no path separator,
// no drive colon, no "..", no control character.
bool IsPlainFileNamePart(std::string_view text);

// "<model>_English.chm", or "_Japanese.chm" for the Japanese locale; a model name that is
// not a plain file-name part is left out.
std::string HelpFileName(std::string_view modelName, unsigned long userLocale);

}  // namespace shell
