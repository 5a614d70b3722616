// Whether a Qt program has a screen to show itself on, asked before QApplication is made: Qt
// ends a program whose display it cannot open with an abort, and a program started without one
// (ssh, a text console) must say so in words instead.
#pragma once

namespace vrx::qt {

// True when QT_QPA_PLATFORM names a platform (offscreen, for the tests, included) or an X11 or
// Wayland display is set in the environment (DISPLAY, WAYLAND_DISPLAY).
bool HasDisplay();

}  // namespace vrx::qt
