#include "Fonts.h"

#include <QStringList>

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

}  // namespace ui
