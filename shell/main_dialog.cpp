/*
 * Runs discpanel's main window: it lists the supported drives, opens the selected one and shows
 * its pages under a tab control. OnInitDialog scans for drives first and creates the pages only
 * when there is one, so m_hasPages guards later use of them. The combo box and m_driveLetters are
 * filled together, and the selected index picks the letter to open. Messages enter through
 * OnMessage, whose handlers return true for what they have dealt with.
 */
#include "shell/main_dialog.h"

#include <shellapi.h>

#include "command/commands.h"
#include "resources/resource.h"
#include "shell/fixed_texts.h"
#include "shell/help_file.h"

namespace {

// Text as Windows shows it: the drive's single-byte characters in the ANSI code page.
std::wstring Widen(const std::string& text) {
    if (text.empty()) return {};
    // The first call measures and the second fills. As the length is given, no terminator is
    // counted or written, and n is exactly the text's length.
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

bool JapaneseLocale() { return GetUserDefaultLCID() == shell::kJapaneseLocale; }

}  // namespace

CAboutDlg::CAboutDlg() : ui::Dialog(IDD_ABOUTBOX) {}

CDiscpanelDlg::CDiscpanelDlg() : ui::Dialog(IDD_DISCPANEL) {
    m_hIcon = LoadIconW(ui::Module(), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

void CDiscpanelDlg::DoDataExchange() {
    Bind(m_driveBox, IDC_DRIVE_BOX);
    Bind(m_noDriveText, IDC_NO_DRIVE_TEXT);
}

BOOL CDiscpanelDlg::OnInitDialog() {
    if (HMENU menu = GetSystemMenu(hwnd_, FALSE)) {
        const std::wstring about = ui::LoadText(IDS_ABOUTBOX);
        // Without the About text, neither the separator nor the Help command is added.
        if (!about.empty()) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(menu, MF_STRING, IDM_HELP, JapaneseLocale() ? shell::kHelpTextJapanese : shell::kHelpText);
            AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, about.c_str());
        }
    }
    Send(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    Send(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    // The scan also opens the first drive, so this comes before the pages are created.
    ScanDrives();
    if (m_driveBox.Send(CB_GETCOUNT) > 0)
        CreatePages();
    else
        SetTextFromTable(IDC_NO_DRIVE_TEXT, IDS_NO_DRIVE);
    m_brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    return TRUE;
}

void CDiscpanelDlg::ScanDrives() {
    m_driveBox.Send(CB_RESETCONTENT);
    m_driveLetters.clear();
    for (const vrx::FoundDrive& drive : vrx::FindSupportedDrives()) {
        // The box must not sort its entries: its indexes have to match those of m_driveLetters.
        m_driveBox.Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(drive.label).c_str()));
        m_driveLetters.push_back(drive.letter);
    }
    m_driveBox.Send(CB_SETCURSEL, 0);
    m_currentIndex = 0;
    // 0 is passed when no drive was found, as OnDriveSelChange does when nothing valid is
    // selected.
    vrx::OpenDrive(m_driveLetters.empty() ? 0 : m_driveLetters.front());
}

// While busy, the drive box is disabled and OnTabSelChange returns at once, so neither the open
// drive nor the shown page changes.
void CDiscpanelDlg::SetBusy(bool busy) {
    EnableWindow(m_driveBox.Handle(), busy ? FALSE : TRUE);
    m_busy = busy;
}

void CDiscpanelDlg::CreatePages() {
    const HWND tabs = Item(IDC_TABS);
    const auto insert = [tabs](int index, const wchar_t* text) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        // The cast is needed because the structure also serves for reading texts back; an insert
        // does not write to it.
        item.pszText = const_cast<wchar_t*>(text);
        SendMessageW(tabs, TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item));
    };
    // The tab positions must match the order of Pages(), which OnTabSelChange indexes by tab; it
    // also takes position 1 to be the Status page.
    insert(0, shell::kTabTexts[0]);
    m_setting.Create(hwnd_);
    insert(1, shell::kTabTexts[1]);
    m_status.Create(hwnd_);
    insert(2, shell::kTabTexts[2]);
    m_utility.Create(hwnd_);
    m_hasPages = true;

    RECT area;
    GetWindowRect(tabs, &area);
    // The pages are placed in this window's client coordinates, so the screen rectangle is
    // converted first, as two points. TCM_ADJUSTRECT with FALSE then shrinks it to the area inside
    // the tabs.
    MapWindowPoints(HWND_DESKTOP, hwnd_, reinterpret_cast<POINT*>(&area), 2);
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    for (ui::Dialog* page : Pages())
        MoveWindow(page->Handle(), area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    ShowWindow(m_setting.Handle(), SW_SHOW);
}

