// discpop.exe reaches the drives through the system itself.
#include "trayeject/drive_calls.h"

namespace discpop {

const DriveCalls g_driveCalls = {CreateFileA, DeviceIoControl, CloseHandle};

}  // namespace discpop
