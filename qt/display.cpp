/*
 * Checks the environment for a display, and swaps in a message handler that turns a fatal Qt
 * message into one line on standard error and exit status 1.
 */
#include "qt/display.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace vrx::qt {

namespace {

const char* g_program = "";
QtMessageHandler g_previous = nullptr;

void FatalToMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    std::fprintf(stderr, "%s: cannot open its window: %s\n", g_program, message.toLocal8Bit().constData());
    std::fflush(stderr);
    // _Exit ends the process before the handler can return to Qt, which would then abort. It need
    // not flush streams, hence the fflush.
    std::_Exit(1);
}

}  // namespace

bool HasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

FatalAsMessage::FatalAsMessage(const char* program) {
    g_program = program;
    g_previous = qInstallMessageHandler(FatalToMessage);
}

void FatalAsMessage::End() {
    // The destructor calls End too; only the first call puts the previous handler back.
    if (!active_) return;
    active_ = false;
    qInstallMessageHandler(g_previous);
}

}  // namespace vrx::qt
