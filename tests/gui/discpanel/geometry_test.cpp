// Every page fits its tab: each visible control of each page lies inside the tab control's
// display area (window rectangles), in the language the test runs in. The dialog units of the
// main window and of the pages come from different fonts, so a prefix without the font mapping
// of cmake/wine-run lets the pages reach past the tab.
#include "support.h"

namespace panel_test {
namespace {

std::string RectText(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

class Geometry : public Panel {
protected:
    void ExpectEveryPageInside(const char* scenario) {
        vrx::sim::LoadScenario(computer, scenario);
        Start();
        RECT area;
        GetWindowRect(Tabs(), &area);
        SendMessageW(Tabs(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
        for (int index = 0; index < 3; ++index) {
            ClickTab(index);
            HWND page = dlg->Pages()[index]->Handle();
            ASSERT_TRUE(IsWindowVisible(page)) << "page " << index;
            int visible = 0;
            for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                if (!IsWindowVisible(c)) continue;
                ++visible;
                RECT r;
                GetWindowRect(c, &r);
                EXPECT_TRUE(r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom)
                    << "page " << index << ", control " << GetDlgCtrlID(c) << " at " << RectText(r)
                    << " reaches outside the display area " << RectText(area) << " by " << area.left - r.left
                    << " px left, " << area.top - r.top << " top, " << r.right - area.right << " right, "
                    << r.bottom - area.bottom << " bottom";
            }
            EXPECT_GT(visible, 0) << "page " << index;
        }
    }
};

TEST_F(Geometry, EveryVisibleControlLiesInsideTheTabsDisplayArea) { ExpectEveryPageInside("one"); }

// Without real-time ExactRip the Status page shows its heading alone, with another text.
TEST_F(Geometry, AlsoOnADriveWithoutRealTime) { ExpectEveryPageInside("no-realtime"); }

}  // namespace
}  // namespace panel_test
