// The texts discpanel has of its own, outside the resource scripts' string table. Wide, as the
// Windows program uses them; the Qt program converts them (QString::fromWCharArray).
#pragma once

namespace shell {

// The tabs, in both languages: the word with two blanks on each side.
inline constexpr const wchar_t* kTabTexts[3] = {L"  Setting  ", L"  Status  ", L"  Utility  "};

// The Help command, by the user's locale (not the interface language).
inline constexpr const wchar_t kHelpText[] = L"HELP";
inline constexpr const wchar_t kHelpTextJapanese[] = L"ヘルプの表示";

}  // namespace shell
