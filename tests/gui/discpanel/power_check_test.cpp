// The Utility page's bus-power check from the click to the verdict, and the indicator's
// pixels.
#include "support.h"

#include "pages/page_logic.h"
#include "tests/native/sim_fixture.h"

namespace panel_test {
namespace {

using std::chrono::milliseconds;

// Follows the bus-power check from the click through a countdown to a verdict, and compares the
// error indicator's painted pixels with computed colours. RunPowerCheck clicks and answers the
// prompts; if the start goes through, the page is busy and each Ticks call moves the countdown on.
// The 26th tick reads the result, shows a verdict or none, and releases the buttons, the drive box
// and media notification. ExpectBusy and ExpectIdle check those as one set, because a path that
// releases only some would leave the window half usable. The indicator tests need no window.
class PowerCheck : public Panel {
protected:
    std::wstring Result() const { return ItemText(Utility()->Handle(), IDC_RESULT_TEXT); }
    HWND DriveBox() const { return GetDlgItem(Main(), IDC_DRIVE_BOX); }
    void Ticks(int n) { Panel::Ticks(Utility(), n); }
    void ExpectIdle() {
        for (int id : {IDC_RUN, IDC_FORCE_EJECT, IDC_EJECT, IDC_DEFAULTS})
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Utility()->Handle(), id))) << id;
        EXPECT_TRUE(IsWindowEnabled(DriveBox()));
        EXPECT_FALSE(dlg->Busy());
        EXPECT_FALSE(computer.MediaNotificationOff('E')) << "notification on again";
    }
    // The check on a drive that never answers one of its commands, on a system that hands the
    // request back as carried out with nothing moved (as Wine does on a USB drive): it counts
    // down only when the start went through, and ends with no verdict, never the "slightly not
    // enough" of a value the drive did not send; no re-scan, everything released.
    void ExpectNoVerdictWhenHeld(std::uint8_t opcode, bool countsDown) {
        vrx::sim::VrxConfig config;
        // The held command is matched by opcode, buffer and part, so the other commands of the
        // check still go through.
        config.hold = vrx::sim::VrxConfig::Hold{opcode, vrx::kMaintenanceBuffer, 1};
        vrx::sim::VrxDrive& drive = computer.AttachVrx('E', config);
        // Has the held command reported as carried out, so the page must notice by itself that no
        // data arrived.
        computer.HideTimeouts('E');
        Start();
        RunPowerCheck(&drive);
        EXPECT_EQ(Utility()->Counting(), countsDown);
        // When the start was held there is no countdown, and the state must already be final
        // without a tick.
        if (countsDown) Ticks(26);
        EXPECT_EQ(Result(), L"");
        EXPECT_EQ(Utility()->ResultColour(), 0u);
        EXPECT_FALSE(Utility()->Counting());
        EXPECT_EQ(SendMessageW(DriveBox(), CB_GETCOUNT, 0, 0), 1) << "no re-scan: the drive answers";
        ExpectIdle();
    }
    void ExpectBusy() {
        for (int id : {IDC_RUN, IDC_FORCE_EJECT, IDC_EJECT, IDC_DEFAULTS})
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Utility()->Handle(), id))) << id;
        EXPECT_FALSE(IsWindowEnabled(DriveBox()));
        EXPECT_TRUE(dlg->Busy());
    }
};

// Built from the same text resource as the page uses, so the comparison holds in either interface
// language.
std::wstring Countdown(int seconds) {
    wchar_t text[128];
    swprintf(text, 128, ui::LoadText(IDS_COUNTDOWN).c_str(), seconds);
    return text;
}

