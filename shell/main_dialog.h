// The main window: the drive box, the tab control with its three pages, the no-drive text,
// and Help and About in the system menu. It holds its pages and is their host.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "pages/page_host.h"
#include "pages/setting_page.h"
#include "pages/status_page.h"
#include "pages/utility_page.h"
#include "ui/ui.h"

class CAboutDlg : public ui::Dialog {
public:
    CAboutDlg();
};

class CDiscpanelDlg : public ui::Dialog, public PageHost {
public:
    CDiscpanelDlg();

    // Rebuilds the drive list and the drive box from the drives present now, selects item 0
    // and opens the first listed drive (letter 0 when there is none). Leaves the pages alone.
    void ScanDrives() override;
    // Busy: the drive box is disabled and a tab click leaves the page shown as it is.
    void SetBusy(bool busy) override;
    bool StatusTabShown() const override { return m_statusTabShown; }

    // Full path of the help file for the drive open now and the user's locale: the file
    // beside the program, named after the drive's model.
    std::wstring HelpFilePath() const;

    // The pages in tab order: Setting, Status, Utility. They have windows only once the
    // initial scan found a drive (HasPages).
    std::array<ui::Dialog*, 3> Pages() { return {&m_setting, &m_status, &m_utility}; }
    CDialogSetting2Bd8& SettingPage() { return m_setting; }
    CStatusDialog& StatusPage() { return m_status; }
    CUtilityDialog& UtilityPage() { return m_utility; }
    bool HasPages() const { return m_hasPages; }

    bool Busy() const { return m_busy; }
    // Letters of the listed drives, in the drive box's order, and the item chosen last.
    const std::vector<char>& DriveLetters() const { return m_driveLetters; }
    int CurrentIndex() const { return m_currentIndex; }

protected:
    void DoDataExchange() override;
    BOOL OnInitDialog() override;
    bool OnCommand(WORD id, WORD code, HWND control) override;
    bool OnNotify(NMHDR* header, LRESULT& result) override;
    bool OnMessage(UINT message, WPARAM w, LPARAM l, INT_PTR& result) override;

private:
    void CreatePages();
    void OnTabSelChange();
    void OnDriveSelChange();
    bool OnSysCommand(WPARAM id);
    bool OnPaint();
    void OnDrawItem(const DRAWITEMSTRUCT& item);

    HICON m_hIcon;
    HBRUSH m_brush = nullptr;
    ui::Window m_driveBox;
    ui::Window m_noDriveText;
    std::vector<char> m_driveLetters;
    int m_currentIndex = 0;
    bool m_busy = false;
    bool m_statusTabShown = false;
    bool m_hasPages = false;
    CDialogSetting2Bd8 m_setting{*this};
    CStatusDialog m_status{*this};
    CUtilityDialog m_utility{*this};
};
