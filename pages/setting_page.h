// The Setting page: every click applies the whole page to the drive and reads it back.
#pragma once

#include "ui/ui.h"

class CDialogSetting2Bd8 : public ui::Dialog {
public:
    // Creates the page as a hidden child of `parent` and records it in g_settingPage.
    explicit CDialogSetting2Bd8(HWND parent);
    ~CDialogSetting2Bd8() override;

    // Reads the drive open now (five FeatureState reads) and sets every control from it.
    void RefreshFromDrive();

    bool PreTranslateMessage(MSG* message) override;

protected:
    void DoDataExchange() override;
    BOOL OnInitDialog() override;
    bool OnCommand(WORD id, WORD code, HWND control) override;
    bool OnMessage(UINT message, WPARAM w, LPARAM l, INT_PTR& result) override;
    // Enter and Escape have no meaning of their own here (the click has been applied).
    void OnOK() override {}
    void OnCancel() override {}

private:
    void EnableGroup(int checkBoxId, std::initializer_list<int> ids) const;

    ui::ToolTip m_toolTip;
    ui::Window m_quietGroup, m_quietOn, m_persistentQuiet, m_save, m_realTime, m_exactRipOn, m_ejectAtPowerOn;
    HBRUSH m_brush = nullptr;
    LRESULT m_rememberedQuietCheck = BST_UNCHECKED;
    LRESULT m_rememberedRealTimeCheck = BST_UNCHECKED;
};
