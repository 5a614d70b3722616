// The error indicator: a grade from 0 to 8 as a bar of eight cells, lit green, yellow or
// red with a vertical gloss. Created from the Status page's template by its class name.
#pragma once

#include <windows.h>

#include <cstdint>

class CErrorIndicator {
public:
    // Registers the window class; the dialog that holds the control needs it first.
    CErrorIndicator();

    static bool RegisterWindowClass();
    // Takes over the painting of the template's control.
    void Attach(HWND control);
    HWND Handle() const { return hwnd_; }

    // Draws the frame, the eight cells and the lit ones into a client area of that size.
    void Paint(HDC dc, int width, int height);

    std::uint8_t m_grade = 0;
    TRIVERTEX m_upperVertices[8][2] = {};
    TRIVERTEX m_lowerVertices[8][2] = {};

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l);
    HWND hwnd_ = nullptr;
};
