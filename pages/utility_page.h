// The Utility page: the bus-power check, eject, forced eject and factory defaults.
#pragma once

#include <cstdint>

#include "pages/page_dialog.h"

class CUtilityDialog : public PageDialog {
public:
    explicit CUtilityDialog(PageHost& host);
    ~CUtilityDialog() override;

    // One countdown tick of the bus-power check (timer 0 while it counts).
    void OnTimer();

    std::uint32_t ResultColour() const { return m_resultColour; }
    bool Counting() const { return m_powerCheck.Counting(); }

protected:
    void DoDataExchange() override;
    BOOL OnInitDialog() override;
    bool OnCommand(WORD id, WORD code, HWND control) override;
    bool OnMessage(UINT message, WPARAM w, LPARAM l, INT_PTR& result) override;

private:
    void EnterBusy();
    void LeaveBusy();
    void RunPowerCheck();
    void ForceEjectDisc();
    void RestoreDefaults();

    ui::Window m_resultText, m_powerGroup, m_ejectGroup, m_spareText, m_defaultsButton;
    std::uint32_t m_resultColour = 0;
    pages::PowerCheck m_powerCheck;
    HANDLE m_ejectGuard;
};
