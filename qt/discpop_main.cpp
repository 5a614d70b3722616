// discpop on Linux. It says something only when it cannot be there at all: no display (or one
// it cannot open), or no notification area on it (standard error, exit status 1). A second copy
// ends at once with exit status 0, as on Windows.
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QLockFile>
#include <QSystemTrayIcon>

#include "qt/discpop_drives.h"
#include "qt/discpop_tray.h"
#include "qt/display.h"
#include "qt/qt_text.h"

int main(int argc, char* argv[]) {
    if (!vrx::qt::HasDisplay()) {
        std::fputs("discpop: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): start it in a desktop session\n",
                   stderr);
        return 1;
    }
    if (!discpop::SetUpDrives()) return 2;  // discpop-sim: an unknown scenario, as on Windows
    vrx::qt::FatalAsMessage fatal("discpop");
    QApplication app(argc, argv);
    fatal.End();
    QApplication::setQuitOnLastWindowClosed(false);  // the menu is its only window
    vrx::qt::InstallQtTranslations(vrx::texts::UserMessagesLocale());

    const std::unique_ptr<QLockFile> instance = discpop::LockInstance(discpop::InstanceFolder());
    if (!instance) return 0;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        std::fputs("discpop: no notification area (system tray) on this display\n", stderr);
        return 1;
    }
    discpop::Tray tray(vrx::texts::UserLanguage(), discpop::DrivePaths, discpop::DriveStorage());
    QObject::connect(&tray, &discpop::Tray::exitChosen, &app, &QApplication::quit);
    tray.Icon().show();
    return QApplication::exec();
}
