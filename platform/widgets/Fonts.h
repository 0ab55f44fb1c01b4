// Fonts named the way the program's forms name them, with substitutes for
// machines that lack those families.
#pragma once

#include <QFont>

namespace ui {

// Family at a point size, sized for 96 logical dpi (pixel height =
// size * 96 / 72, rounded), so that geometry stays stable across screens.
// Substitutes of similar width are registered for families the machine may
// not have ("MS Sans Serif" and friends).
QFont FormFont(const QString& Family, int PointSize);

}  // namespace ui
