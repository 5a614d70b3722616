/*
 * Loads Qt's own translations for a locale name and installs them in the application, or returns
 * null with nothing left installed.
 */
#include "qt/qt_text.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vrx::qt {

QTranslator* InstallQtTranslations(const char* locale, const QString& folder) {
    if (!locale) return nullptr;
    const QLocale wanted(QString::fromLocal8Bit(locale));
    // QLocale also becomes C for a name it cannot interpret, so such a name ends here too.
    if (wanted.language() == QLocale::C) return nullptr;
    // The application is the parent and deletes the translator; callers must not.
    auto* translator = new QTranslator(QCoreApplication::instance());
    // The base modules' catalogue alone: the programs use no other Qt module.
    if (!translator->load(wanted, QStringLiteral("qtbase"), QStringLiteral("_"),
                          folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

}  // namespace vrx::qt
