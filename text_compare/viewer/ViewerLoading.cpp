// Loading the two sides (files, compiled forms, dropped files) and running
// the comparison with its progress window.
#include "ViewerForm.h"

#include "SideFile.h"
#include "SyncProgressWindow.h"
#include "ViewerInternals.h"
#include "streams/ComponentStream.h"
#include "ui/BusyState.h"
#include "ui/UiServices.h"
#include "widgets/ShowPainted.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

using namespace viewer_internal;

// ---- loading and running ---------------------------------------------------

namespace {

// A failure while loading a file, named as the error box shows it.
using ELoadError = ESideFileError;

}  // namespace

void TViewerForm::LoadSide(int side) {
    TViewerSide& s = FSides[side];
    s.ReadOnly = false;
    s.Editable = true;
    delete s.Stream;
    s.Stream = nullptr;
    if (s.FileName.isEmpty()) return;

    const QFileInfo info(s.FileName);
    // A file that cannot be found counts as read-only.
    s.ReadOnly = !info.exists() || !(info.permissions() & QFileDevice::WriteOwner);
    if (s.ReadOnly) s.Editable = false;

    try {
        // Only as much of the text as the engine can show is read.
        s.Stream = ReadSideFile(s.FileName, s.FileTime, s.IsFormFile, {FComparison->Rules.get(), FComparison->MaxLines})
                       .release();
    } catch (const ELoadError& e) {
        // The message box here shows its text as it is: an ampersand in the
        // name is no mnemonic and is not doubled.
        SetBusyCursor(false);
        ui::ShowMessage(this, QStringLiteral("Error loading %1\r\r%2").arg(s.FileName, e.Text()),
                        ui::TMsgIcon::Error, ui::mbOK);
        delete s.Stream;
        s.Stream = nullptr;
        SetBusyCursor(true);
    } catch (const std::bad_alloc&) {
        SetBusyCursor(false);
        ui::ShowMessage(this, QStringLiteral("Error loading %1\r\rEOutOfMemory").arg(s.FileName),
                        ui::TMsgIcon::Error, ui::mbOK);
        delete s.Stream;
        s.Stream = nullptr;
        SetBusyCursor(true);
    }
}

void TViewerForm::LoadAndCompare() {
    // Reading a file can take a while or end in an error box: meanwhile
    // nothing may still describe the texts being replaced.
    ForgetShownResult();
    LoadSide(1);
    LoadSide(2);
    FreeAttachedStreams();
    FComparison->LoadStream1(FSides[1].Stream);
    FComparison->LoadStream2(FSides[2].Stream);
    FSides[1].Stream = FSides[2].Stream = nullptr;
    RunComparison();
    FThumbnail->update();
    SyncThumbnail();
    UpdateModifiedStatus();
}

void TViewerForm::ReloadFiles() {
    // The running alignment reads the attached texts: they stay.
    if (ui::IsBusy()) return;
    BusyCursor busy;
    FListBox->Clear();
    FreeAttachedStreams();
    FComparison->Clear();
    LoadAndCompare();
}

void TViewerForm::WMDropFiles(const QStringList& names, const QPoint& globalPos) {
    const int n = std::min<int>(2, int(names.size()));
    if (n == 0) return;
    activateWindow();
    raise();
    const int half = FListBox->viewport()->width() / 2;
    const QPoint inHeader = Header->mapFromGlobal(globalPos);
    const QPoint inList = FListBox->viewport()->mapFromGlobal(globalPos);
    if (Header->rect().contains(inHeader)) {
        const int x = Header->mapTo(this, inHeader).x();
        const int listLeft = FListBox->viewport()->mapTo(this, QPoint(0, 0)).x();
        CurrentSide = x < listLeft + half ? 1 : 2;
    } else if (FListBox->viewport()->rect().contains(inList)) {
        CurrentSide = inList.x() < half + FDividerOffset ? 1 : 2;
    }
    int s = CurrentSide;
    bool taken = false;
    for (int i = 0; i < n; ++i) {
        if (FSides[s].Modified &&
            ui::ShowMessage(this, QStringLiteral("Lose modifications?"), ui::TMsgIcon::Question, ui::mbYes | ui::mbNo) !=
                ui::TMsgResult::Yes)
            break;
        FSides[s].FileName = names[i];
        taken = true;
        s = 3 - s;
    }
    if (taken) ReloadFiles();
}

