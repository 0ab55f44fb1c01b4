// Long work of the viewer with its progress windows: how often it lets the
// event queue drain, what the windows and the pane headers show while it
// runs, and what the summary says of a run that did not finish.
#include "ProgressWindow.h"
#include "SyncProgressWindow.h"
#include "ViewerForm.h"
#include "ViewerProcs.h"
#include "ui/EventPacer.h"
#include "viewer_util.h"
#include "widgets/DesktopServices.h"
#include "widgets/ScriptedUi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>
#include <QBuffer>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using TProgress = TComparisonProgressEvent;

// Counts the turns of the event loop: each drain of the queue delivers the
// event posted by the previous one, and no more.
class TDrainCounter : public QObject {
public:
    TDrainCounter() { Post(); }
    int Drains = 0;

protected:
    void customEvent(QEvent*) override {
        ++Drains;
        Post();
    }

private:
    void Post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
};

// What the platform shows of a window: its backing store, as last flushed.
QImage OnScreen(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The window as it paints now.
QImage Rendered(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Two texts whose alignment reports progress many times.
QByteArray Unrelated(int lines, const char* word) {
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += QByteArray(word) + QByteArray::number((i * 7919) % lines) + (i % 5 ? "\r\n" : " x\r\n");
    return text;
}

void DropFiles(TViewerForm& v, const QStringList& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    const QPoint at = v.FListBox->viewport()->mapTo(&v, QPoint(5, 5));  // over the left half
    // The drop reaches the widget that accepted the drag's entry.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&v, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&v, &drop);
}

// Where a test runs: here (this program runs on X), in a program of its
// own on an X server of its own (done, its outcome reported), or nowhere.
enum class TXRun { Here, Done, NoXvfb };

// Runs the test named Self again in a program of its own on an X server of
// its own, unless this program runs on X already.
TXRun RunOnAnXServerOfItsOwn(const char* Self) {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) return TXRun::Here;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return TXRun::NoXvfb;
    QProcess server;
    // The server picks a free display and writes its number when ready.
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    EXPECT_TRUE(server.waitForStarted());
    QByteArray display;
    while (!display.contains('\n') && server.waitForReadyRead(20000)) display += server.readAllStandardOutput();
    EXPECT_TRUE(display.contains('\n')) << server.readAllStandardError().toStdString();
    if (!display.contains('\n')) return TXRun::Done;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display.trimmed()));
    // The X platform's own libraries keep what they allocate until the
    // program ends.
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(Self)});
    const bool finished = child.waitForFinished(120000);
    const std::string out = child.readAll().toStdString();
    server.terminate();
    server.waitForFinished();
    EXPECT_TRUE(finished) << out;
    EXPECT_EQ(child.exitCode(), 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    return TXRun::Done;
}

class ViewerRunTest : public ViewerFixture {
protected:
    void TearDown() override {
        CancelRequested = false;
        ViewerFixture::TearDown();
    }
};

// Scripted boxes that call At as each box comes up, with the screen as a
// modal box would leave it: its own event loop has painted what was pending.
struct TAtMessage : ui::TScriptedUi {
    std::function<void()> At;
    ui::TMsgResult MessageBox(QWidget* parent, const ui::TMessage& msg) override {
        QCoreApplication::processEvents();
        if (At) At();
        return TScriptedUi::MessageBox(parent, msg);
    }
};

}  // namespace

