#include "ui/EventPacer.h"

#include <QCoreApplication>

#include <time.h>

namespace ui {

TEventPacer::TEventPacer(int IntervalMs) : FIntervalNs(int64_t(IntervalMs) * 1000000) {}

int64_t TEventPacer::NowNs() {
    // The coarse clock is read without a system call and in a few
    // nanoseconds; its steps of a few milliseconds are well below the
    // interval.
    timespec T;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &T);
    return int64_t(T.tv_sec) * 1000000000 + T.tv_nsec;
}

void TEventPacer::Drain() {
    QCoreApplication::processEvents();
    // The interval counts from the end of the drain: a drain that takes long
    // (a repaint of a large window) leaves the work its own share of time.
    FNextNs = NowNs() + FIntervalNs;
}

}  // namespace ui
