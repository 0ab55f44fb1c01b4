// Fonts named the way the program's forms name them, with substitutes for
// machines that lack those families.
#pragma once

#include <QFont>

class QWidget;

namespace ui {

// Family at a point size, sized for 96 logical dpi (pixel height =
// size * 96 / 72, rounded), so that geometry stays stable across screens.
// Substitutes of similar width are registered for families the machine may
// not have ("MS Sans Serif" and friends).
QFont FormFont(const QString& Family, int PointSize);

// Has the glyphs of the printable ASCII characters in Widget's font made
// ready, as a paint of Widget would make them: loaded, rendered and laid
// out once per process and font. The first paint of text in a font
// otherwise pays for each of its glyphs several times what later paints
// pay for the whole text.
void PrepareGlyphs(const QWidget* Widget);

}  // namespace ui
