// discpanel on Linux: the Qt window on the drives of this system (or, built as discpanel-sim,
// on the simulated computer).
#include <QApplication>

#include <cstdio>

#include "qt/discpanel/main_window.h"
#include "qt/discpanel/program.h"
#include "qt/display.h"

int main(int argc, char* argv[]) {
    // Without a display (ssh, a text console) there is nowhere to show the window.
    if (!vrx::qt::HasDisplay()) {
        std::fprintf(stderr,
                     "discpanel: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set). Start "
                     "it from the desktop, or use discctl in a terminal.\n");
        return 1;
    }
    vrx::qt::FatalAsMessage fatal("discpanel");
    QApplication app(argc, argv);
    fatal.End();
    QApplication::setApplicationName(QString::fromLatin1(vrx::qt::kProgramName));
    QApplication::setDesktopFileName(QStringLiteral("discpanel"));
    vrx::qt::InstallQtTranslations(vrx::texts::UserMessagesLocale());

    const vrx::qt::Texts texts(vrx::texts::kDiscpanelTexts, vrx::texts::UserLanguage());
    vrx::qt::PanelSystem system = vrx::qt::PrepareSystem();
    const std::unique_ptr<vrx::qt::DriveMonitor> monitor = vrx::qt::MakeDriveMonitor();
    vrx::qt::MainWindow window(texts, std::move(system), *monitor);
    window.show();
    return app.exec();
}
