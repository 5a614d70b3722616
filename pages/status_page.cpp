/*
 * Polls the drive's error counters once a second and shows them as a bar, a grade word, a sector
 * count and a time code. The timer starts with the dialog and keeps running, but a tick reads the
 * drive only while the Status tab is shown. The grade kept in m_indicator serves both the bar and
 * the colour of the grade word.
 */
#include "pages/status_page.h"

#include "pages/page_flows.h"
#include "resources/resource.h"

namespace {
// The heading is left out because it stays visible to say that the drive lacks the feature.
constexpr int kShownWithCounters[] = {IDC_SECTOR_CAPTION, IDC_TIME_CAPTION, IDC_INDICATOR, IDC_GRADE_TEXT,
                                      IDC_SECTOR_COUNT,   IDC_TIME_CODE,    IDC_CLEAR};
}

CStatusDialog::CStatusDialog(PageHost& host) : PageDialog(IDD_STATUS, host) {}

void CStatusDialog::DoDataExchange() {
    m_indicator.Attach(Item(IDC_INDICATOR));
    Bind(m_gradeText, IDC_GRADE_TEXT);
    Bind(m_sectorCaption, IDC_SECTOR_CAPTION);
    Bind(m_timeCaption, IDC_TIME_CAPTION);
    Bind(m_heading, IDC_HEADING);
    Bind(m_clearButton, IDC_CLEAR);
    Bind(m_sectorCount, IDC_SECTOR_COUNT);
    Bind(m_timeCode, IDC_TIME_CODE);
}

BOOL CStatusDialog::OnInitDialog() {
    CreateBrush();
    SetTimer(hwnd_, 0, 1000, nullptr);
    AddToolTips({{IDC_INDICATOR, IDS_TIP_INDICATOR},
                 {IDC_SECTOR_COUNT, IDS_TIP_SECTOR_COUNT},
                 {IDC_TIME_CODE, IDS_TIP_TIME_CODE},
                 {IDC_CLEAR, IDS_TIP_CLEAR}},
                400);
    RefreshFromDrive();
    return TRUE;
}

void CStatusDialog::RefreshFromDrive() {
    const bool supported = pages::ReadRealTimeSupport();
    for (int id : kShownWithCounters) Show(id, supported);
    if (supported) {
        SetTextFromTable(IDC_SECTOR_CAPTION, IDS_SECTOR_CAPTION);
        SetTextFromTable(IDC_TIME_CAPTION, IDS_TIME_CAPTION);
        SetTextFromTable(IDC_HEADING, IDS_ERROR_INDICATOR);
    } else {
        SetTextFromTable(IDC_HEADING, IDS_NO_REAL_TIME);
    }
}

void CStatusDialog::OnTimer() {
    if (!m_host.StatusTabShown()) return;
    const std::optional<pages::StatusReading> reading = pages::ReadStatus();
    // A failed reading leaves the last grade and texts on the page.
    if (!reading) return;
    // Stored before anything is redrawn: RDW_UPDATENOW paints the bar before the call returns, and
    // the grade word's colour is chosen from this value when its new text is painted.
    m_indicator.m_grade = reading->grade;
    RedrawWindow(m_indicator.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    SetTextFromTable(IDC_GRADE_TEXT, reading->gradeWordId);
    // Widens char by char, which holds for plain ASCII text only.
    SetText(IDC_SECTOR_COUNT, std::wstring(reading->sectorCount.begin(), reading->sectorCount.end()));
    SetText(IDC_TIME_CODE, std::wstring(reading->timeCode.begin(), reading->timeCode.end()));
}

bool CStatusDialog::OnCommand(WORD id, WORD code, HWND) {
    if (id == IDC_CLEAR && code == BN_CLICKED) {
        // The page itself is not updated here; the new counts appear with the next successful
        // tick.
        pages::ClearCounters();
        return true;
    }
    return false;
}

bool CStatusDialog::OnMessage(UINT message, WPARAM w, LPARAM l, INT_PTR& result) {
    if (message == WM_TIMER) {
        OnTimer();
        return false;
    }
    if (message == WM_CTLCOLORSTATIC) {
        const bool fatal = reinterpret_cast<HWND>(l) == m_gradeText.Handle() && pages::GradeInRed(m_indicator.m_grade);
        SetTextColor(reinterpret_cast<HDC>(w), fatal ? RGB(255, 0, 0) : RGB(0, 0, 0));
    }
    return ui::ButtonFaceColours(message, w, m_brush, result);
}
