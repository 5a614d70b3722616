/*
 * Runs the power check as a timed countdown and passes eject, forced eject and defaults to the
 * page flows. RunPowerCheck makes the page and its host busy and starts the timer; OnTimer then
 * shows the seconds left until a result arrives, stops the timer and ends the busy state. Each
 * EnterBusy therefore needs one LeaveBusy, either at once when the check does not start or on the
 * last tick.
 */
#include "pages/utility_page.h"

#include "command/quality.h"
#include "resources/resource.h"

namespace {
constexpr int kButtons[] = {IDC_RUN, IDC_FORCE_EJECT, IDC_EJECT, IDC_DEFAULTS};
constexpr UINT_PTR kCountdownTimer = 0;
}  // namespace

// The semaphore starts at 1 with a maximum of 1, so it works as a lock that is free at first.
CUtilityDialog::CUtilityDialog(PageHost& host)
    : PageDialog(IDD_UTILITY, host), m_ejectGuard(CreateSemaphoreW(nullptr, 1, 1, nullptr)) {}

CUtilityDialog::~CUtilityDialog() { CloseHandle(m_ejectGuard); }

void CUtilityDialog::DoDataExchange() {
    Bind(m_resultText, IDC_RESULT_TEXT);
    Bind(m_powerGroup, IDC_POWER_GROUP);
    Bind(m_ejectGroup, IDC_EJECT_GROUP);
    Bind(m_spareText, IDC_SPARE_1041);
    Bind(m_defaultsButton, IDC_DEFAULTS);
}

BOOL CUtilityDialog::OnInitDialog() {
    AddToolTips({{IDC_RUN, IDS_TIP_RUN}, {IDC_DEFAULTS, IDS_TIP_DEFAULTS}, {IDC_FORCE_EJECT, IDS_TIP_FORCE_EJECT}}, 300);
    SetTexts({{IDC_POWER_GROUP, IDS_POWER_GROUP},
              {IDC_EJECT_GROUP, IDS_EJECT_GROUP},
              {IDC_RUN, IDS_RUN},
              {IDC_FORCE_EJECT, IDS_FORCE_EJECT},
              {IDC_EJECT, IDS_EJECT},
              {IDC_DEFAULTS, IDS_DEFAULTS}});
    CreateBrush();
    return TRUE;
}

void CUtilityDialog::EnterBusy() {
    SetText(IDC_RESULT_TEXT, L"");
    for (int id : kButtons) Enable(id, false);
    m_host.SetBusy(true);
}

void CUtilityDialog::LeaveBusy() {
    for (int id : kButtons) Enable(id, true);
    m_host.SetBusy(false);
}

void CUtilityDialog::RunPowerCheck() {
    EnterBusy();
    DialogUser user(*this);
    if (!m_powerCheck.Start(user)) {
        LeaveBusy();
        return;
    }
    // Back to black, so the countdown does not appear in the previous verdict's colour.
    m_resultColour = 0;
    SetTimer(hwnd_, kCountdownTimer, static_cast<UINT>(vrx::kCountdownTick.count()), nullptr);
}

void CUtilityDialog::OnTimer() {
    // KillTimer does not remove a WM_TIMER already in the queue, so a late tick can still arrive
    // after the result.
    if (!m_powerCheck.Counting()) return;
    const pages::PowerCheck::Tick tick = m_powerCheck.NextTick();
    if (!tick.result) {
        wchar_t text[1024];  // wsprintf writes at most 1024 characters
        wsprintfW(text, ui::LoadText(IDS_COUNTDOWN).c_str(), tick.secondsLeft);
        SetText(IDC_RESULT_TEXT, text);
        return;
    }
    KillTimer(hwnd_, kCountdownTimer);
    // Refers into the local tick, so it is valid only until this method returns.
    const std::optional<pages::VerdictDisplay>& verdict = tick.result->verdict;
    // Set before the text, because painting the new text asks for this colour in
    // WM_CTLCOLORSTATIC.
    if (verdict) m_resultColour = verdict->colour;
    // The rescan runs while the host is still busy; LeaveBusy comes last.
    if (tick.result->driveGone) m_host.ScanDrives();
    if (verdict)
        SetTextFromTable(IDC_RESULT_TEXT, verdict->stringId);
    else
        SetText(IDC_RESULT_TEXT, L"");
    LeaveBusy();
}

namespace {
// The forced eject's command and pause are taken under the page's eject guard.
class GuardedUser final : public DialogUser {
public:
    GuardedUser(const ui::Dialog& page, HANDLE guard) : DialogUser(page), guard_(guard) {}
    void Guarded(const std::function<void()>& forcedEject) override {
        // Waits without a time limit. A semaphore has no owning thread, so forcedEject must not
        // call Guarded again on the same guard: the inner wait would never end.
        WaitForSingleObject(guard_, INFINITE);
        forcedEject();
        ReleaseSemaphore(guard_, 1, nullptr);
    }

private:
    // Borrowed from the page, whose destructor closes it.
    HANDLE guard_;
};
}  // namespace

void CUtilityDialog::ForceEjectDisc() {
    GuardedUser user(*this, m_ejectGuard);
    pages::ForceEjectDisc(user);
}

void CUtilityDialog::RestoreDefaults() {
    DialogUser user(*this);
    pages::RestoreDefaults(user);
}

bool CUtilityDialog::OnCommand(WORD id, WORD code, HWND) {
    if (code != BN_CLICKED) return false;
    switch (id) {
        case IDC_RUN: RunPowerCheck(); return true;
        case IDC_FORCE_EJECT: ForceEjectDisc(); return true;
        case IDC_DEFAULTS: RestoreDefaults(); return true;
        case IDC_EJECT: pages::EjectDisc(); return true;
        default: return false;
    }
}

bool CUtilityDialog::OnMessage(UINT message, WPARAM w, LPARAM l, INT_PTR& result) {
    if (message == WM_TIMER) {
        OnTimer();
        return false;
    }
    if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(l) == m_resultText.Handle())
        SetTextColor(reinterpret_cast<HDC>(w), m_resultColour);
    return ui::ButtonFaceColours(message, w, m_brush, result);
}
