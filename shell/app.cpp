#include "shell/app.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>

#include "shell/main_dialog.h"

int CDiscpanelApp::InitInstance() {
    INITCOMMONCONTROLSEX controls{8, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    PrepareStorage();
    CDiscpanelDlg dialog;
    dialog.RunModal(nullptr);
    return FALSE;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    static CDiscpanelApp app;
    return app.InitInstance();
}

// The default terminate handler prints the exception's demangled type name, which links the
// whole C++ demangler into the program; discpanel has no console to print it to.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
