/*
 * Turns stored colour values into concrete RGB: a plain COLORREF passes through unchanged, while
 * one with the top bit set is looked up by its low-byte index in the application's active palette.
 * ToQColor then unpacks red, green and blue from the low three bytes.
 */
#include "Colors.h"

#include <QGuiApplication>
#include <QPalette>

TColor ColorToRGB(TColor color) {
    if ((color & clSystemColor) == 0) return color;
    const QPalette pal = QGuiApplication::palette();
    QPalette::ColorRole role;
    switch (color & 0xFF) {
        case 5: role = QPalette::Base; break;
        case 6: role = QPalette::Shadow; break;
        case 8: role = QPalette::Text; break;
        case 13: role = QPalette::Highlight; break;
        case 14: role = QPalette::HighlightedText; break;
        case 15: role = QPalette::Button; break;
        case 16: role = QPalette::Dark; break;
        case 18: role = QPalette::ButtonText; break;
        case 20: role = QPalette::Light; break;
        // Any other index, including ones with no constant in Colors.h, takes the window
        // background colour.
        default: role = QPalette::Window; break;
    }
    QColor c = pal.color(QPalette::Active, role);
    return RGBColor(c.red(), c.green(), c.blue());
}

QColor ToQColor(TColor color) {
    TColor c = ColorToRGB(color);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
