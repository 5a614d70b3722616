/*
 * Chooses the interface language from the locale variables and finds texts in a generated table.
 * MessagesLocale sets the precedence for both the locale name and the language, so the two agree
 * for the same variables.
 */
#include "qt/texts.h"

#include <cstdlib>

namespace vrx::texts {

const char* MessagesLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* value : {lcAll, lcMessages, lang})
        if (value && *value) return value;
    return nullptr;
}

const char* UserMessagesLocale() {
    return MessagesLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

Language LanguageOf(const char* lcAll, const char* lcMessages, const char* lang) {
    const char* value = MessagesLocale(lcAll, lcMessages, lang);
    if (!value) return Language::English;
    // "ja_JP.UTF-8" has '_' as its third character and gives Japanese; "jav" has 'v' there and
    // gives English.
    const std::string_view locale(value);
    // "ja" alone, or followed by the territory, the code set or the modifier.
    const bool japanese = locale.substr(0, 2) == "ja" &&
                          (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
    return japanese ? Language::Japanese : Language::English;
}

Language UserLanguage() {
    return LanguageOf(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::string_view Find(const Table& table, Kind kind, int owner, int id, int ordinal, Language language) {
    for (std::size_t i = 0; i < table.count; ++i) {
        const Entry& e = table.entries[i];
        // All four keys must match, and the first match wins. The search is linear over the table.
        if (e.kind == kind && e.owner == owner && e.id == id && e.ordinal == ordinal)
            return language == Language::Japanese ? e.japanese : e.english;
    }
    return {};
}

std::string WithNumber(std::string_view pattern, int number) {
    // Only the first "%d" is replaced: in "rest %d sec." it stands at 5, so the text resumes at 7,
    // and 12 gives "rest 12 sec.".
    const auto at = pattern.find("%d");
    if (at == std::string_view::npos) return std::string(pattern);
    return std::string(pattern.substr(0, at)) + std::to_string(number) + std::string(pattern.substr(at + 2));
}

}  // namespace vrx::texts
