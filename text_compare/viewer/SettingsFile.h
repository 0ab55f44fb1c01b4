// The viewer's settings file, by its bare name. TProfileFile places it, so
// every reader and writer of the viewer's settings finds the same file.
#pragma once

#include <QString>

inline const QString ViewerSettingsFile = QStringLiteral("QUENBY.INI");
