// Small helpers that the viewer form's files share. Internal to the viewer.
#pragma once

#include "ComparisonRules.h"
#include "charset/SystemCharset.h"

#include <QApplication>
#include <QRect>
#include <QString>

#include <algorithm>
#include <climits>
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

// The columns the rows and the line details mark as compared, as the line
// comparison takes them: a start below 1 counts as 1 (else a start of 0
// with no end would mark every character outside the compared columns of
// lines compared whole), a stop below the start runs to the line's end.
struct TShownColumns {
    int Start, Stop, Tab;
};
inline TShownColumns ShownColumns(const TRulesObject& rules) {
    const int start = std::max(1, rules.StartColumn());
    return {start, rules.StopColumn() < start ? INT_MAX : rules.StopColumn(),
            rules.TabStop == 0 ? 1 : std::max(1, int(rules.TabStop))};
}

}  // namespace viewer_internal
