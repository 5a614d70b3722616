/*
 * Connects dialog windows with C++ objects and adds small helpers for texts, message boxes,
 * colours and tool tips. Creation passes the object's address to the dialog procedure, which
 * stores it in the window's user data at WM_INITDIALOG; later messages find the object there and
 * go through Dispatch to its handlers. A modal dialog runs its own message loop until End sets a
 * flag, while a modeless one relies on the loop of its caller. Exceptions from handlers stop at
 * the procedure and go to a replaceable report function.
 */
#include "ui/ui.h"

#include <exception>

namespace ui {

namespace {

void ToDebugger(UINT message, const char* what) {
    char line[320];  // no allocation here: the report may be about running out of memory
    // The longest line fits: 50 characters around the text with an eight-digit message number, 256
    // of text, the line feed and the final zero make 308.
    wsprintfA(line, "discpanel: a handler of message 0x%04X threw: %.256s\n", message, what);
    OutputDebugStringA(line);
}

ExceptionReport g_exceptionReport = &ToDebugger;

void Report(UINT message, const char* what) {
    if (g_exceptionReport) g_exceptionReport(message, what);
}

}  // namespace

// Returns the previous function so that a caller can put it back; null turns reporting off.
ExceptionReport SetExceptionReport(ExceptionReport report) {
    const ExceptionReport before = g_exceptionReport;
    g_exceptionReport = report;
    return before;
}

HINSTANCE Module() { return GetModuleHandleW(nullptr); }

std::wstring LoadText(UINT id) {
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself. That text
    // need not end in a zero, so the returned length bounds the copy; a missing string gives an
    // empty one.
    const int length = LoadStringW(Module(), id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, length) : std::wstring();
}

std::wstring Window::Text(int id) const {
    const int length = GetWindowTextLengthW(Item(id));
    std::wstring text(length + 1, L'\0');
    // The extra character held the terminating zero; the count actually copied sets the final
    // length.
    text.resize(GetDlgItemTextW(hwnd_, id, text.data(), length + 1));
    return text;
}

Dialog::~Dialog() {
    if (hwnd_) {
        // The object is going: no message may reach it from here on.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

Dialog* Dialog::FromHandle(HWND hwnd) {
    // User data is taken for a Dialog pointer only when the window runs our procedure, since other
    // windows may keep anything there.
    if (!hwnd || GetWindowLongPtrW(hwnd, DWLP_DLGPROC) != reinterpret_cast<LONG_PTR>(&Procedure)) return nullptr;
    return reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

bool Dialog::Create(HWND parent) {
    modal_ = false;
    return CreateDialogParamW(Module(), MAKEINTRESOURCEW(templateId_), parent, &Procedure,
                              reinterpret_cast<LPARAM>(this)) != nullptr;
}

INT_PTR Dialog::RunModal(HWND owner) {
    modal_ = true;
    ended_ = false;
    // Stays -1 when the loop ends without a call of End, the same value as for a failed creation.
    result_ = -1;
    if (!CreateDialogParamW(Module(), MAKEINTRESOURCEW(templateId_), owner, &Procedure,
                            reinterpret_cast<LPARAM>(this)))
        return -1;
    // An owner that was already disabled is left so, because whoever disabled it must enable it
    // again.
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (disableOwner) EnableWindow(owner, FALSE);
    // End may already have been called while the dialog was initialised; then it is neither shown
    // nor run.
    if (!ended_) ShowWindow(hwnd_, SW_SHOW);
    MSG message;
    while (!ended_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));  // for the loop outside ours
            break;
        }
        if (got == -1) break;
        bool consumed = false;
        // Offers the message to each dialog from the target window outwards, so an inner dialog
        // comes before the one around it. The walk stops at the first window that is not a child,
        // because GetParent would go on to its owner.
        for (HWND w = message.hwnd; w && !consumed; w = GetParent(w)) {
            if (Dialog* dialog = FromHandle(w)) consumed = dialog->PreTranslateMessage(&message);
            if (!(GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD)) break;
        }
        if (!consumed) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Enable the owner before the dialog goes, so that the owner becomes active again.
    if (disableOwner) EnableWindow(owner, TRUE);
    if (hwnd_) DestroyWindow(hwnd_);
    return result_;
}

void Dialog::End(INT_PTR result) {
    result_ = result;
    ended_ = true;
    // A modal dialog is left to RunModal, which must enable the owner first. Destroying a modeless
    // one may run PostNcDestroy, so no member is used afterwards.
    if (!modal_ && hwnd_) DestroyWindow(hwnd_);
}

bool Dialog::PreTranslateMessage(MSG* message) {
    // Keyboard navigation (Tab, Enter, Escape) of the dialog the focus is in.
    if (message->message < WM_KEYFIRST || message->message > WM_KEYLAST) return false;
    if (message->hwnd != hwnd_ && !IsChild(hwnd_, message->hwnd)) return false;
    // IsDialogMessageW dispatches what it handles, so true tells the loop not to dispatch it
    // again.
    return IsDialogMessageW(hwnd_, message) != FALSE;
}

bool Dialog::OnCommand(WORD, WORD, HWND) { return false; }
bool Dialog::OnNotify(NMHDR*, LRESULT&) { return false; }
bool Dialog::OnMessage(UINT, WPARAM, LPARAM, INT_PTR&) { return false; }

INT_PTR Dialog::Dispatch(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_INITDIALOG:
            DoDataExchange();
            return OnInitDialog();
        case WM_COMMAND: {
            const WORD id = LOWORD(w), code = HIWORD(w);
            // The derived class comes first and can take over even OK and Cancel by returning
            // true.
            if (OnCommand(id, code, reinterpret_cast<HWND>(l))) return TRUE;
            if (code == BN_CLICKED && id == IDOK) {
                OnOK();
                return TRUE;
            }
            if (code == BN_CLICKED && id == IDCANCEL) {
                OnCancel();
                return TRUE;
            }
            return FALSE;
        }
        case WM_NOTIFY: {
            LRESULT result = 0;
            if (!OnNotify(reinterpret_cast<NMHDR*>(l), result)) return FALSE;
            // A dialog procedure's return value only says that the message was handled; the answer
            // for the control travels in DWLP_MSGRESULT.
            SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
            return TRUE;
        }
        case WM_NCDESTROY:
            SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
            hwnd_ = nullptr;
            PostNcDestroy();  // may delete objects; `this` is not touched after it
            return FALSE;
        default: {
            INT_PTR result = 0;
            return OnMessage(message, w, l, result) ? result : FALSE;
        }
    }
}

INT_PTR CALLBACK Dialog::Procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    Dialog* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<Dialog*>(l);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = FromHandle(hwnd);
    }
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no object yet and get the
    // default handling.
    if (!self) return FALSE;
    // No exception may unwind through the system's dialog manager.
    try {
        return self->Dispatch(message, w, l);
    } catch (const std::exception& e) {
        Report(message, e.what());
    } catch (...) {
        Report(message, "an exception of unknown type");
    }
    return FALSE;
}

