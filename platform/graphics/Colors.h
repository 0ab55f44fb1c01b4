// Colours as the program's settings and form files store them.
#pragma once

#include <QColor>

#include <cstdint>

// Colours are COLORREF values: red in the low byte, blue in the high byte.
// Values with the top bit set name a system colour by its index in the low
// byte, as the settings and form files of the program store them.
using TColor = int32_t;
constexpr TColor clSystemColor = int32_t(0x80000000u);
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;

constexpr TColor RGBColor(int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); }
// System colours resolved through the application palette.
TColor ColorToRGB(TColor color);
QColor ToQColor(TColor color);
