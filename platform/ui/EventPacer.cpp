#include "ui/EventPacer.h"

#include <QCoreApplication>

namespace ui {

TEventPacer::TEventPacer(int IntervalMs) : FIntervalNs(int64_t(IntervalMs) * 1000000) {}

void TEventPacer::Drain() {
    QCoreApplication::processEvents();
    // The interval counts from the end of the drain: a drain that takes long
    // (a repaint of a large window) leaves the work its own share of time.
    FNextNs = NowNs() + FIntervalNs;
}

}  // namespace ui
