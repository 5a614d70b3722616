// The dialog layer's exception barrier: what a handler lets out is stopped and reported.
#include "support.h"

#include <stdexcept>

namespace panel_test {
namespace {

constexpr WORD kThrowsError = 901, kThrowsOther = 902;

class Throwing : public ui::Dialog {
public:
    Throwing() : ui::Dialog(IDD_ABOUTBOX) {}

protected:
    // The runtime_error carries a text that what() can give; the int has none, which exercises the
    // barrier's other path.
    bool OnCommand(WORD id, WORD, HWND) override {
        if (id == kThrowsError) throw std::runtime_error("the handler failed");
        if (id == kThrowsOther) throw 42;
        return false;
    }
};

// Holds the text as a std::string, because the pointer handed to the report may not outlive the
// exception.
struct Reported {
    UINT message;
    std::string what;
};
std::vector<Reported> g_reported;

TEST(ExceptionBarrier, ReportsWhatAHandlerLetsOutAndTheDialogLivesOn) {
    g_reported.clear();
    // Replaces the report of FailOnEscapedException, under which these intended throws would fail
    // the test.
    const ui::ExceptionReport before =
        ui::SetExceptionReport([](UINT message, const char* what) { g_reported.push_back({message, what}); });
    Throwing dialog;
    ASSERT_TRUE(dialog.Create(nullptr));
    // SendMessageW runs the handler before it returns, so the reports arrive in sending order.
    SendMessageW(dialog.Handle(), WM_COMMAND, MAKEWPARAM(kThrowsError, BN_CLICKED), 0);
    SendMessageW(dialog.Handle(), WM_COMMAND, MAKEWPARAM(kThrowsOther, BN_CLICKED), 0);
    SendMessageW(dialog.Handle(), WM_COMMAND, MAKEWPARAM(IDC_DRIVE_BOX, BN_CLICKED), 0);  // throws nothing
    // Restored before the size check, since a failed ASSERT leaves the test at once.
    ui::SetExceptionReport(before);

    // ASSERT, because the lines below index both entries.
    ASSERT_EQ(g_reported.size(), 2u);
    EXPECT_EQ(g_reported[0].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(g_reported[0].what, "the handler failed");
    EXPECT_EQ(g_reported[1].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(g_reported[1].what, "an exception of unknown type");
    EXPECT_TRUE(IsWindow(dialog.Handle())) << "the dialog is still there";
    EXPECT_EQ(ui::Dialog::FromHandle(dialog.Handle()), &dialog) << "and still bound to its object";
}

}  // namespace
}  // namespace panel_test
