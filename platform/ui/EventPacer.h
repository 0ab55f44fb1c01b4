// How often long work on the user-interface thread lets the event queue drain.
#pragma once

#include <cstdint>

#include <time.h>

namespace ui {

// Long work lets the event queue drain so that its progress window paints,
// moves and answers Cancel. Some work reports progress hundreds of thousands
// of times a second; draining at each report would cost far more than the
// work itself, while draining at display rate answers the user just as
// quickly. Between drains, asking whether one is due costs one read of a
// monotonic clock.
class TEventPacer {
public:
    // Drains at least IntervalMs apart; 15 keeps within a frame of 60 Hz.
    explicit TEventPacer(int IntervalMs = 15);

    // A drain is due: none yet, or the interval has passed since the last.
    bool Due() const { return NowNs() >= FNextNs; }
    // Lets the waiting events through and starts the next interval.
    void Drain();

    // The clock Due() reads, in nanoseconds. The coarse clock is read
    // without a system call, in a few nanoseconds; its steps of a few
    // milliseconds are well below the interval.
    static int64_t NowNs() {
        timespec T;
        clock_gettime(CLOCK_MONOTONIC_COARSE, &T);
        return int64_t(T.tv_sec) * 1000000000 + T.tv_nsec;
    }

private:
    int64_t FIntervalNs;
    int64_t FNextNs = 0;
};

}  // namespace ui