bool TViewerForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == ThumbnailPanel && e->type() == QEvent::Resize && FThumbnail->height() != ThumbnailPanel->height()) {
        FThumbnail->resize(FThumbnail->width(), ThumbnailPanel->height());
        SyncThumbnail();
    }
    return QWidget::eventFilter(watched, e);
}

void TViewerForm::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TViewerForm::dropEvent(QDropEvent* e) {
    e->acceptProposedAction();
    // A drop while an alignment or a display build runs is not taken: the
    // texts being read must stay.
    if (ui::IsBusy()) return;
    QStringList names;
    for (const QUrl& url : e->mimeData()->urls()) {
        if (names.size() == 2) break;
        names << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    }
    const QPoint global = mapToGlobal(e->position().toPoint());
    ui::Guarded(this, [&] { WMDropFiles(names, global); });
}

void TViewerForm::RunComparison() {
    ui::TBusyGuard busy;
    ForgetShownResult();
    // A close asked for while other work ran is no reason to align.
    CancelRequested = ui::TBusyState::Instance().CancelPending();
    int result = 0;
    // Rows painted while the alignment lets the event queue drain must not
    // make the engine's readers load other chunks under its feet.
    FEngineBusy = true;
    // An alignment that fails leaves part of a result.
    FResultComplete = false;
    try {
        result = FComparison->Execute();
    } catch (...) {
        FEngineBusy = false;
        SyncProgress->hide();
        throw;
    }
    FEngineBusy = false;
    SyncProgress->hide();
    FResultComplete = result != -1;
    if (result == -1) FSides[1].Editable = FSides[2].Editable = false;
    FMaxLineLength = FComparison->MaxLineLength;
    SetLineViewRange();
    BuildDisplay(0);
}

void TViewerForm::ForgetShownResult() {
    // Everything shown of a result describes the texts it was made from:
    // once others start loading, whoever brings them (the main window, a
    // drop, a reload), none of it may stay on the screen while they load or
    // align, nor under an error box that names one of them. Link marks are
    // result indices: a mark left behind would make the next link pair a
    // line that no longer exists. The pane headers name the files now being
    // loaded.
    FLinkAnchor1 = FLinkAnchor2 = -1;
    FComparison->Clear();
    FListBox->Clear();
    FSegments1 = TSegments();
    FSegments2 = TSegments();
    FDetailsFirstCol = -1;
    FCurrentLine = 0;
    FCurrentMark = 0;
    FCurrentKind = 0;
    FColumn = 0;
    LDColumnDisplay->clear();
    FLineView->viewport()->update();
    LineNum1->clear();
    LineNum2->clear();
    Info1->clear();
    Info2->clear();
    Summary->clear();
    // The strip draws no result until the new rows are built.
    FResultShown = false;
    FThumbnail->update();
    Header->update();
}

void TViewerForm::ComparisonProgress(TTextComparison*, int count1, int count2, int lastLine1, int lastLine2,
                                     int searchLine1, int searchLine2, int matchNeed, bool& abort) {
    // Small comparisons run without a window and cannot be cancelled.
    if (count1 + count2 < 500) return;
    // The engine reports up to millions of times a second. Between drains of
    // the event queue a report costs a clock read; the window gets the
    // figures of the report that drains, so it paints them current.
    const bool shown = SyncProgress->isVisible();
    if (shown && !FEventPacer.Due()) return;
    // Cancelled before the window came up (by a close): none is needed.
    if (CancelRequested) {
        abort = true;
        return;
    }
    SyncProgress->SetTotal1(count1);
    SyncProgress->SetTotal2(count2);
    SyncProgress->SetPosition1(lastLine1);
    SyncProgress->SetPosition2(lastLine2);
    SyncProgress->SetSearchFront1(searchLine1);
    SyncProgress->SetSearchFront2(searchLine2);
    SyncProgress->Need = matchNeed;
    SyncProgress->UpdateBars();
    if (!shown) {
        ui::ShowPainted(SyncProgress);
        SetBusyCursor(false);
    }
    FEventPacer.Drain();
    if (CancelRequested) abort = true;
}
