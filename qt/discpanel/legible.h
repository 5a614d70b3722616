// Colours that stay legible on the desktop's theme, light or dark.
#pragma once

#include <QColor>

#include <cstdint>

namespace vrx::qt {

// A Windows COLORREF (0x00BBGGRR), as the pages' decisions give colours.
QColor FromColorRef(std::uint32_t colour);

// The contrast ratio of two colours as WCAG defines it: 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// The colour itself when it stands out enough against the background (a contrast of 4.5, what
// text needs); otherwise the same hue made lighter on a dark background or darker on a light
// one, as little as it takes.
QColor LegibleOn(const QColor& colour, const QColor& background);

}  // namespace vrx::qt
