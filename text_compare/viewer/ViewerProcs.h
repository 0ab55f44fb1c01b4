// Procedures and globals that several parts of the text viewer share.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <cstdint>

class QFontMetrics;
class QPainter;
class QWidget;

// 1 left (side 1), 2 right (side 2).
extern int CurrentSide;
// Last clicked display row, -1 while none.
extern int LastRow;
// Set by a progress window's Cancel button, cleared when long work starts.
extern bool CancelRequested;
// 1 NT 3, 2 NT 4, 3 Windows 95/98 and anything else, 4 NT 5.
extern uint8_t WindowsVersion;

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

// A font as the font strings describe it. Heights follow 96 logical dpi.
struct TFontSpec {
    QString Name = QStringLiteral("MS Sans Serif");
    int Size = 8;  // points
    bool Bold = false;
    bool Italic = false;
    TColor Color = 0;
    int Charset = 1;  // the platform's default character set

    // Height in the platform's sense: negative character height in pixels.
    int Height() const;
    QFont ToQFont() const;
};

int MulDiv(int number, int numerator, int denominator);

void DetectWindowsVersion();

void RestoreWindowPos(QWidget* form, const QString& pos);
QString WindowPosToString(const QWidget* form);

QString FontToString(const TFontSpec& font);
// Applies the fields one by one; stops quietly at the first unreadable one.
void StringToFont(const QString& s, TFontSpec& font);

QString DoubleAmpersands(const QString& s);

// Shortens a path by replacing leading folders with "..." until it fits.
QString MinimizeName(const QString& fileName, const QFontMetrics& metrics, int maxWidth);

// Paints the two pane headers onto box with painter p; Left and Width are the
// row list's left edge and client width.
void DrawPaneHeaders(QWidget* box, QPainter& p, int left, int width, const QString& caption1,
                     const QString& caption2, bool showActive);

// Text with every TAB turned into the blanks up to the next multiple of
// tabStop (at least 1) columns, counted in the text as it grows (a character
// of the system character set is one column).
QByteArray ExpandTabsToStops(const QByteArray& text, int tabStop);

// Every line followed by CR LF, as plain text.
void LinesToClipboard(const QStringList& lines);
