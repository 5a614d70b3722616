#include <io.h>
#include <windows.h>

#include <cstdio>

#include "cli/standard_input.h"

namespace vrx::cli {

// _isatty is true for every character device, the null device included; only a console
// handle has a console mode.
InputFacts StandardInputFacts() {
    const HANDLE in = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdin)));
    if (in == nullptr || in == INVALID_HANDLE_VALUE) return {};
    DWORD mode = 0;
    return {GetConsoleMode(in, &mode) != 0, GetFileType(in) == FILE_TYPE_CHAR};
}

}  // namespace vrx::cli