// A progress report costs a clock read; the window repaints and the queue
// drains at display rate, however often the engine reports. The figures the
// window paints are those of the latest report.
TEST_F(ViewerRunTest, AlignmentDrainsTheQueueAtDisplayRateWithCurrentFigures) {
    TViewerForm v;
    Show(v);
    TProgress progress = v.FComparison->OnProgress;
    int reports = 0, lastPosition1 = -1, stalePaints = 0;
    // Drains counted from the report after the one that brought the window
    // up to the last report.
    std::unique_ptr<TDrainCounter> counter;
    int64_t start = 0, end = 0;
    int drains = 0;
    v.FComparison->OnProgress = [&](TTextComparison* s, int c1, int c2, int l1, int l2, int s1, int s2, int n,
                                    bool& abort) {
        ++reports;
        lastPosition1 = l1;
        progress(s, c1, c2, l1, l2, s1, s2, n, abort);
        if (!counter) {
            counter = std::make_unique<TDrainCounter>();
            start = ui::TEventPacer::NowNs();
        }
        drains = counter->Drains;
        end = ui::TEventPacer::NowNs();
    };
    struct TPaintWatch : QObject {
        std::function<void()> OnPaint;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) OnPaint();
            return false;
        }
    } watch;
    watch.OnPaint = [&] { stalePaints += SyncProgress->Position1 != lastPosition1; };
    SyncProgress->Bar->installEventFilter(&watch);

    // The viewer has the stretches of tries the search passes by make one
    // report each; reporting at every interval gives many more to pace.
    AttachAndRun(v, Unrelated(6000, "left "), Unrelated(6000, "right "));
    const int coalesced = reports;
    reports = 0;
    counter.reset();
    v.FComparison->CoalesceSkippedProgress = false;
    AttachAndRun(v, Unrelated(6000, "left "), Unrelated(6000, "right "));
    const double elapsedMs = double(end - start) / 1e6;
    SyncProgress->Bar->removeEventFilter(&watch);

    EXPECT_LT(coalesced * 10, reports);
    ASSERT_GT(reports, 1000);
    // Drains at least about 15 ms apart: the clock's steps make that 11 at
    // the least.
    EXPECT_LE(drains, 1 + int(elapsedMs / 11)) << reports << " reports in " << elapsedMs << " ms";
    EXPECT_EQ(stalePaints, 0);
    EXPECT_EQ(v.FListBox->Count(), v.FComparison->Count());
}

// Cancel pressed as the window comes up stops the alignment at once; Cancel
// of the row build likewise, however few rows it has built.
TEST_F(ViewerRunTest, CancelAnswersAtTheFirstDrain) {
    TViewerForm v;
    Show(v);
    QTimer::singleShot(0, SyncProgress->CancelBtn, &QPushButton::click);
    AttachAndRun(v, Unrelated(6000, "left "), Unrelated(6000, "right "));
    EXPECT_TRUE(v.FComparison->Aborted);
    EXPECT_LT(v.FComparison->Count(), 1000);

    AttachAndRun(v, NumberedLines(30000, "same "), NumberedLines(30000, "same "));
    QTimer::singleShot(0, ShowProgress->CancelBtn, &QPushButton::click);
    v.BuildDisplay(0);
    EXPECT_FALSE(ShowProgress->isVisible());
    EXPECT_LT(v.FListBox->Count(), 100);
}

// When the synchronisation window appears it is painted, texts and all,
// before the alignment goes on; the pane headers name the files being
// compared from the start, not those compared before.
TEST_F(ViewerRunTest, ProgressWindowAndHeadersArePaintedWhenTheAlignmentStarts) {
    ui::TScriptedUi scripted;
    TViewerForm v;
    Show(v);
    DropFiles(v, {Write("before1.txt", "a\r\n"), Write("before2.txt", "b\r\n")});
    QCoreApplication::processEvents();
    const QString left = Write("left-file-of-the-long-run.txt", Unrelated(3000, "left "));
    const QString right = Write("right-file-of-the-long-run.txt", Unrelated(3000, "right "));

    TProgress progress = v.FComparison->OnProgress;
    QImage windowShown, windowPainted, headerShown, headerPainted;
    v.FComparison->OnProgress = [&](TTextComparison* s, int c1, int c2, int l1, int l2, int s1, int s2, int n,
                                    bool& abort) {
        const bool wasVisible = SyncProgress->isVisible();
        progress(s, c1, c2, l1, l2, s1, s2, n, abort);
        if (wasVisible || !SyncProgress->isVisible()) return;
        windowShown = OnScreen(SyncProgress);
        windowPainted = Rendered(SyncProgress);
        const QRect header(v.Header->mapTo(&v, QPoint(0, 0)), v.Header->size());
        headerShown = OnScreen(&v).copy(header);
        headerPainted = Rendered(v.Header);
    };
    DropFiles(v, {left, right});
    ASSERT_FALSE(windowPainted.isNull()) << "the window never came up";
    ASSERT_EQ(windowShown.size(), windowPainted.size());
    EXPECT_TRUE(windowShown == windowPainted) << "the window appeared before it was painted";
    ASSERT_EQ(headerShown.size(), headerPainted.size());
    EXPECT_TRUE(headerShown == headerPainted) << "the headers still name the files compared before";
    EXPECT_TRUE(scripted.Messages.empty());
}

