// The programs' texts in English and Japanese, generated at build time from the Windows resource
// scripts (qt/rc_texts.py), so that the Qt front ends show exactly what the Windows programs show,
// and the choice of language from the Linux locale. Plain C++: no Qt type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vrx::texts {

enum class Language : std::uint8_t { English, Japanese };

// The locale of the interface for the locale variables as given (each may be null): the first
// of LC_ALL, LC_MESSAGES and LANG that is set and not empty, as the C library's
// setlocale(LC_MESSAGES, "") takes them; null when none is.
const char* MessagesLocale(const char* lcAll, const char* lcMessages, const char* lang);
// The same for this process's environment.
const char* UserMessagesLocale();

// The interface language for that locale: Japanese when its language part is "ja" ("ja",
// "ja_JP.UTF-8", "ja_JP@..."), English otherwise ("C", "POSIX", "de_DE", nothing set).
Language LanguageOf(const char* lcAll, const char* lcMessages, const char* lang);
// The same for this process's environment.
Language UserLanguage();

// What a text is in the resource script, and so how it is keyed.
enum class Kind : std::uint8_t {
    String,    // a string table entry: id
    Caption,   // a dialog's caption: owner = the dialog's id
    Control,   // a dialog control's text: owner = the dialog, id = the control, ordinal = which of
               // the controls with that id (several share -1), counting those with a text
    MenuItem,  // a menu item's text: id = its command id
};

// One text in both languages, UTF-8, exactly as the script has it ("\r\n" and "&" included).
// A text that exists in one language only is empty in the other.
struct Entry {
    Kind kind;
    int owner, id, ordinal;
    const char* english;
    const char* japanese;
};

struct Table {
    const Entry* entries;
    std::size_t count;
};

// The generated tables: discpanel's (resources/discpanel_en.rc and _ja.rc, ids of
// resources/resource.h) and discpop's (trayeject/discpop.rc, ids of trayeject/resource.h).
extern const Table kDiscpanelTexts;
extern const Table kDiscpopTexts;

// The text in that language; "" when the script has none, as Windows' loader gives an empty
// text for a string it cannot load (no fall-back to the other language).
std::string_view Find(const Table& table, Kind kind, int owner, int id, int ordinal, Language language);
inline std::string_view String(const Table& table, unsigned id, Language language) {
    return Find(table, Kind::String, 0, static_cast<int>(id), 0, language);
}
inline std::string_view Caption(const Table& table, int dialog, Language language) {
    return Find(table, Kind::Caption, dialog, 0, 0, language);
}
inline std::string_view ControlText(const Table& table, int dialog, int control, Language language, int ordinal = 0) {
    return Find(table, Kind::Control, dialog, control, ordinal, language);
}
inline std::string_view MenuItem(const Table& table, int item, Language language) {
    return Find(table, Kind::MenuItem, 0, item, 0, language);
}

// A pattern with one "%d" (string 102, "Checking now, rest %d sec.") with the number in its
// place, as wsprintf formats it; a pattern without "%d" is returned as it is.
std::string WithNumber(std::string_view pattern, int number);

}  // namespace vrx::texts
