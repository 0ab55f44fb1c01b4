// Small helpers that the viewer form's files share. Internal to the viewer.
#pragma once

#include "charset/SystemCharset.h"

#include <QApplication>
#include <QRect>
#include <QString>

#include <string>

namespace viewer_internal {

// The screen cursor: the hourglass while long work runs, else the default.
inline void SetBusyCursor(bool busy) {
    if (busy) {
        if (QApplication::overrideCursor())
            QApplication::changeOverrideCursor(Qt::WaitCursor);
        else
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }
}

struct BusyCursor {
    BusyCursor() { SetBusyCursor(true); }
    ~BusyCursor() { SetBusyCursor(false); }
};

// A rectangle from its left, top, right and bottom edges.
inline QRect LTRB(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

// A display segment's bytes as shown, in the system's character set.
inline QString SegmentText(const std::string& s) { return charset::Decode(s); }

}  // namespace viewer_internal
