// The application object, and the storage system the build plugs in.
#pragma once

class CDiscpanelApp {
public:
    // Runs the program: the main window, modally. Returns FALSE, so the process ends with it.
    int InitInstance();
};

// Plugs in the storage system the build was made for (the real devices, or the simulated
// drive of the simulated build). Called once at start-up.
void PrepareStorage();
