// The main window's viewer panel: the height at which the docked viewer
// opens, collapses and fits beside the trees as the window changes.
#include "MainWindow.h"

#include "widgets/FormPanel.h"

#include <QLayout>

#include <algorithm>
#include <cstdint>

void TfmMain::SetMemoHeight(int Height) {
    pnlMemo->SetCollapsed(false);
    ResizeMemo(Height);
}

void TfmMain::CollapseMemo(int Height) {
    // A collapsed panel is a strip that shows nothing of the viewer.
    pnlMemo->SetCollapsed(true);
    FMemoResizeAttached = false;
    ResizeMemo(Height);
    FMemoResizeAttached = true;
}

void TfmMain::ResizeMemo(int Height) {
    // An open viewer keeps all its parts in view, and the trees above it
    // keep theirs: a height the window has no room for is not shown, and not
    // remembered for the next object either.
    const int Floor = MemoFloor();
    const int Fitted = FShown && isVisible() ? std::clamp(Height, Floor, std::max(MemoRoom(), Floor))
                                             : std::max(Height, Floor);
    if (Fitted != FMemoPanelHeight) {
        FMemoPanelHeight = Fitted;
        pnlMemo->setFixedHeight(Fitted);
        if (FMemoResizeAttached && Fitted == std::max(Height, MemoMinHeight))
            pnlMemoResize();
    }
    FitMemo();
}

int TfmMain::MemoFloor() const {
    const QWidget* Form = pnlMemo->HostedForm();
    if (pnlMemo->Collapsed() || !Form)
        return MemoMinHeight;
    return std::max(MemoMinHeight, Form->minimumSizeHint().height() + 2 * pnlMemo->frameWidth());
}

int TfmMain::MemoRoom() const {
    return pnlMiddle->height() - (pnlTop->isHidden() ? 0 : OptionPanelHeight) - SplitterHeight -
           pnlTrees->minimumSizeHint().height();
}

void TfmMain::FitMemo() {
    if (!FShown || !isVisible() || FFitting)
        return;
    FFitting = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } Done{FFitting};
    // The window is never made so small that the trees and the open viewer
    // cannot both keep their minimum: the layout's own minimum, with the
    // panel at its least height rather than at the height it has now.
    const int Needed = layout()->totalMinimumSize().height() - pnlMemo->minimumHeight() + MemoFloor();
    setMinimumHeight(std::max(MinHeight, Needed));
    // A smaller window or the option panel shrinks an open viewer, as far
    // as its own minimum; the height the user chose stays remembered.
    if (!pnlMemo->Collapsed() && FMemoPanelHeight > std::max(MemoRoom(), MemoFloor())) {
        FMemoPanelHeight = std::max(MemoRoom(), MemoFloor());
        pnlMemo->setFixedHeight(FMemoPanelHeight);
    }
}

void TfmMain::pnlMemoResize() {
    if (FMemoPanelHeight > 100)
        FMemoHeight = int16_t(std::min<int>(FMemoPanelHeight, INT16_MAX));
}