bool CDiscpanelDlg::OnCommand(WORD id, WORD code, HWND) {
    if (id == IDC_DRIVE_BOX && code == CBN_SELCHANGE) {
        OnDriveSelChange();
        return true;
    }
    return false;
}

bool CDiscpanelDlg::OnNotify(NMHDR* header, LRESULT& result) {
    if (header->idFrom != IDC_TABS || header->code != static_cast<UINT>(TCN_SELCHANGE)) return false;
    OnTabSelChange();
    result = 0;
    return true;
}

void CDiscpanelDlg::OnTabSelChange() {
    if (m_busy) return;
    const int selected = static_cast<int>(SendDlgItemMessageW(hwnd_, IDC_TABS, TCM_GETCURSEL, 0, 0));
    if (m_hasPages) {
        const auto pages = Pages();
        for (int i = 0; i < static_cast<int>(pages.size()); ++i)
            if (i != selected) ShowWindow(pages[i]->Handle(), SW_HIDE);
        // With no tab selected the index is -1: the loop has hidden every page and none is shown.
        if (selected >= 0 && selected < static_cast<int>(pages.size())) ShowWindow(pages[selected]->Handle(), SW_SHOW);
    }
    m_statusTabShown = selected == 1;
}

void CDiscpanelDlg::OnDriveSelChange() {
    const int index = static_cast<int>(m_driveBox.Send(CB_GETCURSEL));
    m_currentIndex = index;
    // CB_GETCURSEL gives -1 when nothing is selected. The sign is tested before the cast, which
    // would turn -1 into a huge number.
    vrx::OpenDrive(index >= 0 && static_cast<std::size_t>(index) < m_driveLetters.size() ? m_driveLetters[index] : 0);
    if (!m_hasPages) return;
    // The pages reload from the drive opened above, so the order matters.
    m_setting.RefreshFromDrive();
    m_status.RefreshFromDrive();
}

std::wstring CDiscpanelDlg::HelpFilePath() const {
    wchar_t module[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring folder(module, length);
    // Keeps the last backslash: "C:\Apps\discpanel.exe" becomes "C:\Apps\". If there is none, npos
    // + 1 wraps to 0 and the folder is empty.
    folder.resize(folder.find_last_of(L'\\') + 1);
    return folder + Widen(shell::HelpFileName(vrx::ReadModelName(), GetUserDefaultLCID()));
}

bool CDiscpanelDlg::OnSysCommand(WPARAM id) {
    // Windows uses the low four bits of a system command for itself, so they are masked off:
    // 0x0013 is still IDM_ABOUTBOX.
    switch (id & 0xFFF0) {
        case IDM_ABOUTBOX: {
            CAboutDlg about;
            about.RunModal(hwnd_);
            return true;
        }
        case IDM_HELP:
            ShellExecuteW(nullptr, L"open", HelpFilePath().c_str(), nullptr, nullptr, SW_SHOW);
            return true;
        default:
            return false;
    }
}

bool CDiscpanelDlg::OnPaint() {
    // Only the minimised window is drawn here, as its icon; otherwise false leaves the message
    // unhandled.
    if (!IsIconic(hwnd_)) return false;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd_, &paint);
    Send(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc));
    RECT client;
    GetClientRect(hwnd_, &client);
    // Centres the icon, with the 1 rounding an odd remainder up: a client width of 37 and an icon
    // width of 32 give x = 3.
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, m_hIcon);
    // Must pair with BeginPaint on the same window before returning.
    EndPaint(hwnd_, &paint);
    return true;
}

void CDiscpanelDlg::OnDrawItem(const DRAWITEMSTRUCT& item) {
    wchar_t text[100] = {};
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = text;
    // One less than the buffer, so the zeroed last element still ends the text for lstrlenW.
    tab.cchTextMax = 99;
    SendDlgItemMessageW(hwnd_, IDC_TABS, TCM_GETITEMW, item.itemID, reinterpret_cast<LPARAM>(&tab));
    TextOutW(item.hDC, item.rcItem.left + 5, item.rcItem.top + 3, text, lstrlenW(text));
}

bool CDiscpanelDlg::OnMessage(UINT message, WPARAM w, LPARAM l, INT_PTR& result) {
    switch (message) {
        case WM_SYSCOMMAND:
            return OnSysCommand(w);
        case WM_PAINT:
            return OnPaint();
        case WM_QUERYDRAGICON:
            result = reinterpret_cast<INT_PTR>(m_hIcon);
            return true;
        case WM_DRAWITEM:
            OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(l));
            result = TRUE;
            return true;
        default:
            // The brush made in OnInitDialog is passed on here, so it has to stay valid while the
            // window handles messages.
            return ui::ButtonFaceColours(message, w, m_brush, result);
    }
}
