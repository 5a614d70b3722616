#include "qt/discpanel/legible.h"

#include <algorithm>
#include <cmath>

namespace vrx::qt {

namespace {

constexpr double kTextContrast = 4.5;

double Channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double Luminance(const QColor& c) {
    return 0.2126 * Channel(c.redF()) + 0.7152 * Channel(c.greenF()) + 0.0722 * Channel(c.blueF());
}

}  // namespace

QColor FromColorRef(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor LegibleOn(const QColor& colour, const QColor& background) {
    if (ContrastRatio(colour, background) >= kTextContrast) return colour;
    // Towards white on a dark background, towards black on a light one: the far end always
    // reaches the ratio (white and black are at least 4.5 from any background on their side).
    const bool darkBackground = Luminance(background) < 0.18;
    const QColor end = darkBackground ? QColor(Qt::white) : QColor(Qt::black);
    QColor best = end;
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor mixed = QColor::fromRgbF(colour.redF() + (end.redF() - colour.redF()) * t,
                                              colour.greenF() + (end.greenF() - colour.greenF()) * t,
                                              colour.blueF() + (end.blueF() - colour.blueF()) * t);
        if (ContrastRatio(mixed, background) >= kTextContrast) {
            best = mixed;
            break;
        }
    }
    return best;
}

}  // namespace vrx::qt
