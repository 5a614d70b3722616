// What the three pages share: a hidden child dialog inside the main window's tab control
// (created by Create(parent) once the host has a window), the host it reports to, tooltips
// fed from the message loop, the button-face background, and Enter and Escape that do not
// end the page.
#pragma once

#include <initializer_list>

#include "pages/page_flows.h"
#include "pages/page_host.h"
#include "ui/ui.h"

// The person at the screen as a page asks them: questions owned by the main window, notices by
// the page, each a message box with the program's name as caption.
class DialogUser : public pages::PageUser {
public:
    explicit DialogUser(const ui::Dialog& page) : page_(page.Handle()) {}
    bool Confirm(unsigned stringId) override { return ui::Confirm(GetAncestor(page_, GA_ROOT), stringId); }
    void Notice(unsigned stringId) override { ui::Notice(page_, stringId); }

private:
    HWND page_;
};

class PageDialog : public ui::Dialog {
public:
    bool PreTranslateMessage(MSG* message) override {
        m_toolTip.Relay(message);
        return ui::Dialog::PreTranslateMessage(message);
    }

protected:
    PageDialog(UINT templateId, PageHost& host) : ui::Dialog(templateId), m_host(host) {}

    struct TextOf {
        int control;
        UINT stringId;
    };
    // One tool per control, in the order given, with the tips' maximum width in pixels.
    void AddToolTips(std::initializer_list<TextOf> tips, int maxWidth) {
        m_toolTip.Create(hwnd_);
        for (const TextOf& tip : tips) m_toolTip.Add(tip.control, tip.stringId);
        m_toolTip.SetMaxWidth(maxWidth);
    }
    void SetTexts(std::initializer_list<TextOf> texts) const {
        for (const TextOf& text : texts) SetTextFromTable(text.control, text.stringId);
    }
    void CreateBrush() { m_brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE)); }

    // A modeless page must not end on Enter or Escape (the dialog manager's IDOK and IDCANCEL).
    void OnOK() override {}
    void OnCancel() override {}

    PageHost& m_host;
    ui::ToolTip m_toolTip;
    HBRUSH m_brush = nullptr;
};
