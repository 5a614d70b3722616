// The application object and the process-wide references between the main window and
// its pages.
#pragma once

class CDiscpanelDlg;
class CDialogSetting2Bd8;
class CStatusDialog;

extern CDiscpanelDlg* g_mainDialog;
extern CDialogSetting2Bd8* g_settingPage;
extern CStatusDialog* g_statusPage;
extern bool g_statusPageActive;

class CDiscpanelApp {
public:
    // Runs the program: the main window, modally. Returns FALSE, so the process ends with it.
    int InitInstance();
};

// Plugs in the storage system the build was made for (the real devices, or the simulated
// drive of the simulated build). Called once at start-up.
void PrepareStorage();
