// discpanel on Linux: the Qt window on the drives of this system (or, built as discpanel-sim,
// on the simulated computer).
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qt/discpanel/main_window.h"
#include "qt/discpanel/program.h"

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt ends the program (abort, and a core) when it cannot reach the display it was given; the
// person is told plainly instead, and the exit code says it failed.
void FatalToMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    std::fprintf(stderr, "discpanel: cannot open its window: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Without a display (ssh, a text console) there is nowhere to show the window.
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
        std::fprintf(stderr,
                     "discpanel: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set). Start "
                     "it from the desktop, or use discctl in a terminal.\n");
        return 1;
    }
    const QtMessageHandler previous = qInstallMessageHandler(FatalToMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);
    QApplication::setApplicationName(QString::fromLatin1(vrx::qt::kProgramName));
    QApplication::setDesktopFileName(QStringLiteral("discpanel"));

    const vrx::qt::Texts texts(vrx::texts::kDiscpanelTexts, vrx::texts::UserLanguage());
    vrx::qt::PanelSystem system = vrx::qt::PrepareSystem();
    const std::unique_ptr<vrx::qt::DriveMonitor> monitor = vrx::qt::MakeDriveMonitor();
    vrx::qt::MainWindow window(texts, std::move(system), *monitor);
    window.show();
    return app.exec();
}
