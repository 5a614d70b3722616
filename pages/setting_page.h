// The Setting page: every click applies the whole page to the drive and reads it back.
#pragma once

#include "pages/page_dialog.h"

class CDialogSetting2Bd8 : public PageDialog {
public:
    explicit CDialogSetting2Bd8(PageHost& host);

    // Reads the drive open now (five FeatureState reads) and sets every control from it.
    void RefreshFromDrive();

protected:
    void DoDataExchange() override;
    BOOL OnInitDialog() override;
    bool OnCommand(WORD id, WORD code, HWND control) override;
    bool OnMessage(UINT message, WPARAM w, LPARAM l, INT_PTR& result) override;

private:
    void EnableGroup(int checkBoxId, std::initializer_list<int> ids) const;

    ui::Window m_quietGroup, m_quietOn, m_persistentQuiet, m_save, m_realTime, m_exactRipOn, m_ejectAtPowerOn;
    LRESULT m_rememberedQuietCheck = BST_UNCHECKED;
    LRESULT m_rememberedRealTimeCheck = BST_UNCHECKED;
};
