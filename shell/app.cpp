#include "shell/app.h"

#include <windows.h>
#include <commctrl.h>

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