bool ButtonFaceColours(UINT message, WPARAM w, HBRUSH brush, INT_PTR& result) {
    if (message < WM_CTLCOLORMSGBOX || message > WM_CTLCOLORSTATIC || !brush) return false;
    // Static controls paint their text background in this colour, which would otherwise stand out
    // against the brush.
    if (message == WM_CTLCOLORSTATIC) SetBkColor(reinterpret_cast<HDC>(w), GetSysColor(COLOR_BTNFACE));
    result = reinterpret_cast<INT_PTR>(brush);
    return true;
}

const wchar_t* ApplicationName() { return L"discpanel"; }

bool Confirm(HWND owner, UINT stringId) {
    // Cancel, Escape and a box that could not be shown all count as no.
    return MessageBoxW(owner, LoadText(stringId).c_str(), ApplicationName(), MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
}

void Notice(HWND owner, UINT stringId) {
    MessageBoxW(owner, LoadText(stringId).c_str(), ApplicationName(), MB_OK);
}

void ToolTip::Create(HWND parent) {
    parent_ = parent;
    hwnd_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, parent, nullptr, Module(), nullptr);
}

void ToolTip::Add(int controlId, UINT stringId) {
    std::wstring text = LoadText(stringId);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // Makes uId the control's window handle instead of a plain number.
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = parent_;
    tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(parent_, controlId));
    tool.hinst = Module();
    tool.lpszText = text.data();
    SendMessageW(hwnd_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace ui
