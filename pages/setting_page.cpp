/*
 * Shows the drive's settings in check boxes and sends them back as one set. A command gathers the
 * ticks into a SettingClick, ApplySettingClick acts on it, and the drive is read again whether or
 * not anything was sent, so the boxes end up showing what the drive reports rather than what was
 * clicked. Opening the page, or showing, hiding or moving its window, refreshes it too.
 */
#include "pages/setting_page.h"

#include "pages/page_flows.h"
#include "resources/resource.h"

CDialogSetting2Bd8::CDialogSetting2Bd8(PageHost& host) : PageDialog(IDD_SETTING, host) {}

void CDialogSetting2Bd8::DoDataExchange() {
    Bind(m_quietGroup, IDC_QUIET_GROUP);
    Bind(m_quietOn, IDC_QUIET_ON);
    Bind(m_persistentQuiet, IDC_PERSISTENT_QUIET);
    Bind(m_save, IDC_SAVE);
    Bind(m_realTime, IDC_REAL_TIME);
    Bind(m_exactRipOn, IDC_EXACTRIP_ON);
    Bind(m_ejectAtPowerOn, IDC_EJECT_AT_POWER_ON);
}

BOOL CDialogSetting2Bd8::OnInitDialog() {
    AddToolTips({{IDC_QUIET_ON, IDS_TIP_QUIET_ON},
                 {IDC_PERSISTENT_QUIET, IDS_TIP_PERSISTENT_QUIET},
                 {IDC_QUIET, IDS_TIP_QUIET},
                 {IDC_PERFORMANCE, IDS_TIP_PERFORMANCE},
                 {IDC_EXACTRIP_ON, IDS_TIP_EXACTRIP_ON},
                 {IDC_PERFECT, IDS_TIP_PERFECT},
                 {IDC_MASTER, IDS_TIP_MASTER},
                 {IDC_REAL_TIME, IDS_TIP_REAL_TIME}},
                300);
    SetTexts({{IDC_PERSISTENT_QUIET, IDS_PERSISTENT_QUIET},
              {IDC_QUIET, IDS_QUIET},
              {IDC_PERFORMANCE, IDS_PERFORMANCE},
              {IDC_SAVE, IDS_SAVE},
              {IDC_PERFECT, IDS_PERFECT},
              {IDC_MASTER, IDS_MASTER},
              {IDC_QUIET_GROUP, IDS_QUIET_GROUP},
              {IDC_EJECT_AT_POWER_ON, IDS_EJECT_AT_POWER_ON}});
    CreateBrush();
    RefreshFromDrive();
    return TRUE;
}

// The save box is not set here, so its tick stays as the user left it.
void CDialogSetting2Bd8::RefreshFromDrive() {
    const pages::SettingView view = pages::ReadSettingView();
    Enable(IDC_QUIET_ON, true);
    Check(IDC_PERFORMANCE, view.quiet.ticks.performance);
    Check(IDC_QUIET, view.quiet.ticks.quiet);
    Check(IDC_PERSISTENT_QUIET, view.quiet.ticks.persistent);
    Check(IDC_QUIET_ON, view.quiet.ticks.on);
    for (int id : {IDC_PERSISTENT_QUIET, IDC_QUIET, IDC_PERFORMANCE}) Enable(id, view.quiet.radiosEnabled);

    Check(IDC_EXACTRIP_ON, view.exactRip.ticks.on);
    Check(IDC_PERFECT, view.exactRip.ticks.perfect);
    Check(IDC_MASTER, view.exactRip.ticks.master);
    Enable(IDC_PERFECT, view.exactRip.enabled);
    Enable(IDC_MASTER, view.exactRip.enabled);

    Show(IDC_REAL_TIME, view.realTimeShown);
    Enable(IDC_REAL_TIME, view.realTimeEnabled);
    // Without a value the box keeps the tick it already has.
    if (view.realTimeTicked) Check(IDC_REAL_TIME, *view.realTimeTicked);
    Check(IDC_EJECT_AT_POWER_ON, view.ejectAtPowerOn);

    // Read from the boxes and not from the view, because the real-time box may have kept an older
    // tick. The next command passes both on as the state before the click.
    m_rememberedQuietCheck = m_quietOn.Send(BM_GETCHECK);
    m_rememberedRealTimeCheck = m_realTime.Send(BM_GETCHECK);
}

void CDialogSetting2Bd8::EnableGroup(int checkBoxId, std::initializer_list<int> ids) const {
    // The mask drops the pushed and focus bits: a ticked box with the focus gives 9, and 9 & 3 is
    // 1, BST_CHECKED.
    const bool ticked = (SendItem(checkBoxId, BM_GETSTATE) & 3) == BST_CHECKED;
    for (int id : ids) Enable(id, ticked);
}

// Neither id nor code is tested before the settings are applied. The ticks must be collected
// first, since the refresh overwrites the boxes and the remembered values.
bool CDialogSetting2Bd8::OnCommand(WORD id, WORD code, HWND) {
    pages::SettingClick click;
    click.save = IsChecked(IDC_SAVE);
    // Filled by position, in the field order of QuietTicks; two swapped ticks would still compile.
    click.quiet = {IsChecked(IDC_QUIET_ON), IsChecked(IDC_PERSISTENT_QUIET), IsChecked(IDC_QUIET),
                   IsChecked(IDC_PERFORMANCE)};
    click.exactRip = {IsChecked(IDC_EXACTRIP_ON), IsChecked(IDC_PERFECT), IsChecked(IDC_MASTER)};
    click.realTime = IsChecked(IDC_REAL_TIME);
    click.ejectAtPowerOn = IsChecked(IDC_EJECT_AT_POWER_ON);
    click.rememberedQuietOn = m_rememberedQuietCheck == BST_CHECKED;
    click.rememberedRealTime = m_rememberedRealTimeCheck == BST_CHECKED;

    DialogUser user(*this);
    const bool sent = pages::ApplySettingClick(click, user);
    RefreshFromDrive();
    if (!sent) return true;

    // The click's own handler, on the controls as just refreshed.
    if (code == BN_CLICKED && id == IDC_QUIET_ON) EnableGroup(IDC_QUIET_ON, {IDC_PERSISTENT_QUIET, IDC_QUIET, IDC_PERFORMANCE});
    // The real-time box now follows this tick, replacing the state the refresh took from
    // realTimeEnabled.
    if (code == BN_CLICKED && id == IDC_EXACTRIP_ON) EnableGroup(IDC_EXACTRIP_ON, {IDC_PERFECT, IDC_MASTER, IDC_REAL_TIME});
    return true;
}

bool CDialogSetting2Bd8::OnMessage(UINT message, WPARAM w, LPARAM, INT_PTR& result) {
    if (message == WM_WINDOWPOSCHANGED) {
        RefreshFromDrive();
        return false;
    }
    return ui::ButtonFaceColours(message, w, m_brush, result);
}
