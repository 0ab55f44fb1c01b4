/*
 * Holds the viewer's shared flags and the helpers its forms use. Window positions and font specs
 * are turned into settings text and read back from it, and each reader takes the fields in the
 * order its writer puts them. DrawPaneHeaders frames the two pane captions, shortens them with
 * MinimizeName to fit, and highlights the pane CurrentSide names. The rest double ampersands, put
 * lines on the clipboard and expand tabs to their stops.
 */
#include "ViewerProcs.h"

#include "charset/SystemCharset.h"
#include "settings/ProfileFile.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

int CurrentSide = 1;
int LastRow = 0;
bool CancelRequested = false;
uint8_t WindowsVersion = 3;

void DetectWindowsVersion() {
    // This platform answers no version request: an unanswered request, like
    // any system not listed, leaves 3.
    WindowsVersion = 3;
}

// Reads "Maximize" or "left top width height", the text WindowPosToString writes. A missing field
// reads as 0, so "10 20" gives a window 0 wide and 0 high.
void RestoreWindowPos(QWidget* form, const QString& pos) {
    if (pos.isEmpty()) return;
    if (pos.compare(QStringLiteral("Maximize"), Qt::CaseInsensitive) == 0) {
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
        return;
    }
    int p = 0;
    const int n = pos.size();
    // Digits build up in unsigned 32 bits, so an overlong number wraps instead of overflowing a
    // signed int. "-10" reads as -10.
    auto nextInt = [&]() -> int {
        while (p < n - 1 && pos[p] == u' ') ++p;
        bool negative = false;
        if (p < n && pos[p] == u'-') {
            negative = true;
            ++p;
        }
        uint32_t v = 0;
        while (p < n && pos[p] >= u'0' && pos[p] <= u'9') {
            v = v * 10u + uint32_t(pos[p].unicode() - '0');
            ++p;
        }
        int r = int32_t(v);
        return negative ? int32_t(0u - uint32_t(r)) : r;
    };
    // The platform keeps window coordinates within 16 bits; a wild value
    // from the settings file must not ask for a gigantic window.
    auto coord = [](int v) { return std::clamp(v, -32768, 32767); };
    auto extent = [](int v) { return std::clamp(v, 0, 32767); };
    int left = coord(nextInt());
    form->move(left, form->y());
    int top = coord(nextInt());
    form->move(form->x(), top);
    int width = extent(nextInt());
    form->resize(width, form->height());
    int height = extent(nextInt());
    form->resize(form->width(), height);
}

QString WindowPosToString(const QWidget* form) {
    if (form->isMaximized()) return QStringLiteral("Maximize");
    return QStringLiteral("%1 %2 %3 %4").arg(form->x()).arg(form->y()).arg(form->width()).arg(form->height());
}

// Writes "Name;Size;Style;$Color;Charset", leaving out the trailing fields that are empty. Style
// and color keep their places when a later field follows: charset 1 alone gives "Courier;10;;;1".
QString FontToString(const TFontSpec& font) {
    const TColor rgb = ColorToRGB(font.Color);
    const bool hasStyle = font.Bold || font.Italic;
    QString s = font.Name + u';' + QString::number(font.Size);
    if (hasStyle || rgb != 0 || font.Charset != 0) {
        s += u';';
        if (font.Bold) s += u'B';
        if (font.Italic) s += u'I';
    }
    if (rgb != 0 || font.Charset != 0) {
        s += u';';
        // The color is written in uppercase hex of at least four digits.
        if (rgb != 0) s += u'$' + QString::number(uint32_t(rgb), 16).toUpper().rightJustified(4, u'0');
    }
    if (font.Charset != 0) s += u';' + QString::number(font.Charset);
    return s;
}

// Reads the fields FontToString writes, in that order. An empty size reads as 8 and an empty color
// or charset as 0. A field ParseProfileInteger rejects ends the reading, and the fields after it
// keep their old values.
void StringToFont(const QString& s, TFontSpec& font) {
    QString rest = s;
    auto nextField = [&rest]() {
        int i = rest.indexOf(u';');
        QString f = i < 0 ? rest : rest.left(i);
        rest = i < 0 ? QString() : rest.mid(i + 1);
        return f;
    };
    auto number = [](const QString& field, int emptyValue, int& out) {
        if (field.isEmpty()) {
            out = emptyValue;
            return true;
        }
        return ParseProfileInteger(field, out);
    };

    QString name = nextField();
    // Whole, as the font dialog gives it and FontToString writes it.
    if (!name.isEmpty()) font.Name = name;
    int size = 0;
    if (!number(nextField(), 8, size)) return;
    // A size from a settings file can be anything; held to what a font can
    // be (750 points are the 1000 pixels ToQFont allows), so that the
    // height conversion stays in range.
    font.Size = std::clamp(size, -750, 750);
    QString style = nextField();
    font.Bold = style.contains(u'B');
    font.Italic = style.contains(u'I');
    int color = 0;
    if (!number(nextField(), 0, color)) return;
    font.Color = color;
    int charset = 0;
    if (!number(nextField(), 0, charset)) return;
    font.Charset = charset;
}