// An X server without a compositor shows what lies under a window from the
// moment it maps the window until the program's painting reaches it, and
// that painting can only follow the server's word that the window is on
// the screen. At that word, before the synchronisation window has painted
// anything, the screen must already show the window's contents. The test
// runs again in a program of its own on an X server of its own, where Xvfb
// is installed.
TEST_F(ViewerRunTest, ProgressWindowOnAnXServerShowsItsContentsFromItsFirstFrame) {
    switch (RunOnAnXServerOfItsOwn("ViewerRunTest.ProgressWindowOnAnXServerShowsItsContentsFromItsFirstFrame")) {
        case TXRun::NoXvfb: GTEST_SKIP() << "no Xvfb";
        case TXRun::Done: return;
        case TXRun::Here: break;
    }

    ui::TScriptedUi scripted;
    auto waitForExposure = [](QWidget* w) {
        QElapsedTimer waited;
        waited.start();
        while (!(w->windowHandle() && w->windowHandle()->isExposed()) && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(w->windowHandle() && w->windowHandle()->isExposed());
    };
    TViewerForm v;
    Show(v);
    waitForExposure(&v);

    // Clear of the viewer, over the bare screen: with no window manager
    // nothing keeps the window above the viewer that the drop raises.
    SyncProgress->move(v.frameGeometry().right() + 50, v.frameGeometry().bottom() + 50);
    SyncProgress->winId();
    struct TExposeWatch : QObject {
        std::function<void()> OnExpose;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Expose && OnExpose) OnExpose();
            return false;
        }
    } watch;
    QImage shown, painted;
    watch.OnExpose = [&] {
        if (!shown.isNull() || !SyncProgress->windowHandle()->isExposed()) return;
        const QRect g = SyncProgress->geometry();
        shown = SyncProgress->screen()->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage().convertToFormat(
            QImage::Format_RGB32);
        painted = Rendered(SyncProgress);
    };
    SyncProgress->windowHandle()->installEventFilter(&watch);
    DropFiles(v, {Write("long-left.txt", Unrelated(3000, "left ")), Write("long-right.txt", Unrelated(3000, "right "))});
    SyncProgress->windowHandle()->removeEventFilter(&watch);
    ASSERT_FALSE(shown.isNull()) << "the window never came up";
    ASSERT_EQ(shown.size(), painted.size());
    EXPECT_TRUE(shown == painted) << "the window showed what lay under it";
    EXPECT_TRUE(scripted.Messages.empty());
}

