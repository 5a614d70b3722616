// Our own thin dialog layer: just what the programs' dialogs need, on plain Win32.
//
// - Window: a non-owning holder of a window handle with small data-transfer helpers.
// - Dialog: a dialog on a template number, modal or modeless; messages reach virtual
//   handlers that say whether they handled them. The static dialog procedure is the only
//   place messages are routed and the only exception barrier; what it stops is reported
//   (SetExceptionReport).
// - RunModal's loop gives every dialog on the way from the message's window to the top a
//   PreTranslateMessage, as tooltips need for TTM_RELAYEVENT.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

namespace ui {

// The program's resource module.
HINSTANCE Module();

// String-table text by number; empty when it cannot be loaded.
std::wstring LoadText(UINT id);

// An exception that a handler let out reaches the dialog procedure, which stops it there (it
// must not unwind through the system's dialog manager), answers the message as not handled
// and calls the report with the message and the exception's what(), or "an exception of
// unknown type". The default report writes one line to the debugger (OutputDebugString);
// tests install one that fails the test. Returns the report it replaces.
using ExceptionReport = void (*)(UINT message, const char* what);
ExceptionReport SetExceptionReport(ExceptionReport report);

class Window {
public:
    Window() = default;
    explicit Window(HWND hwnd) : hwnd_(hwnd) {}

    HWND Handle() const { return hwnd_; }
    HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
    LRESULT Send(UINT message, WPARAM w = 0, LPARAM l = 0) const { return SendMessageW(hwnd_, message, w, l); }
    LRESULT SendItem(int id, UINT message, WPARAM w = 0, LPARAM l = 0) const {
        return SendDlgItemMessageW(hwnd_, id, message, w, l);
    }

    bool IsChecked(int id) const { return SendItem(id, BM_GETCHECK) == BST_CHECKED; }
    void Check(int id, bool on) const { SendItem(id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED); }
    void Enable(int id, bool on) const { EnableWindow(Item(id), on ? TRUE : FALSE); }
    void Show(int id, bool on) const { ShowWindow(Item(id), on ? SW_SHOW : SW_HIDE); }
    void SetText(int id, const std::wstring& text) const { SetDlgItemTextW(hwnd_, id, text.c_str()); }
    void SetTextFromTable(int id, UINT stringId) const { SetText(id, LoadText(stringId)); }
    std::wstring Text(int id) const;

protected:
    HWND hwnd_ = nullptr;
};

class Dialog : public Window {
public:
    explicit Dialog(UINT templateId) : templateId_(templateId) {}
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Modal: runs until End; the owner is disabled meanwhile. Returns End's result.
    INT_PTR RunModal(HWND owner);
    // Modeless: creates the dialog (not shown unless its template says WS_VISIBLE).
    bool Create(HWND parent);
    // Ends a modal dialog with the result; a modeless one is destroyed.
    void End(INT_PTR result);

    // The dialog object bound to a window, or null.
    static Dialog* FromHandle(HWND hwnd);

    // Offered every message of a modal loop whose window is this dialog or inside it,
    // before the dialog manager sees it. True consumes the message.
    virtual bool PreTranslateMessage(MSG* message);

protected:
    // Binds controls to members; runs first on WM_INITDIALOG.
    virtual void DoDataExchange() {}
    void Bind(Window& control, int id) const { control = Window(Item(id)); }
    // Return TRUE to let the dialog manager set the focus.
    virtual BOOL OnInitDialog() { return TRUE; }
    // WM_COMMAND; true when handled.
    virtual bool OnCommand(WORD id, WORD code, HWND control);
    // WM_NOTIFY; true when handled, with the notification's result in `result`.
    virtual bool OnNotify(NMHDR* header, LRESULT& result);
    // Enter and Escape (IDOK, IDCANCEL) when OnCommand does not handle them.
    virtual void OnOK() { End(IDOK); }
    virtual void OnCancel() { End(IDCANCEL); }
    // Any other message; true when handled, with the dialog procedure's result in `result`.
    virtual bool OnMessage(UINT message, WPARAM w, LPARAM l, INT_PTR& result);
    // After the window is gone (WM_NCDESTROY).
    virtual void PostNcDestroy() {}

    UINT TemplateId() const { return templateId_; }

private:
    static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l);
    INT_PTR Dispatch(UINT message, WPARAM w, LPARAM l);

    UINT templateId_;
    bool modal_ = false;
    bool ended_ = false;
    INT_PTR result_ = 0;
};

// WM_CTLCOLOR* of a dialog painted in the button face: statics get its background colour,
// every kind of control the brush. False (default handling) for other messages or no brush.
bool ButtonFaceColours(UINT message, WPARAM w, HBRUSH brush, INT_PTR& result);

// Message boxes with the application's name as caption.
const wchar_t* ApplicationName();
// OK and Cancel with the exclamation icon; true only for OK.
bool Confirm(HWND owner, UINT stringId);
// OK only.
void Notice(HWND owner, UINT stringId);

// A tooltip control with one tool per control, text from the string table.
class ToolTip {
public:
    void Create(HWND parent);
    void Add(int controlId, UINT stringId);
    void SetMaxWidth(int pixels) const { SendMessageW(hwnd_, TTM_SETMAXTIPWIDTH, 0, pixels); }
    void Relay(MSG* message) const { SendMessageW(hwnd_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(message)); }
    HWND Handle() const { return hwnd_; }

private:
    HWND hwnd_ = nullptr;
    HWND parent_ = nullptr;
};

}  // namespace ui
