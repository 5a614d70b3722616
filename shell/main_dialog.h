// The main window: the drive box, the tab control with its three pages, the no-drive text,
// and Help and About in the system menu.
#pragma once

#include <string>
#include <vector>

#include "shell/app.h"
#include "ui/ui.h"

class CAboutDlg : public ui::Dialog {
public:
    CAboutDlg();
};

class CDiscpanelDlg : public ui::Dialog {
public:
    CDiscpanelDlg();
    ~CDiscpanelDlg() override;

    // Rebuilds DriveList and the drive box from the drives present now, selects item 0 and
    // opens the first listed drive (letter 0 when there is none). Leaves the pages alone.
    void ScanDrives();

    // Full path of the help file for the drive open now and the user's locale: the file
    // beside the program, named after the drive's model.
    std::wstring HelpFilePath() const;

    HICON m_hIcon;
    ui::Dialog* m_pages[3] = {};
    unsigned m_pageCount = 0;
    std::vector<char> DriveList;
    int m_currentIndex = 0;
    bool m_busy = false;
    HBRUSH m_brush = nullptr;
    ui::Window m_driveBox;
    ui::Window m_noDriveText;

protected:
    void DoDataExchange() override;
    BOOL OnInitDialog() override;
    bool OnCommand(WORD id, WORD code, HWND control) override;
    bool OnNotify(NMHDR* header, LRESULT& result) override;
    bool OnMessage(UINT message, WPARAM w, LPARAM l, INT_PTR& result) override;
    void PostNcDestroy() override;

private:
    void CreatePages();
    void OnTabSelChange();
    void OnDriveSelChange();
    bool OnSysCommand(WPARAM id);
    bool OnPaint();
    void OnDrawItem(const DRAWITEMSTRUCT& item);
};
