// discpop.exe calls the system itself.
#include "trayeject/system_calls.h"

namespace discpop {

const SystemCalls g_system = {CreateFileA, DeviceIoControl, CloseHandle, Shell_NotifyIconA};

}  // namespace discpop
