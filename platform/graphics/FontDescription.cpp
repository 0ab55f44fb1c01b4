#include "FontDescription.h"

#include <algorithm>
#include <cstdlib>

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    long long p = (long long)number * numerator;
    long long d = denominator;
    if (d < 0) {
        p = -p;
        d = -d;
    }
    // Rounded half away from zero.
    return int(p >= 0 ? (p + d / 2) / d : -((-p + d / 2) / d));
}

int TFontSpec::Height() const { return -MulDiv(Size, 96, 72); }

QFont TFontSpec::ToQFont() const {
    QFont f(Name);
    // Odd sizes from a settings file must not give a font the painter
    // cannot use.
    f.setPixelSize(std::clamp(std::abs(Height()), 1, 1000));
    f.setBold(Bold);
    f.setItalic(Italic);
    return f;
}
