// The one application-wide busy state that holds off commands while long work
// drains the event queue.
#pragma once

#include <QObject>

namespace ui {

// ---- the application-wide busy state ---------------------------------------

// While any long piece of work runs (a comparison, a tree filter, expand and
// collapse, a selection hand-off, an alignment, a display build, a manual
// link) the application is busy: such work lets the event queue drain, and
// every command that would change trees, sessions, streams or the engine must
// then be ignored (check ui::IsBusy() first). Nested work is counted.
class TBusyState : public QObject {
    Q_OBJECT
public:
    static TBusyState& Instance();
    bool IsBusy() const { return FDepth > 0; }
    void Enter();
    void Leave();

    // Asks the work under way to stop as its Cancel button would: a window
    // that is asked to close does not wait for a long alignment. Work that
    // starts before the busy state ends (the row build after an alignment)
    // finds the request pending and stops at once too. Nothing while idle.
    void RequestCancel();
    bool CancelPending() const { return FCancelPending; }

signals:
    // Emitted when the state flips (first Enter, last Leave). A window whose
    // close was held off while busy closes on BusyChanged(false).
    void BusyChanged(bool Busy);
    // Emitted by RequestCancel, for the work to set its own cancel flag.
    void CancelAsked();

private:
    TBusyState() = default;
    int FDepth = 0;
    bool FCancelPending = false;
};

inline bool IsBusy() { return TBusyState::Instance().IsBusy(); }

// Enters the busy state for its lifetime, however the work ends.
class TBusyGuard {
public:
    TBusyGuard() { TBusyState::Instance().Enter(); }
    ~TBusyGuard() { TBusyState::Instance().Leave(); }
    TBusyGuard(const TBusyGuard&) = delete;
    TBusyGuard& operator=(const TBusyGuard&) = delete;
};

}  // namespace ui
