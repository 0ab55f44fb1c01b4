#include "Fonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

namespace ui {

namespace {

void InstallSubstitutes() {
    static const bool Done = [] {
        // Narrow sans-serif faces first: the forms were laid out for a narrow
        // bitmap font, and a wide fallback clips captions.
        const QStringList Sans = {"Microsoft Sans Serif", "Liberation Sans", "Arial", "Helvetica",
                                  "DejaVu Sans Condensed"};
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), Sans);
        return true;
    }();
    (void)Done;
}

}  // namespace

QFont FormFont(const QString& Family, int PointSize) {
    InstallSubstitutes();
    QFont F(Family);
    F.setPixelSize((PointSize * 96 + 36) / 72);
    return F;
}

void PrepareGlyphs(const QWidget* Widget) {
    static const QString Printable = [] {
        QString S;
        for (char16_t C = 0x20; C < 0x7F; ++C) S += QChar(C);
        return S;
    }();
    const QFont& Font = Widget->font();
    const QFontMetrics Metrics(Font);
    // A pixmap paints as the window's backing store does: at the screen's
    // resolution and pixel ratio, with the same kind of glyph cache.
    const qreal Ratio = Widget->devicePixelRatioF();
    QPixmap Canvas(QSize(Metrics.horizontalAdvance(Printable) + 1, Metrics.height() + 1) * Ratio);
    Canvas.setDevicePixelRatio(Ratio);
    Canvas.fill(Qt::white);
    QPainter P(&Canvas);
    P.setFont(Font);
    P.setPen(Qt::black);
    // Where glyphs may sit at fractions of a pixel, each fraction is a
    // glyph of its own.
    for (int Quarter = 0; Quarter < 4; ++Quarter) P.drawText(QPointF(Quarter / 4.0, Metrics.ascent()), Printable);
}

}  // namespace ui