TEST_F(PowerCheck, FromClickToVerdict) {
    // The two values are neighbours on either side of the limit: 4401 is enough, 4400 is not
    // quite.
    struct Case {
        const char* name;
        std::uint32_t value;
        UINT verdict;
        COLORREF colour;
    } cases[] = {{"enough", 4401, IDS_POWER_ENOUGH, RGB(0, 128, 0)},
                 {"slightly not enough", 4400, IDS_POWER_SLIGHTLY_NOT_ENOUGH, RGB(255, 130, 0)}};
    // One drive and one window serve both rows, so the second run also shows that a finished check
    // can be started again and that its old verdict disappears.
    vrx::sim::VrxDrive& drive = computer.AttachVrx('E');
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drive.Config().powerTestValue = c.value;
        ClickTab(2);  // what showing the page reads is not part of the check
        computer.ClearTrace();
        const auto boxes = RunPowerCheck(&drive);
        // Exactly one box: a second would mean that no disc was found.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, ui::LoadText(IDS_INSERT_DISC));
        EXPECT_TRUE(boxes[0].hadOk && !boxes[0].hadCancel);
        ExpectBusy();
        EXPECT_TRUE(computer.MediaNotificationOff('E'));
        EXPECT_EQ(Utility()->ResultColour(), 0u) << "the countdown is black";
        EXPECT_EQ(Result(), L"") << "the previous result is cleared at once";

        // The first tick shows 24 and the 25th shows 0, so the countdown ends one tick before the
        // result is read.
        for (int left = 24; left >= 0; --left) {
            Ticks(1);
            EXPECT_EQ(Result(), Countdown(left));
        }
        // At 0 the drive has not been asked yet, so the controls must still be locked.
        ExpectBusy();
        Ticks(1);  // the 26th tick
        EXPECT_EQ(Result(), ui::LoadText(c.verdict));
        EXPECT_EQ(Utility()->ResultColour(), c.colour);
        ExpectIdle();

        // What went to the drive, in order: the disc in it at the start was ejected first.
        std::vector<std::string> sent;
        // Commands that failed are skipped, so the number of tries while the drive becomes ready
        // does not affect the list. Five bytes are enough to tell the steps apart, 1B ending in 02
        // for the eject and in 00 for the stop.
        for (const auto& e : computer.Trace()) {
            if (e.kind == vrx::sim::TraceEntry::Kind::MediaNotification)
                sent.push_back(e.mediaNotificationOff ? "notification off" : "notification on");
            else if (e.kind == vrx::sim::TraceEntry::Kind::Command && e.status == 0)
                sent.push_back(vrx::testing::HexBytes(e.cdb.data(), 5));
        }
        EXPECT_EQ(sent, (std::vector<std::string>{"notification off", "51 00 00 00 00", "1B 00 00 00 02",
                                                  "51 00 00 00 00", "1B 00 00 00 00", "3B 02 E6 01 00",
                                                  "12 00 00 00 FE", "3C 02 E6 01 00"}));
        // Ticks may still arrive after the end; they must neither count on nor read the drive
        // again.
        Ticks(3);
        EXPECT_EQ(Result(), ui::LoadText(c.verdict)) << "stray ticks change nothing";
    }
}

// The prompt is answered but the drive stays empty, so a second box follows and the check ends
// before anything is started, with all controls released.
TEST_F(PowerCheck, NoDiscAfterThePrompt) {
    vrx::sim::VrxConfig config;
    config.discLoaded = false;
    computer.AttachVrx('E', config);
    Start();
    computer.ClearTrace();
    const auto boxes = RunPowerCheck(nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, ui::LoadText(IDS_NO_DISC));
    ExpectIdle();
    EXPECT_FALSE(Utility()->Counting());
    for (const auto& e : computer.Commands()) EXPECT_FALSE(e.Is(0x3B)) << "no power test was started";
}

TEST_F(PowerCheck, DriveThatDropsOffIsNotEnoughAndRescans) {
    vrx::sim::VrxConfig config;
    config.dropsOffInPowerTest = true;
    vrx::sim::VrxDrive& drive = computer.AttachVrx('E', config);
    Start();
    RunPowerCheck(&drive);
    // The loss is reported only at the end of the countdown, so the full 26 ticks are needed here
    // too.
    Ticks(26);
    EXPECT_EQ(Result(), ui::LoadText(IDS_POWER_NOT_ENOUGH));
    EXPECT_EQ(Utility()->ResultColour(), static_cast<std::uint32_t>(RGB(255, 0, 0)));
    // The scan empties the box and the target, yet the verdict must stay on the page.
    EXPECT_EQ(SendMessageW(DriveBox(), CB_GETCOUNT, 0, 0), 0) << "re-scanned: the drive is gone";
    EXPECT_EQ(vrx::CurrentDriveTarget().letter, 0) << "no drive left selected";
    ExpectIdle();
}

// Holding 3B stops the start itself, so nothing counts down.
TEST_F(PowerCheck, NoVerdictWhenTheStartIsHeld) { ExpectNoVerdictWhenHeld(0x3B, false); }
// Holding 3C lets the start through, so the countdown runs in full and only the final read comes
// back empty.
TEST_F(PowerCheck, NoVerdictWhenTheResultReadIsHeld) { ExpectNoVerdictWhenHeld(0x3C, true); }

