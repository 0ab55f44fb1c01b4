#include "TreeSync.h"

#include "MainWindow.h"
#include "ResultTrees.h"
#include "ViewerForm.h"
#include "widgets/FormPanel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <memory>


QIODevice* MakeTextStream(const std::string& Text) {
    QByteArray Bytes;
    Bytes.reserve(qsizetype(Text.size() + Text.size() / 16 + 2));
    size_t Start = 0;
    const size_t N = Text.size();
    while (Start < N) {
        size_t End = Start;
        while (End < N && Text[End] != '\r' && Text[End] != '\n') ++End;
        Bytes.append(Text.data() + Start, qsizetype(End - Start));
        Bytes.append("\r\n", 2);
        if (End < N && Text[End] == '\r' && End + 1 < N && Text[End + 1] == '\n') ++End;
        Start = End + 1;
    }
    auto* Stream = new QBuffer;
    Stream->setData(Bytes);
    Stream->open(QIODevice::ReadOnly);
    return Stream;
}

namespace {

QTreeWidgetItem* ChildNamed(QTreeWidgetItem* Parent, const std::string& Name) {
    if (!Parent) return nullptr;
    for (int I = 0; I < Parent->childCount(); ++I)
        if (NodeName(Parent->child(I)) == Name) return Parent->child(I);
    return nullptr;
}

// The mirrored selection raises no change of its own: every change a tree
// reports during a hand-off is then the user's.
void Select(QTreeWidgetItem* Node) {
    QTreeWidget* Tree = Node->treeWidget();
    {
        const QSignalBlocker Quiet(Tree);
        // The tree repaints the row it leaves once the new one is current,
        // and finds a row's place by searching outward from the row it last
        // looked at: leaving the old row first spares two searches across
        // the whole tree when the rows are far apart.
        Tree->selectionModel()->clearCurrentIndex();
        Tree->setCurrentItem(Node);
    }
    Tree->scrollToItem(Node);
}

void ShowPair(const TDiffRec& Rec) {
    // Both streams exist before anything is handed over, so a failure here
    // leaves the viewer with its old pair.
    std::unique_ptr<QIODevice> A(MakeTextStream(Rec.Schema1Text));
    std::unique_ptr<QIODevice> B(MakeTextStream(Rec.Schema2Text));
    fmMain->pnlMemo->setEnabled(true);
    fmMain->pnlMemo->SetHostedForm(ViewerForm);
    fmMain->SetMemoHeight(fmMain->FMemoHeight);
    // The trees shrink now, not at the next turn of the event loop, so that
    // the selections made below are scrolled into the space they keep.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ViewerForm->show();
    // The side names and flags belong to whatever was shown before (a dropped
    // file, say); schema texts have none.
    for (int Side : {1, 2}) {
        TViewerSide& S = ViewerForm->FSides[Side];
        S.FileName.clear();
        S.ReadOnly = S.Modified = S.Editable = S.IsFormFile = false;
        S.FileTime = 0;
    }
    TTextComparison& Engine = *ViewerForm->FComparison;
    std::unique_ptr<QIODevice> Old1(Engine.Stream1()), Old2(Engine.Stream2());
    // One stream may have served both sides: it is freed once.
    if (Old2.get() == Old1.get()) Old2.release();
    Engine.LoadStream2(A.release());  // schema 1's text: the right pane
    Engine.LoadStream1(B.release());  // schema 2's text: the left pane
    Old1.reset();
    Old2.reset();
    ViewerForm->RunComparison();
    ViewerForm->FThumbnail->update();
    ViewerForm->SyncThumbnail();
    ViewerForm->UpdateModifiedStatus();
    if (ViewerForm->Header) ViewerForm->Header->update();
}

}  // namespace

void SyncTreesAndShowDiff(QTreeWidgetItem* OtherRoot, QTreeWidgetItem* Node) {
    if (!Node) return;
    QTreeWidgetItem *K = nullptr, *O = nullptr, *S = nullptr;
    switch (NodeLevel(Node)) {
        case 0:
            if (OtherRoot) Select(OtherRoot);
            return;
        case 1: K = Node; break;
        case 2: K = Node->parent(); O = Node; break;
        case 3: K = Node->parent()->parent(); O = Node->parent(); S = Node; break;
        default: return;
    }
    QTreeWidgetItem* K2 = ChildNamed(OtherRoot, NodeName(K));
    if (!O) {
        if (K2) Select(K2);
        return;
    }
    const int Image = NodeImage(O);
    if ((Image == 3 || Image == 13) && NodeDiff(O) && ViewerForm) {
        ShowPair(*NodeDiff(O));
        Node->treeWidget()->scrollToItem(Node);
    }
    QTreeWidgetItem* O2 = ChildNamed(K2, NodeName(O));
    if (!S) {
        if (O2) Select(O2);
        return;
    }
    if (QTreeWidgetItem* S2 = ChildNamed(O2, NodeName(S))) Select(S2);
}
