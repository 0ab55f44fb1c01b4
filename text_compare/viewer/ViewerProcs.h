// Procedures and globals that several parts of the text viewer share.
#pragma once

#include "graphics/Colors.h"
#include "graphics/FontDescription.h"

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
