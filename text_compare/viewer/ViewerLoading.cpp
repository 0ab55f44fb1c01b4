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
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <string_view>

using namespace viewer_internal;

// ---- loading and running ---------------------------------------------------

namespace {

// A failure while loading a file, named as the error box shows it.
using ELoadError = ESideFileError;

// The bytes of a dropped file's name. A URL holds them percent-encoded;
// QUrl::toLocalFile() would decode them as UTF-8 and name a file that is
// not there when they are no UTF-8 (a name written in Latin-1).
QByteArray DroppedPath(const QUrl& url) {
    if (!url.isLocalFile()) return QFile::encodeName(url.toString());
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toUtf8());
    // A host names a share, as toLocalFile() takes it.
    if (!url.host().isEmpty())
        path.prepend(QByteArray("//") + QFile::encodeName(url.host()) + (path.startsWith('/') ? "" : "/"));
    return path;
}

}  // namespace

void TViewerSide::SetFile(const QByteArray& path) {
    Path = path;
    FileName = charset::Decode(std::string_view(path.constData(), size_t(path.size())));
}

QByteArray TViewerSide::OpenName() const {
    if (!Path.isEmpty() && FileName == charset::Decode(std::string_view(Path.constData(), size_t(Path.size()))))
        return Path;
    return QFile::encodeName(FileName);
}

// A side this far into its reading shows the synchronisation window.
constexpr int64_t ReadingShownFrom = int64_t(4) << 20;

bool TViewerForm::ReadingProgress(int side, int64_t read, int64_t size) {
    if (read < ReadingShownFrom) return !CancelRequested;
    const bool shown = SyncProgress->isVisible();
    if (shown && !FEventPacer.Due()) return true;
    // The side's bar counts the chunks of what the viewer may hold of it.
    const int total = int(std::clamp<int64_t>(size, 1, MaxSideBytes) / TStreamCache::ChunkSize + 1);
    const int at = int(std::min<int64_t>(read / TStreamCache::ChunkSize, total));
    if (side == 1) {
        SyncProgress->SetTotal1(total);
        SyncProgress->SetPosition1(at);
        SyncProgress->SetSearchFront1(at);
    } else {
        SyncProgress->SetTotal2(total);
        SyncProgress->SetPosition2(at);
        SyncProgress->SetSearchFront2(at);
    }
    SyncProgress->UpdateBars();
    if (!shown) {
        ui::ShowPainted(SyncProgress);
        SetBusyCursor(false);
    }
    FEventPacer.Drain();
    return !CancelRequested;
}

void TViewerForm::LoadSide(int side) {
    TViewerSide& s = FSides[side];
    s.ReadOnly = false;
    s.Editable = true;
    s.HeldRows = INT_MAX;
    delete s.Stream;
    s.Stream = nullptr;
    if (s.FileName.isEmpty() || FLoadCancelled) return;

    const QByteArray path = s.OpenName();
    struct stat st;
    // A file that cannot be found counts as read-only.
    s.ReadOnly = ::stat(path.constData(), &st) != 0 || !(st.st_mode & S_IWUSR);
    if (s.ReadOnly) s.Editable = false;

    try {
        // Only as much of the text as the engine can show and settle is
        // read, and never more than the bytes a side may hold.
        const int ahead = SearchReach(*FComparison->Rules);
        const int64_t size = ::stat(path.constData(), &st) == 0 ? int64_t(st.st_size) : 0;
        TTextHeld held;
        const TTextLimit limit{FComparison->Rules.get(), FComparison->MaxLines, ahead, MaxSideBytes,
                               [this, side, size](int64_t read) { return ReadingProgress(side, read, size); }};
        s.Stream = ReadSideFile(path, s.FileTime, s.IsFormFile, limit, &held).release();
        if (!s.Stream) FLoadCancelled = true;
        // Runs of no bounded length (a weight below 1) leave no line that a
        // finite read settles for certain: the rows then go as far as the
        // lines held, rather than none.
        if (held.CutShort)
            s.HeldRows = ahead == INT_MAX ? held.Lines : int(std::max<int64_t>(0, int64_t(held.Lines) - ahead));
    } catch (const ELoadError& e) {
        // The message box here shows its text as it is: an ampersand in the
        // name is no mnemonic and is not doubled. The reading it ends shows
        // no progress under it.
        SyncProgress->hide();
        SetBusyCursor(false);
        ui::ShowMessage(this, QStringLiteral("Error loading %1\r\r%2").arg(s.FileName, e.Text()),
                        ui::TMsgIcon::Error, ui::mbOK);
        delete s.Stream;
        s.Stream = nullptr;
        SetBusyCursor(true);
    } catch (const std::bad_alloc&) {
        SyncProgress->hide();
        SetBusyCursor(false);
        ui::ShowMessage(this, QStringLiteral("Error loading %1\r\rEOutOfMemory").arg(s.FileName),
                        ui::TMsgIcon::Error, ui::mbOK);
        delete s.Stream;
        s.Stream = nullptr;
        SetBusyCursor(true);
    }
    if (!s.Stream && !FLoadCancelled) {
        // The side is compared as empty: its header and panel show an empty
        // side, and a later reload (a drop on the other side) leaves it
        // empty rather than read again a file that is not shown.
        s.FileName.clear();
        s.Path.clear();
        s.ReadOnly = s.IsFormFile = false;
        s.Editable = true;
        s.FileTime = 0;
        Header->update();
    }
}

void TViewerForm::LoadAndCompare() {
    // Reading a large file lets the event queue drain: nothing may start
    // meanwhile, and a close cancels it.
    ui::TBusyGuard busy;
    CancelRequested = ui::TBusyState::Instance().CancelPending();
    FLoadCancelled = false;
    // Reading a file can take a while or end in an error box: meanwhile
    // nothing may still describe the texts being replaced.
    ForgetShownResult();
    LoadSide(1);
    LoadSide(2);
    SyncProgress->hide();
    FreeAttachedStreams();
    if (FLoadCancelled) {
        // A cancelled reading leaves no texts to align.
        delete FSides[1].Stream;
        delete FSides[2].Stream;
        FSides[1].Stream = FSides[2].Stream = nullptr;
        FComparison->LoadStream1(nullptr);
        FComparison->LoadStream2(nullptr);
        FResultComplete = false;
        FSides[1].Editable = FSides[2].Editable = false;
        FThumbnail->update();
        UpdateModifiedStatus();
        return;
    }
    FComparison->LoadStream1(FSides[1].Stream);
    FComparison->LoadStream2(FSides[2].Stream);
    FComparison->HeldRows = std::min(FSides[1].HeldRows, FSides[2].HeldRows);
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
    QList<QByteArray> paths;
    for (const QString& name : names) paths << QFile::encodeName(name);
    WMDropFiles(paths, globalPos);
}

void TViewerForm::WMDropFiles(const QList<QByteArray>& paths, const QPoint& globalPos) {
    const int n = std::min<int>(2, int(paths.size()));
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
        FSides[s].SetFile(paths[i]);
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
    QList<QByteArray> paths;
    for (const QUrl& url : e->mimeData()->urls()) {
        if (paths.size() == 2) break;
        paths << DroppedPath(url);
    }
    const QPoint global = mapToGlobal(e->position().toPoint());
    ui::Guarded(this, [&] { WMDropFiles(paths, global); });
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
