#include "pages/utility_page.h"

#include "command/commands.h"
#include "command/quality.h"
#include "pages/page_logic.h"
#include "resources/resource.h"

namespace {
constexpr int kButtons[] = {IDC_RUN, IDC_FORCE_EJECT, IDC_EJECT, IDC_DEFAULTS};
constexpr UINT_PTR kCountdownTimer = 0;
}  // namespace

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
    vrx::SuspendMediaNotification();
    if (vrx::IsDiscPresent()) vrx::EjectDisc(false);
    ui::Notice(hwnd_, IDS_INSERT_DISC);
    if (!vrx::IsDiscPresent()) {
        ui::Notice(hwnd_, IDS_NO_DISC);
        vrx::ResumeMediaNotification();
        LeaveBusy();
        return;
    }
    vrx::StopDisc();
    // A test the drive did not start has no verdict to wait for.
    if (!vrx::StartPowerTest()) {
        vrx::ResumeMediaNotification();
        LeaveBusy();
        return;
    }
    m_elapsed = 0;
    m_resultColour = 0;
    m_counting = true;
    SetTimer(hwnd_, kCountdownTimer, static_cast<UINT>(vrx::kCountdownTick.count()), nullptr);
}

void CUtilityDialog::OnTimer() {
    if (!m_counting) return;
    if (const auto tick = vrx::NextCountdownTick(m_elapsed)) {
        m_elapsed = tick->elapsedMs;
        wchar_t text[1024];  // wsprintf writes at most 1024 characters
        wsprintfW(text, ui::LoadText(IDS_COUNTDOWN).c_str(), tick->secondsLeft);
        SetText(IDC_RESULT_TEXT, text);
        return;
    }
    KillTimer(hwnd_, kCountdownTimer);
    m_counting = false;
    const std::optional<vrx::PowerVerdict> judged = pages::ReadPowerVerdict();
    vrx::ResumeMediaNotification();
    if (!judged) {  // the countdown's text goes, and no verdict comes
        SetText(IDC_RESULT_TEXT, L"");
        LeaveBusy();
        return;
    }
    const pages::VerdictDisplay verdict = pages::DisplayOf(*judged);
    m_resultColour = verdict.colour;
    if (*judged == vrx::PowerVerdict::NotEnough) m_host.ScanDrives();  // the drive has dropped off
    SetTextFromTable(IDC_RESULT_TEXT, verdict.stringId);
    LeaveBusy();
}

void CUtilityDialog::ForceEjectDisc() {
    if (!ui::Confirm(GetAncestor(hwnd_, GA_ROOT), IDS_CONFIRM_FORCE_EJECT)) return;
    WaitForSingleObject(m_ejectGuard, INFINITE);
    vrx::ForceEject();
    vrx::Storage().Pause(std::chrono::milliseconds(1000));
    ReleaseSemaphore(m_ejectGuard, 1, nullptr);
}

void CUtilityDialog::RestoreDefaults() {
    if (ui::Confirm(GetAncestor(hwnd_, GA_ROOT), IDS_CONFIRM_DEFAULTS)) vrx::RestoreFactoryDefaults();
}

bool CUtilityDialog::OnCommand(WORD id, WORD code, HWND) {
    if (code != BN_CLICKED) return false;
    switch (id) {
        case IDC_RUN: RunPowerCheck(); return true;
        case IDC_FORCE_EJECT: ForceEjectDisc(); return true;
        case IDC_DEFAULTS: RestoreDefaults(); return true;
        case IDC_EJECT: vrx::EjectDisc(true); return true;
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
