// Driving the real discpanel dialogs in-process under Wine, on the simulated drive.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command/commands.h"
#include "command/storage.h"
#include "resources/resource.h"
#include "shell/main_dialog.h"
#include "sim/sim.h"

namespace panel_test {

// Runs every message that is waiting.
void Pump();

// True when the run was started for the Japanese interface (DISCPANEL_TEST_LANGUAGE=ja; the
// resource loader then picks 1041). Before any test the run fails unless the interface is
// the language asked for.
bool JapaneseInterface();

// The answer a message box gets from the "user", and what the box showed.
struct MessageBoxSeen {
    std::wstring text, caption;
    LONG style = 0;      // of the box window
    bool hadOk = false, hadCancel = false;
    bool exclamation = false;
};

// Answers every message box that opens while `action` runs, in order, with the given
// buttons (IDOK or IDCANCEL); records what each box showed.
std::vector<MessageBoxSeen> AnsweringMessageBoxes(std::vector<int> answers, const std::function<void()>& action);

// A main window on the simulated computer, created modeless so the test can drive it.
class Panel : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the main window (the scan runs in its initialisation).
    void Start();
    // Clicks a tab as the user does (the tab control notifies the main window).
    void ClickTab(int index);
    // Picks a drive-box item as the user does (CBN_SELCHANGE reaches the main window).
    void ChooseDrive(int index);
    // Clicks a button of a page.
    void Click(ui::Dialog* page, int id);
    // Commands as sent since the last ClearTrace, as "E 3C 01 F4 ..." lines.
    std::vector<std::string> Sent() const;
    int CountSent(std::uint8_t opcode) const;

    // The bus-power check as the user runs it: the Utility tab, then Run. Every message box is
    // answered with OK; while the prompt shows, a disc is put into `insertInto` when given.
    // Returns the boxes that came.
    std::vector<MessageBoxSeen> RunPowerCheck(vrx::sim::VrxDrive* insertInto);
    // Ticks of a page's timer, one simulated second apart.
    void Ticks(ui::Dialog* page, int n);

    CDialogSetting2Bd8* Setting() const { return &dlg->SettingPage(); }
    CStatusDialog* Status() const { return &dlg->StatusPage(); }
    CUtilityDialog* Utility() const { return &dlg->UtilityPage(); }
    // The page of a tab: 0 Setting, 1 Status, 2 Utility.
    ui::Dialog* Page(int tab) const { return dlg->Pages()[tab]; }
    HWND Main() const { return dlg->Handle(); }
    HWND Tabs() const { return GetDlgItem(Main(), IDC_TABS); }
    std::wstring ItemText(HWND window, int id) const;
    bool Visible(ui::Dialog* page) const { return IsWindowVisible(page->Handle()) != FALSE; }

    vrx::sim::Computer computer;
    std::optional<vrx::StorageScope> scope;  // the computer, from SetUp to TearDown
    std::unique_ptr<CDiscpanelDlg> dlg;
};

}  // namespace panel_test
