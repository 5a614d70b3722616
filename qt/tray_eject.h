// discpop's Eject on Linux, with no window: the same steps as the Windows discpop's
// (trayeject/tray_logic.h) on the device paths the system lists, through the storage seam.
#pragma once

#include <string>
#include <vector>

#include "command/storage.h"

namespace discpop {

// Tries the paths in the order given: one that cannot be opened is skipped, one that is opened
// is asked for its identity and closed again. Then the first supported one is opened anew, its
// disc ejected and the handle closed. Nothing is remembered: every call searches again. Returns
// the path ejected ("" when no path was supported, or it could not be opened again); whether
// the drive carried the eject out is not looked at, as on Windows.
std::string EjectFirstSupported(const std::vector<std::string>& paths, vrx::StorageSystem& storage);

}  // namespace discpop
