#include "qt/display.h"

#include <cstdlib>
#include <initializer_list>

namespace vrx::qt {

bool HasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

}  // namespace vrx::qt
