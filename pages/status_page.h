// The Status page: the drive's read-error counters, live while the Status tab is shown.
#pragma once

#include "pages/error_indicator.h"
#include "pages/page_dialog.h"

class CStatusDialog : public PageDialog {
public:
    explicit CStatusDialog(PageHost& host);

    // Shows the counters, or the not-supported heading, for the drive open now.
    void RefreshFromDrive();
    // One timer tick: while the host shows the Status tab, reads the drive and shows the grade.
    void OnTimer();

    CErrorIndicator m_indicator;

protected:
    void DoDataExchange() override;
    BOOL OnInitDialog() override;
    bool OnCommand(WORD id, WORD code, HWND control) override;
    bool OnMessage(UINT message, WPARAM w, LPARAM l, INT_PTR& result) override;

private:
    ui::Window m_gradeText, m_sectorCaption, m_timeCaption, m_heading, m_clearButton, m_sectorCount, m_timeCode;
};
