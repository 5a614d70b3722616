/*
 * Shows a grade by painting a control that a dialog template creates. The constructor registers
 * the window class, which must exist before the dialog is created; Attach then ties the finished
 * window to the object and routes its messages to Procedure. Every WM_PAINT rebuilds the picture
 * from m_grade, so a new grade becomes visible only when the control is next repainted.
 */
#include "pages/error_indicator.h"

#include "pages/page_logic.h"
#include "ui/ui.h"

namespace {
constexpr wchar_t kClassName[] = L"CErrorIndicator";

// TRIVERTEX channels are 16 bits wide with the intensity in the high byte, so 0xFF00 is full
// strength.
void SetColour(TRIVERTEX& v, pages::Rgb16 c) {
    v.Red = c.red;
    v.Green = c.green;
    v.Blue = c.blue;
    v.Alpha = 0xFF00;
}
}  // namespace

CErrorIndicator::CErrorIndicator() { RegisterWindowClass(); }

bool CErrorIndicator::RegisterWindowClass() {
    WNDCLASSW existing;
    // Registering a name twice in one module fails, so a class that already exists counts as
    // success and further instances can be constructed.
    if (GetClassInfoW(ui::Module(), kClassName, &existing)) return true;
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = ui::Module();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    return RegisterClassW(&wc) != 0;
}

void CErrorIndicator::Attach(HWND control) {
    hwnd_ = control;
    // The object pointer goes in before the procedure that reads it. The window keeps this bare
    // address, so the object must neither move nor die while the window lives.
    SetWindowLongPtrW(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure));
}

LRESULT CALLBACK CErrorIndicator::Procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<CErrorIndicator*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_PAINT && self) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT client;
        GetClientRect(hwnd, &client);
        self->Paint(dc, client.right - client.left, client.bottom - client.top);
        EndPaint(hwnd, &paint);
        return 0;
    }
    // The last message a window gets; from here on Handle() gives null, not a dead handle.
    if (message == WM_NCDESTROY && self) self->hwnd_ = nullptr;
    return DefWindowProcW(hwnd, message, w, l);
}

void CErrorIndicator::Paint(HDC dc, int width, int height) {
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(DC_PEN));
    SetDCPenColor(dc, RGB(0, 0, 0));
    const HBRUSH grey = CreateSolidBrush(RGB(112, 112, 112));
    const HGDIOBJ oldBrush = SelectObject(dc, grey);
    Rectangle(dc, 0, 0, width, height);

    const auto cells = pages::IndicatorCells(width, height);
    for (int i = 0; i < 8; ++i) {
        const pages::IndicatorCell& c = cells[i];
        Rectangle(dc, c.left, c.top, c.right, c.bottom);
        m_upperVertices[i][0].x = c.left;
        m_upperVertices[i][0].y = c.top;
        m_upperVertices[i][1].x = c.right;
        m_upperVertices[i][1].y = c.middle;
        m_lowerVertices[i][0].x = c.left;
        m_lowerVertices[i][0].y = c.middle;
        m_lowerVertices[i][1].x = c.right;
        m_lowerVertices[i][1].y = c.bottom;
    }

    const pages::IndicatorBand band = pages::BandOf(m_grade);
    for (int i = 0; i < 8; ++i) {
        SetColour(m_upperVertices[i][0], band.edge);
        SetColour(m_upperVertices[i][1], band.middle);
        SetColour(m_lowerVertices[i][0], band.middle);
        SetColour(m_lowerVertices[i][1], band.edge);
    }
    SetDCPenColor(dc, band.colour);
    const HBRUSH bandBrush = CreateSolidBrush(band.colour);
    SelectObject(dc, bandBrush);
    // Vertex 0 is the upper left corner and vertex 1 the lower right, counted within the pair
    // passed to each call.
    GRADIENT_RECT rect{0, 1};
    for (int i = 0; i < pages::LitCells(m_grade); ++i) {
        const pages::IndicatorCell& c = cells[i];
        Rectangle(dc, c.left, c.top, c.right, c.bottom);
        GradientFill(dc, m_upperVertices[i], 2, &rect, 1, GRADIENT_FILL_RECT_V);
        GradientFill(dc, m_lowerVertices[i], 2, &rect, 1, GRADIENT_FILL_RECT_V);
    }
    // GDI does not delete a brush that is still selected, so the old objects go back first.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(bandBrush);
    DeleteObject(grey);
}