// ---- the indicator, pixel by pixel -----------------------------------------------------

struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    // Points into the bitmap's own memory, so it is valid only as long as the bitmap is.
    std::uint32_t* pixels;
    int width, height;
    Canvas(int w, int h) : width(w), height(h) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A negative height puts the top row first, which lets At use y * width + x directly.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        // At 32 bits a row needs no padding, so the row length in pixels equals the width.
        info.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels), nullptr, 0);
        SelectObject(dc, bitmap);
    }
    ~Canvas() {
        // The DC goes first, because a bitmap still selected into a DC cannot be deleted.
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    COLORREF At(int x, int y) const {
        const std::uint32_t p = pixels[y * width + x];
        // The bitmap keeps red in the high byte and blue in the low one, the opposite of COLORREF,
        // so the channels are taken apart and put together again.
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
};

// Comparing text makes a failure print the three channels and not one large number.
std::string Name(COLORREF c) {
    char b[24];
    snprintf(b, sizeof b, "(%d,%d,%d)", GetRValue(c), GetGValue(c), GetBValue(c));
    return b;
}

TEST(Indicator, PixelsOfGrades) {
    constexpr COLORREF grey = RGB(112, 112, 112), black = RGB(0, 0, 0);
    // The colour belongs to the grade, not to the cell: at grade 3 all three lit cells are yellow
    // at the edge. Grade 0 lights nothing, so its colours are not used.
    struct Case {
        std::uint8_t grade;
        COLORREF edge, middle;
    } cases[] = {{0, 0, 0},
                 {1, RGB(0, 255, 0), RGB(128, 255, 128)},
                 {3, RGB(255, 255, 0), RGB(255, 128, 128)},
                 {8, RGB(255, 0, 0), RGB(255, 128, 128)}};
    for (const Case& c : cases) {
        SCOPED_TRACE("grade " + std::to_string(c.grade));
        Canvas canvas(91, 18);
        CErrorIndicator indicator;
        indicator.m_grade = c.grade;
        indicator.Paint(canvas.dc, 91, 18);
        EXPECT_EQ(Name(canvas.At(0, 0)), Name(black)) << "frame";
        EXPECT_EQ(Name(canvas.At(90, 17)), Name(black)) << "frame";
        // Eight cells of 11 columns reach column 87, the last gap; 88 and 89 are left over before
        // the frame at 90.
        for (int x : {87, 88, 89}) EXPECT_EQ(Name(canvas.At(x, 9)), Name(grey)) << "column " << x << " is plain frame";
        for (int i = 0; i < 8; ++i) {
            // Cell 0 gives left 1 and right 10: it covers columns 1 to 9, and column 10 is the
            // gap.
            const int left = i * 11 + 1, right = (i + 1) * 11 - 1;
            if (i < c.grade) {
                EXPECT_EQ(Name(canvas.At(left, 2)), Name(c.edge)) << "cell " << i << " top edge";
                EXPECT_EQ(Name(canvas.At(right - 1, 8)), Name(c.middle)) << "cell " << i << " row 8";
                // The lower gradient ends at the edge colour one row below the cell.
                const auto mix = [](int e, int m) { return (e * 7 + m) / 8; };
                // Row 15 is seven eighths of the way from the middle to the edge colour. For grade
                // 1 red and blue are (0 * 7 + 128) / 8 = 16 and green stays 255, giving
                // (16,255,16).
                const COLORREF lastRow = RGB(mix(GetRValue(c.edge), GetRValue(c.middle)),
                                             mix(GetGValue(c.edge), GetGValue(c.middle)),
                                             mix(GetBValue(c.edge), GetBValue(c.middle)));
                EXPECT_EQ(Name(canvas.At(left + 4, 15)), Name(lastRow)) << "cell " << i << " bottom row";
            } else {
                EXPECT_EQ(Name(canvas.At(left, 2)), Name(black)) << "cell " << i << " outline";
                EXPECT_EQ(Name(canvas.At(left + 4, 8)), Name(grey)) << "cell " << i << " unlit";
            }
            // Checked for lit and unlit cells alike, so a fill one column too wide is caught.
            EXPECT_EQ(Name(canvas.At(right, 9)), Name(grey)) << "gap after cell " << i;
        }
    }
}

}  // namespace
}  // namespace panel_test
