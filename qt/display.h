// A Qt program and its display: a program started without one (ssh, a text console) or on one
// it cannot open says so in words and fails, instead of Qt's abort with a core.
#pragma once

namespace vrx::qt {

// True when QT_QPA_PLATFORM names a platform (offscreen, for the tests, included) or an X11 or
// Wayland display is set in the environment (DISPLAY, WAYLAND_DISPLAY). Asked before the
// QApplication is made.
bool HasDisplay();

// From Begin until End (around making the QApplication), a fatal message of Qt's (it cannot
// open the display it was given) ends the program with exit status 1 and
// "PROGRAM: cannot open its window: MESSAGE" on standard error; other messages go to standard
// error as they are.
class FatalAsMessage {
public:
    explicit FatalAsMessage(const char* program);
    ~FatalAsMessage() { End(); }
    FatalAsMessage(const FatalAsMessage&) = delete;
    FatalAsMessage& operator=(const FatalAsMessage&) = delete;
    void End();

private:
    bool active_ = true;
};

}  // namespace vrx::qt
