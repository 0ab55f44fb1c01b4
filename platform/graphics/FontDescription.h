// A font as the program's font strings describe it.
#pragma once

#include "Colors.h"

#include <QFont>
#include <QString>

// Heights follow 96 logical dpi.
struct TFontSpec {
    QString Name = QStringLiteral("MS Sans Serif");
    int Size = 8;  // points
    bool Bold = false;
    bool Italic = false;
    TColor Color = 0;
    int Charset = 1;  // the default character set

    // Height as font records count it: the character height in pixels, negated.
    int Height() const;
    QFont ToQFont() const;
};

// number * numerator / denominator rounded half away from zero, computed in
// 64 bits; -1 for a zero denominator.
int MulDiv(int number, int numerator, int denominator);
