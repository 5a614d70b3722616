// discpop: a notification-area icon whose menu ejects the disc of the first supported drive
// (letters D to Z) or ends the program. No visible window, no settings, no messages; one copy
// at a time. Plain Win32 with the single-byte ("A") functions; every failure is silent.
#include <windows.h>
#include <shellapi.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include <cstddef>

#include "trayeject/discpop.h"
#include "trayeject/resource.h"
#include "trayeject/system_calls.h"
#include "trayeject/tray_logic.h"

using namespace discpop;

// Our block must be the platform's own structure, offset for offset, in every build.
#define DISCPOP_SAME(field)                                                                   \
    static_assert(offsetof(PassThroughRequest, field) == offsetof(SCSI_PASS_THROUGH_DIRECT, field), #field)
DISCPOP_SAME(Length);
DISCPOP_SAME(ScsiStatus);
DISCPOP_SAME(PathId);
DISCPOP_SAME(TargetId);
DISCPOP_SAME(Lun);
DISCPOP_SAME(CdbLength);
DISCPOP_SAME(SenseInfoLength);
DISCPOP_SAME(DataIn);
DISCPOP_SAME(DataTransferLength);
DISCPOP_SAME(TimeOutValue);
DISCPOP_SAME(DataBuffer);
DISCPOP_SAME(SenseInfoOffset);
DISCPOP_SAME(Cdb);
#undef DISCPOP_SAME
static_assert(sizeof(PassThroughRequest) == sizeof(SCSI_PASS_THROUGH_DIRECT));
static_assert(IOCTL_SCSI_PASS_THROUGH_DIRECT == 0x4D014);
static_assert(static_cast<int>(Direction::DataIn) == SCSI_IOCTL_DATA_IN);
static_assert(static_cast<int>(Direction::NoData) == SCSI_IOCTL_DATA_UNSPECIFIED);
static_assert(kIconMessage == WM_APP + 1);

namespace {

// NOTIFYICONDATAA up to and including its GUID field: 504 bytes in a 32-bit process.
constexpr DWORD kNotifyIconSize = offsetof(NOTIFYICONDATAA, guidItem) + sizeof(GUID);
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(kNotifyIconSize == 504 && sizeof(WNDCLASSEXA) == 48);
#endif

HINSTANCE g_hInstance;
bool g_iconAdded = false;
UINT g_taskbarCreatedMsg;
BYTE g_dataBuffer[256];  // receives the data of every data-in command

LRESULT CALLBACK TrayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

ATOM RegisterTrayClass(HINSTANCE instance) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TrayWndProc;
    wc.hInstance = instance;
    wc.hIcon = static_cast<HICON>(LoadImageA(nullptr, IDI_APPLICATION, IMAGE_ICON, 0, 0, LR_SHARED | LR_DEFAULTSIZE));
    wc.hIconSm = wc.hIcon;
    wc.hCursor = static_cast<HCURSOR>(LoadImageA(nullptr, IDC_ARROW, IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kName;
    return RegisterClassExA(&wc);
}

// The window is never seen (fully transparent, no size), takes no clicks and has no taskbar
// button; it owns the icon and its menu. Created visible, it activates the program, and the
// WM_ACTIVATEAPP that follows adds the icon.
bool CreateTrayWindow(HINSTANCE instance, int showCommand) {
    HWND window = CreateWindowExA(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST, kName,
                                  kName, WS_POPUP | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!window) return false;
    SetLayeredWindowAttributes(window, 0, 0, LWA_ALPHA);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    return true;
}

BOOL AddTrayIcon(HWND window) {
    NOTIFYICONDATAA icon = {};
    icon.cbSize = kNotifyIconSize;
    icon.hWnd = window;
    icon.uID = kIconId;
    icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    icon.uCallbackMessage = kIconMessage;
    icon.hIcon = static_cast<HICON>(
        LoadImageA(g_hInstance, MAKEINTRESOURCEA(IDI_DISCPOP), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    return g_system.notifyIcon(NIM_ADD, &icon);  // the tip stays empty
}

void RemoveTrayIcon(HWND window) {
    NOTIFYICONDATAA icon = {};
    icon.cbSize = kNotifyIconSize;
    icon.hWnd = window;
    icon.uID = kIconId;
    g_system.notifyIcon(NIM_DELETE, &icon);
}

HANDLE OpenDriveHandle(char letter) {
    char path[7];  // for E: backslash, backslash, point, backslash, E, colon
    wsprintfA(path, "\\\\.\\%c:", letter);
    HANDLE drive = g_system.createFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return drive == INVALID_HANDLE_VALUE ? nullptr : drive;
}

// True when the request was carried out and the device returned SCSI status 0; `transferred`
// (when given) receives the data bytes it moved. The sense data are not looked at and nothing
// is repeated.
bool SendCommand(HANDLE drive, DWORD timeoutSeconds, Direction direction, DWORD length, const Cdb& cdb,
                 DWORD* transferred = nullptr) {
    PassThroughBlock block;
    FillPassThrough(block, timeoutSeconds, direction, length,
                    direction == Direction::DataIn ? g_dataBuffer : nullptr, cdb);
    DWORD returned = 0;
    if (!g_system.deviceIoControl(drive, IOCTL_SCSI_PASS_THROUGH_DIRECT, &block, sizeof block, &block,
                                  sizeof block, &returned, nullptr))
        return false;
    if (transferred) *transferred = block.request.DataTransferLength;
    return block.request.ScsiStatus == 0;
}

// The data are in g_dataBuffer, whose first `length` bytes are zeroed first.
bool ReadDataBuffer(HANDLE drive, BYTE id, BYTE length, DWORD& transferred) {
    ZeroMemory(g_dataBuffer, length);
    return SendCommand(drive, kReadTimeoutSeconds, Direction::DataIn, length, ReadBufferCdb(id, length), &transferred);
}

bool TrayEject(HANDLE drive) {
    return SendCommand(drive, kEjectTimeoutSeconds, Direction::NoData, 0, EjectCdb());
}

bool IsSupportedDrive(HANDLE drive) {
    DWORD transferred = 0;
    return ReadDataBuffer(drive, kIdentityBufferId, kIdentityBlockLength, transferred) &&
           IsSupportedAnswer(g_dataBuffer, transferred);
}

// A letter that cannot be opened is skipped; no handle stays open.
bool ProbeLetter(char letter, void*) {
    HANDLE drive = OpenDriveHandle(letter);
    if (!drive) return false;
    const bool supported = IsSupportedDrive(drive);
    g_system.closeHandle(drive);
    return supported;
}

// The first supported drive from `start` up to Z; 'C' when there is none.
char FindSupportedDrive(char start) { return FirstSupportedLetter(start, ProbeLetter, nullptr); }

// Every Eject searches again from D: nothing is remembered between two of them. The result
// is not looked at.
void Eject() {
    const char letter = FindSupportedDrive('D');
    if (letter == kNoDrive) return;
    if (HANDLE drive = OpenDriveHandle(letter)) {
        TrayEject(drive);
        g_system.closeHandle(drive);
    }
}

void ShowTrayMenu(HWND window) {
    HMENU menu = LoadMenuA(g_hInstance, kMenuName);
    if (!menu) return;
    POINT cursor = {};
    GetCursorPos(&cursor);
    // Without the foreground the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(window);
    SetFocus(window);
    TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window, nullptr);
    // Switches the task away properly, or the next use of the menu can take two clicks.
    PostMessageA(window, WM_NULL, 0, 0);
    DestroyMenu(menu);
}

LRESULT CALLBACK TrayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            g_taskbarCreatedMsg = RegisterWindowMessageA("TaskbarCreated");
            return 0;
        case WM_ACTIVATEAPP:
            // Until adding succeeds, every activation or deactivation tries again.
            if (!g_iconAdded && AddTrayIcon(window)) g_iconAdded = true;
            return 0;
        case kIconMessage:
            if (lParam != WM_RBUTTONUP) break;
            ShowTrayMenu(window);
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDM_EJECT)
                Eject();
            else if (LOWORD(wParam) == IDM_EXIT)
                SendMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_CLOSE:
            // g_iconAdded stays set: destroying the window deactivates the program, and the
            // WM_ACTIVATEAPP that brings must not add the icon again.
            if (g_iconAdded) RemoveTrayIcon(window);
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            // The shell was (re)started and has forgotten the icon.
            if (message == g_taskbarCreatedMsg && g_taskbarCreatedMsg != 0 && AddTrayIcon(window))
                g_iconAdded = true;
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A copy runs when the atom exists and so does its window. An atom without a window was left
// by a copy that did not end normally; it would otherwise block every start until the user
// logs off, so it is deleted.
bool AnotherCopyRuns() {
    const ATOM atom = GlobalFindAtomA(kName);
    if (atom == 0) return false;
    if (FindWindowA(kName, nullptr)) return true;
    GlobalDeleteAtom(atom);
    return false;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    g_hInstance = instance;
    if (AnotherCopyRuns()) return 0;
    if (!RegisterTrayClass(instance)) return 0;
    if (!CreateTrayWindow(instance, showCommand)) return 0;
    const ATOM atom = GlobalAddAtomA(kName);
    if (atom == 0) return 0;

    MSG msg = {};
    BOOL got;
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) != 0 && got != -1) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    GlobalDeleteAtom(atom);
    return static_cast<int>(msg.wParam);
}
