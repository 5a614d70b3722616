// Used by the install test: waits for a visible top-level window with the given title, prints
// the text of one of its controls in UTF-8, then closes the window.
//   window_text TITLE CONTROL_ID [SECONDS]
// Exit code 0 when the window showed within SECONDS (default 30), 1 when it did not, 2 for a
// bad argument.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fputs("usage: window_text TITLE CONTROL_ID [SECONDS]\n", stderr);
        return 2;
    }
    const int control = _wtoi(argv[2]);
    const int seconds = argc > 3 ? _wtoi(argv[3]) : 30;
    // A dialog exists, hidden, while it initialises; it shows once its texts are set.
    HWND window = nullptr;
    for (int tenths = 0; tenths < seconds * 10; ++tenths) {
        window = FindWindowW(nullptr, argv[1]);
        if (window && IsWindowVisible(window)) break;
        window = nullptr;
        Sleep(100);
    }
    if (!window) {
        std::fputs("no such window\n", stderr);
        return 1;
    }
    // WM_GETTEXT goes to the program's thread: a program that has stopped answering must not
    // stop this one too.
    wchar_t text[1024] = {};
    HWND item = GetDlgItem(window, control);
    if (!item || !SendMessageTimeoutW(item, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text),
                                      SMTO_ABORTIFHUNG, 30000, nullptr)) {
        std::fputs("the window gave no text\n", stderr);
        text[0] = L'\0';
    }
    char utf8[4096] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("%s\n", utf8);
    PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
}
