#include "shell/app.h"

#include <windows.h>
#include <commctrl.h>

#include "shell/main_dialog.h"

CDiscpanelDlg* g_mainDialog = nullptr;
CDialogSetting2Bd8* g_settingPage = nullptr;
CStatusDialog* g_statusPage = nullptr;
bool g_statusPageActive = false;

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
