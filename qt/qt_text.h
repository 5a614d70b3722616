// The generated texts (qt/texts.h) as Qt shows them.
#pragma once

#include <QString>

#include <string_view>

#include "qt/texts.h"

class QTranslator;

namespace vrx::qt {

// Qt's own texts (a message box's standard buttons, OK and Cancel; an edit field's menu) in the
// language of `locale` (as texts::MessagesLocale gives it; null for none), as Windows shows its
// standard buttons in the system's language: Qt's translations of them for that language, from
// `folder` (Qt's own translations by default), installed in the application. Null, and Qt's
// English kept, when there are none (English, "C", Qt's translations not installed).
QTranslator* InstallQtTranslations(const char* locale, const QString& folder = QString());

// UTF-8 to QString, with the Windows line ends of the resource scripts ("\r\n") as Qt's "\n".
inline QString QtText(std::string_view utf8) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// One program's texts in one language. The "&" of a text marks its mnemonic, in Qt as in the
// Windows dialogs.
class Texts {
public:
    Texts(const texts::Table& table, texts::Language language) : table_(table), language_(language) {}

    texts::Language language() const { return language_; }
    QString string(unsigned id) const { return QtText(texts::String(table_, id, language_)); }
    // A string with "%d" (texts::WithNumber).
    QString string(unsigned id, int number) const {
        return QtText(texts::WithNumber(texts::String(table_, id, language_), number));
    }
    QString caption(int dialog) const { return QtText(texts::Caption(table_, dialog, language_)); }
    QString control(int dialog, int control, int ordinal = 0) const {
        return QtText(texts::ControlText(table_, dialog, control, language_, ordinal));
    }
    QString menuItem(int item) const { return QtText(texts::MenuItem(table_, item, language_)); }

private:
    const texts::Table& table_;
    texts::Language language_;
};

}  // namespace vrx::qt