// Works from the end, so an inserted ampersand is never met again: "A&B" becomes "A&&B".
QString DoubleAmpersands(const QString& s) {
    QString r = s;
    for (int i = r.size() - 1; i >= 0; --i)
        if (r[i] == u'&') r.insert(i, u'&');
    return r;
}

// Replaces leading folders with "..." one at a time until the name fits. For "/home/u/src/a.txt"
// it tries "/.../u/src/a.txt", then "/.../src/a.txt", then "/.../a.txt". A name with no slash is
// returned whole even when too wide.
QString MinimizeName(const QString& fileName, const QFontMetrics& metrics, int maxWidth) {
    if (metrics.horizontalAdvance(fileName) <= maxWidth) return fileName;
    const int slash = fileName.lastIndexOf(u'/');
    if (slash < 0) return fileName;
    const QString name = fileName.mid(slash);  // with its leading "/"
    QStringList folders = fileName.left(slash).split(u'/');
    const bool absolute = !folders.isEmpty() && folders.front().isEmpty();
    if (absolute) folders.removeFirst();
    const QString root = absolute ? QStringLiteral("/") : QString();
    while (!folders.isEmpty()) {
        folders.removeFirst();
        QString candidate = root + QStringLiteral("...");
        for (const QString& f : folders) candidate += u'/' + f;
        candidate += name;
        if (metrics.horizontalAdvance(candidate) <= maxWidth) return candidate;
    }
    return QStringLiteral("...") + name;
}

void DrawPaneHeaders(QWidget* box, QPainter& p, int left, int width, const QString& caption1,
                     const QString& caption2, bool showActive) {
    // The left pane ends three pixels before mid, and the right pane runs from mid + 2 to the
    // box's right edge.
    const int mid = width / 2 + left + 2;
    const QRect client = box->rect();
    p.save();
    for (int side = 1; side <= 2; ++side) {
        QRect r(QPoint(side == 1 ? left : mid + 2, client.top() + 2),
                QPoint(side == 1 ? mid - 2 - 1 : client.right(), client.bottom() - 2));
        const int w = r.width();
        // One-pixel sunken frame.
        p.setPen(ToQColor(clBtnShadow));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(ToQColor(clBtnHighlight));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        r.adjust(1, 1, -1, -1);
        // Without showActive the caption is drawn in the pen's current color, the highlight of the
        // frame's last lines.
        QColor textColor = p.pen().color();
        if (showActive) {
            if (side == CurrentSide) {
                p.fillRect(r, ToQColor(clHighlight));
                p.setPen(ToQColor(clBtnText));
                p.drawRect(r.adjusted(0, 0, -1, -1));
                textColor = ToQColor(clHighlightText);
            } else {
                p.fillRect(r, ToQColor(clBtnFace));
                textColor = ToQColor(clBtnText);
            }
        }
        const QString caption = MinimizeName(side == 1 ? caption1 : caption2, p.fontMetrics(), w - 6);
        p.setPen(textColor);
        p.setClipRect(r);
        p.drawText(QPoint(r.left() + 6, r.top() + 1 + p.fontMetrics().ascent()), caption);
        p.setClipping(false);
    }
    p.restore();
}

// Every line, the last included, ends in CR LF.
void LinesToClipboard(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) text += line + QStringLiteral("\r\n");
    QApplication::clipboard()->setText(text);
}

// column counts characters, not bytes, so a tab reaches the next stop on screen. With tabStop 4,
// "ab\tc" becomes "ab  c".
QByteArray ExpandTabsToStops(const QByteArray& text, int tabStop) {
    const qsizetype t = std::max(1, tabStop);
    const bool utf8 = charset::IsUtf8();  // the text ends in a NUL: no sequence check reads past it
    QByteArray out;
    out.reserve(text.size() + 16);
    qsizetype column = 0;  // characters so far: a multi-byte one takes one column
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == '\t') {
            // Blanks from the TAB's own column up to the next stop.
            const qsizetype blanks = t - column % t;
            out.append(blanks, ' ');
            column += blanks;
            ++i;
            continue;
        }
        // A sequence takes at least one byte and never more than are left.
        const qsizetype n = std::min<qsizetype>(utf8 ? std::max(1, charset::Utf8SequenceLength(text.data() + i)) : 1,
                                                text.size() - i);
        out.append(text.data() + i, n);
        ++column;
        i += n;
    }
    return out;
}