// Likewise the first message box of a run, raised by a drop: at the
// server's word that the box is on the screen, before the box has painted
// anything, the screen shows the box's contents, not the rows under it.
// The program's own boxes are the real ones.
TEST_F(ViewerRunTest, MessageBoxOnAnXServerShowsItsContentsFromItsFirstFrame) {
    switch (RunOnAnXServerOfItsOwn("ViewerRunTest.MessageBoxOnAnXServerShowsItsContentsFromItsFirstFrame")) {
        case TXRun::NoXvfb: GTEST_SKIP() << "no Xvfb";
        case TXRun::Done: return;
        case TXRun::Here: break;
    }
    ui::InstallDesktopServices();
    TViewerForm v;
    Show(v);
    QElapsedTimer waited;
    waited.start();
    while (!(v.windowHandle() && v.windowHandle()->isExposed()) && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(v.windowHandle()->isExposed());
    DropFiles(v, {Write("rows-left.txt", NumberedLines(300, "left ")), Write("rows-right.txt", NumberedLines(300, "right "))});
    ASSERT_GT(v.FListBox->Count(), 0);

    // At the box's first exposure: what the screen shows where the box is,
    // and the box as it paints. Then the box is closed.
    struct TExposeWatch : QObject {
        QImage Shown, Painted;
        bool eventFilter(QObject* o, QEvent* e) override {
            QWidget* box = QApplication::activeModalWidget();
            if (e->type() != QEvent::Expose || !Shown.isNull() || !box || o != box->windowHandle() ||
                !box->windowHandle()->isExposed())
                return false;
            const QRect g = box->geometry();
            Shown = box->screen()->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage().convertToFormat(
                QImage::Format_RGB32);
            Painted = Rendered(box);
            QTimer::singleShot(0, box, &QWidget::close);
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    // A box that is never exposed is not left waiting; the guard ends with
    // the test.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    guard.start(20000);
    DropFiles(v, {FDir.filePath("no-such-file.txt"), Write("other.txt", "c\r\n")});
    qApp->removeEventFilter(&watch);
    ui::SetDefaultServices(nullptr);
    ASSERT_FALSE(watch.Shown.isNull()) << "the box never came up";
    ASSERT_EQ(watch.Shown.size(), watch.Painted.size());
    EXPECT_TRUE(watch.Shown == watch.Painted) << "the box showed what lay under it";
}

// Only a comparison that ran to its end and whose rows were all built gives
// a verdict: a cancelled alignment and a cancelled row build say nothing,
// although every row they show matches; an alignment cut off at the line
// limit says that it was.
TEST_F(ViewerRunTest, RunThatDidNotFinishDoesNotSayTheFilesMatch) {
    ui::TScriptedUi scripted;
    struct Case {
        const char* Name;
        std::function<void(TViewerForm&)> Run;
        const char* Summary;
    } cases[] = {
        {"alignment cancelled",
         [](TViewerForm& v) {
             QTimer::singleShot(0, SyncProgress->CancelBtn, &QPushButton::click);
             AttachAndRun(v, NumberedLines(3000, "same "), NumberedLines(3000, "same "));
         },
         ""},
        {"row build cancelled",
         [](TViewerForm& v) {
             AttachAndRun(v, NumberedLines(2500, "same "), NumberedLines(2500, "same "));
             QTimer::singleShot(0, ShowProgress->CancelBtn, &QPushButton::click);
             v.BuildDisplay(0);
         },
         ""},
        {"cut off at the line limit",
         [](TViewerForm& v) {
             v.FComparison->MaxLines = 40;
             AttachAndRun(v, NumberedLines(60, "same "), NumberedLines(60, "same "));
         },
         "Too many lines!"},
    };
    for (const Case& c : cases) {
        TViewerForm v;
        Show(v);
        c.Run(v);
        EXPECT_GT(v.FListBox->Count(), 0) << c.Name;
        EXPECT_EQ(v.Summary->text().toStdString(), c.Summary) << c.Name;
        // Once the pair has been compared in full, the verdict is back.
        CancelRequested = false;
        v.FComparison->MaxLines = 32500;
        AttachAndRun(v, "same\r\n", "same\r\n");
        EXPECT_EQ(v.Summary->text().toStdString(), "Files match") << c.Name;
    }
    EXPECT_EQ(scripted.Messages.size(), 1u);
}

// A comparison cut off at the line limit shows rows that end where it
// stopped, not where the texts do, all alike perhaps: once its warning is
// gone the summary keeps saying that it stopped, also after the rows are
// built again, whoever brought the texts and whatever the rows hold.
TEST_F(ViewerRunTest, CutOffAtTheLineLimitTheSummaryKeepsSayingSo) {
    QByteArray differsPastTheLimit = NumberedLines(60, "same ");
    differsPastTheLimit.replace("same 50\r\n", "other 50\r\n");
    QByteArray differsBeforeTheLimit = NumberedLines(60, "same ");
    differsBeforeTheLimit.replace("same 10\r\n", "other 10\r\n");
    struct Case {
        const char* Name;
        std::function<void(TViewerForm&)> Run;
    } cases[] = {
        {"alike up to the limit, handed over",
         [&](TViewerForm& v) { AttachAndRun(v, NumberedLines(60, "same "), differsPastTheLimit); }},
        {"alike up to the limit, dropped",
         [&](TViewerForm& v) {
             DropFiles(v, {Write("left.txt", NumberedLines(60, "same ")), Write("right.txt", differsPastTheLimit)});
         }},
        {"a difference before the limit",
         [&](TViewerForm& v) { AttachAndRun(v, NumberedLines(60, "same "), differsBeforeTheLimit); }},
        {"one text alone",
         [&](TViewerForm& v) {
             auto* b = new QBuffer;
             b->setData(NumberedLines(60, "same "));
             b->open(QIODevice::ReadOnly);
             v.FComparison->LoadStream1(b);
             v.FComparison->LoadStream2(nullptr);
             v.RunComparison();
         }},
        {"rows built again",
         [&](TViewerForm& v) {
             AttachAndRun(v, NumberedLines(60, "same "), differsPastTheLimit);
             v.DisplayBtnClick();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ui::TScriptedUi scripted;
        TViewerForm v;
        Show(v);
        v.FComparison->MaxLines = 40;
        c.Run(v);
        ASSERT_EQ(scripted.Messages.size(), 1u);
        EXPECT_EQ(scripted.Messages[0].Text, "Too many lines!");
        EXPECT_EQ(v.FListBox->Count(), 40);
        EXPECT_EQ(v.Summary->text().toStdString(), "Too many lines!");
    }
}

// An error box that comes up while new texts load, and the alignment of new
// texts, show nothing of the result they replace: neither its summary nor
// its thumbnail, rows, line numbers or line details, and the pane headers
// name the files being loaded, not those compared before.
TEST_F(ViewerRunTest, NewTextsClearWhatDescribedTheOldResultBeforeTheyLoad) {
    TAtMessage scripted;
    const QColor red = ToQColor(RGBColor(255, 0, 0)), blue = ToQColor(RGBColor(0, 0, 255));
    auto showsNothingOld = [&](TViewerForm& v, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(v.Summary->text().toStdString(), "");
        EXPECT_EQ(v.LineNum1->text().toStdString(), "");
        EXPECT_EQ(v.LineNum2->text().toStdString(), "");
        EXPECT_EQ(v.FListBox->Count(), 0);
        const QImage screen = OnScreen(&v);
        const QRect strip(v.FThumbnail->mapTo(&v, QPoint(0, 0)), v.FThumbnail->size());
        EXPECT_FALSE(HasColor(screen, strip, red) || HasColor(screen, strip, blue)) << "the old thumbnail";
        const QRect summary(v.Summary->mapTo(&v, QPoint(0, 0)), v.Summary->size());
        EXPECT_TRUE(screen.copy(summary) == Rendered(v.Summary)) << "the old summary";
        const QRect details(v.FLineView->mapTo(&v, QPoint(0, 0)), v.FLineView->size());
        EXPECT_TRUE(screen.copy(details) == Rendered(v.FLineView)) << "the old line details";
        const QRect header(v.Header->mapTo(&v, QPoint(0, 0)), v.Header->size());
        EXPECT_TRUE(screen.copy(header) == Rendered(v.Header)) << "the headers name the files compared before";
    };
    // A pair with differences, its first row current.
    auto showDifferences = [&](TViewerForm& v) {
        DropFiles(v, {Write("old-left.txt", "a\r\nsame\r\nx\r\n"), Write("old-right.txt", "b\r\nsame\r\n")});
        v.GoToItem(0, false);
        QCoreApplication::processEvents();
        ASSERT_EQ(v.Summary->text().toStdString(), "2 section(s) different");
        ASSERT_EQ(v.LineNum1->text().toStdString(), "1");
        const QImage screen = OnScreen(&v);
        ASSERT_TRUE(HasColor(screen, QRect(v.FThumbnail->mapTo(&v, QPoint(0, 0)), v.FThumbnail->size()), red));
    };

    TViewerForm v;
    Show(v);
    {
        showDifferences(v);
        int boxes = 0;
        scripted.At = [&] {
            ++boxes;
            showsNothingOld(v, "under the error box of a drop");
        };
        DropFiles(v, {FDir.filePath("no-such-file.txt"), Write("new-right.txt", "c\r\n")});
        scripted.At = nullptr;
        EXPECT_EQ(boxes, 1);
    }
    {
        showDifferences(v);
        TProgress progress = v.FComparison->OnProgress;
        bool checked = false;
        v.FComparison->OnProgress = [&](TTextComparison* s, int c1, int c2, int l1, int l2, int s1, int s2, int n,
                                        bool& abort) {
            const bool wasVisible = SyncProgress->isVisible();
            progress(s, c1, c2, l1, l2, s1, s2, n, abort);
            if (wasVisible || !SyncProgress->isVisible()) return;
            checked = true;
            showsNothingOld(v, "while texts handed over align");
        };
        AttachAndRun(v, Unrelated(3000, "left "), Unrelated(3000, "right "));
        v.FComparison->OnProgress = progress;
        EXPECT_TRUE(checked);
    }
}

// Each frame the screen gets while new texts replace a result shows one
// state of the viewer whole: the old result, the cleared viewer while the
// texts load, or the new result, never the rows or the scroll bars of one
// under the headers, summary or strip of another. The frame is checked at
// the first drain of a drop (its progress window coming up, or its error
// box), and at the first paint after the drop, for drops with and without
// a progress window.
TEST_F(ViewerRunTest, ANewResultReplacesTheOldInOneFrame) {
    TAtMessage scripted;
    // Calls At at the drain that follows a progress window's coming up,
    // after the paints that drain delivers (posted at the same low priority
    // as their requests, and after them).
    struct TShowWatch : QObject {
        std::function<void()> At;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show && At)
                QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
            return false;
        }
        void customEvent(QEvent*) override {
            if (At) At();
        }
    } watch;
    const QString bigLeft = Write("big-left.txt", Unrelated(3000, "left ")),
                  bigRight = Write("big-right.txt", Unrelated(3000, "right "));
    const QString smallLeft = Write("small-left.txt", NumberedLines(40, "one ")),
                  smallRight = Write("small-right.txt", NumberedLines(30, "two "));
    const QString otherBig = Write("other-big.txt", Unrelated(2500, "other ")),
                  otherBigCopy = Write("other-big-copy.txt", Unrelated(2500, "other ")),
                  otherSmall = Write("other-small.txt", NumberedLines(50, "three "));
    struct Case {
        const char* Name;
        QStringList Before, Dropped;
        bool Drains;  // a progress window or an error box comes up
    } cases[] = {
        {"large pair over a large result", {bigLeft, bigRight}, {otherBig, bigRight}, true},
        {"large pair over a small result", {smallLeft, smallRight}, {bigLeft, bigRight}, true},
        {"large pair aligned at once over a large result", {bigLeft, bigRight}, {otherBig, otherBigCopy}, true},
        {"small pair over a large result", {bigLeft, bigRight}, {smallLeft, otherSmall}, false},
        {"a missing file over a large result", {bigLeft, bigRight}, {FDir.filePath("none.txt"), otherBig}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TViewerForm v;
        Show(v);
        // The strip's pointer is left out: a widget of its own, it keeps a
        // position of its own over the strip.
        auto withoutPointer = [&](QImage image) {
            QPainter(&image).fillRect(QRect(v.CursorPtr->mapTo(&v, QPoint(0, 0)), v.CursorPtr->size()), Qt::black);
            return image;
        };
        // The rows, frozen while they are built, render as they would paint.
        auto sameFrame = [&] {
            const QImage shown = withoutPointer(OnScreen(&v));
            QWidget* rows = v.FListBox->viewport();
            const bool frozen = !rows->updatesEnabled();
            rows->setUpdatesEnabled(true);
            const QImage painted = withoutPointer(Rendered(&v));
            rows->setUpdatesEnabled(!frozen);
            return shown == painted;
        };
        DropFiles(v, c.Before);
        ASSERT_GT(v.FListBox->Count(), 0);
        // The drop's own activation of the window would move the focus, and
        // the row it marks, a paint later.
        v.activateWindow();
        QElapsedTimer settling;
        settling.start();
        while ((QApplication::activeWindow() != &v || !sameFrame()) && settling.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(sameFrame()) << "the result before never settled";

        int drains = 0;
        SyncProgress->installEventFilter(&watch);
        ShowProgress->installEventFilter(&watch);
        watch.At = scripted.At = [&] {
            ++drains;
            EXPECT_TRUE(sameFrame()) << "at drain " << drains << ", the screen mixes two states of the viewer";
        };
        DropFiles(v, c.Dropped);
        watch.At = scripted.At = nullptr;
        SyncProgress->removeEventFilter(&watch);
        ShowProgress->removeEventFilter(&watch);
        EXPECT_EQ(drains > 0, c.Drains);
        QCoreApplication::processEvents();
        EXPECT_TRUE(sameFrame()) << "the first paint after the drop mixes two states of the viewer";
    }
}

// The viewer as a window of its own, closed while it aligns: the alignment
// and the row build stop as their Cancel would, and the window closes when
// they have, not when they would have ended.
TEST_F(ViewerRunTest, CloseWhileAligningCancelsTheWorkAndCloses) {
    TViewerForm v;
    Show(v);
    TProgress progress = v.FComparison->OnProgress;
    int reportsAfterClose = 0;
    bool closing = false;
    v.FComparison->OnProgress = [&](TTextComparison* s, int c1, int c2, int l1, int l2, int s1, int s2, int n,
                                    bool& abort) {
        reportsAfterClose += closing;
        if (!closing) {
            closing = true;
            QTimer::singleShot(0, &v, &QWidget::close);
        }
        progress(s, c1, c2, l1, l2, s1, s2, n, abort);
    };
    AttachAndRun(v, Unrelated(6000, "left "), Unrelated(6000, "right "));
    EXPECT_TRUE(v.FComparison->Aborted);
    EXPECT_EQ(reportsAfterClose, 0);
    EXPECT_LT(v.FListBox->Count(), 100);
    QCoreApplication::processEvents();
    EXPECT_FALSE(v.isVisible());
}
