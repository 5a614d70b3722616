// What a page asks of the window that holds it. The pages know only this; discpanel's main
// window implements it and hands itself to each page it holds.
#pragma once

class PageHost {
public:
    // A page starts (true) or ends (false) an action that must run to its end: meanwhile the
    // drive box is disabled and a tab click moves only the tab header, not the page shown.
    virtual void SetBusy(bool busy) = 0;
    // Lists the drives present now anew, selects the first and opens it (letter 0 when there
    // is none). The pages are left as they are.
    virtual void ScanDrives() = 0;
    // True while the Status tab is the one shown (the Status page polls the drive only then).
    virtual bool StatusTabShown() const = 0;

protected:
    ~PageHost() = default;
};
