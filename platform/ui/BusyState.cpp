/*
 * Keeps the counted busy state: Enter and Leave move a depth and signal only when it flips between
 * 0 and 1. A cancel request stays pending until the last Leave clears it.
 */
#include "ui/BusyState.h"

namespace ui {

TBusyState& TBusyState::Instance() {
    static TBusyState* State = new TBusyState;  // lives as long as the program
    return *State;
}

void TBusyState::Enter() {
    if (FDepth++ == 0)
        emit BusyChanged(true);
}

void TBusyState::Leave() {
    // A Leave without a matching Enter is ignored, so the depth never goes below 0.
    if (FDepth == 0)
        return;
    if (--FDepth == 0) {
        FCancelPending = false;
        emit BusyChanged(false);
    }
}

void TBusyState::RequestCancel() {
    if (FDepth == 0)
        return;
    FCancelPending = true;
    emit CancelAsked();
}

}  // namespace ui
