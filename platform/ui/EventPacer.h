// How often long work on the user-interface thread lets the event queue drain.
#pragma once

#include <cstdint>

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

    // The clock Due() reads, in nanoseconds.
    static int64_t NowNs();

private:
    int64_t FIntervalNs;
    int64_t FNextNs = 0;
};

}  // namespace ui
