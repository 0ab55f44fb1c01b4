/*
 * Times a viewer's first drops in a fresh process. The parent, FreshProcessDropPaints, starts this
 * same program again with kDropPaintsSwitch and the pair, and reads the child's standard output
 * through a pipe. The child, RunDropPaints, shows an offscreen viewer, drops the pair Drops times
 * and prints one line per drop: the time spent handling the drop, the time of the event processing
 * that follows it, and how much of that went to drawing rows. The parent keeps one TDropPaint per
 * line, and keeps none when the child fails.
 */
#include "FirstDropPaint.h"

#include "ViewerForm.h"
#include "settings/ProfileFile.h"
#include "widgets/ScriptedUi.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point T0) { return std::chrono::duration<double, std::milli>(Clock::now() - T0).count(); }

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int RunDropPaints(const QString& ProfileDir, const QString& A, const QString& B, int Drops) {
    // The platform is set before QApplication is made, and Quiet drops every Qt message.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(Quiet);
    int Argc = 1;
    char Name[] = "bench_viewer";
    char* Argv[] = {Name, nullptr};
    QApplication App(Argc, Argv);
    SetProfileFolderOverride(ProfileDir);
    ui::TScriptedUi Ui;
    TViewerForm Viewer;
    Viewer.resize(900, 500);
    Viewer.show();
    QApplication::processEvents();
    double RowsMs = 0;
    const auto Draw = Viewer.FListBox->OnDrawItem;
    // Wraps the viewer's own row drawing so that each row drawn adds its time to RowsMs.
    Viewer.FListBox->OnDrawItem = [&](QPainter& P, int Index, const QRect& R, TOwnerDrawState S) {
        const auto T0 = Clock::now();
        Draw(P, Index, R, S);
        RowsMs += MsSince(T0);
    };
    QMimeData Mime;
    Mime.setUrls({QUrl::fromLocalFile(A), QUrl::fromLocalFile(B)});
    const QPoint At = Viewer.FListBox->viewport()->mapTo(&Viewer, QPoint(5, 5));
    for (int D = 0; D < Drops; ++D) {
        // Each drop follows a drag enter at the same point inside the list, as in a real drag.
        QDragEnterEvent Enter(At, Qt::CopyAction, &Mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Viewer, &Enter);
        QDropEvent DropEvent(QPointF(At), Qt::CopyAction, &Mime, Qt::LeftButton, Qt::NoModifier);
        const auto T0 = Clock::now();
        QApplication::sendEvent(&Viewer, &DropEvent);
        const double DropMs = MsSince(T0);
        // RowsMs is cleared after the drop, so it counts only the rows painted by the processing
        // timed next.
        RowsMs = 0;
        // The updates the drop asked for, painted and handed to the screen.
        const auto T1 = Clock::now();
        QApplication::processEvents();
        std::printf("%.3f %.3f %.3f\n", DropMs, MsSince(T1), RowsMs);
    }
    std::fflush(stdout);
    // An empty list after the drops gives exit status 1, which the parent treats as failure.
    return Viewer.FListBox->Count() > 0 ? 0 : 1;
}

std::vector<TDropPaint> FreshProcessDropPaints(const QString& ProfileDir, const QString& A, const QString& B,
                                               int Drops) {
    std::vector<TDropPaint> Result;
    int Pipe[2];
    if (pipe(Pipe) != 0) return Result;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    // In the child, standard output becomes the pipe's write end, and the read end is closed.
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
    posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
    const std::string Self = "/proc/self/exe";
    const QByteArray Dir = ProfileDir.toLocal8Bit(), PA = A.toLocal8Bit(), PB = B.toLocal8Bit(),
                     N = QByteArray::number(Drops);
    char* Argv[] = {const_cast<char*>("bench_viewer"), const_cast<char*>(kDropPaintsSwitch),
                    const_cast<char*>(Dir.constData()),   const_cast<char*>(PA.constData()),
                    const_cast<char*>(PB.constData()),    const_cast<char*>(N.constData()),
                    nullptr};
    pid_t Pid = 0;
    const bool Started = posix_spawn(&Pid, Self.c_str(), &Actions, nullptr, Argv, environ) == 0;
    posix_spawn_file_actions_destroy(&Actions);
    // The parent closes its copy of the write end, so read sees end of file once the child exits.
    close(Pipe[1]);
    std::string Out;
    char Buffer[4096];
    for (ssize_t Got; Started && (Got = read(Pipe[0], Buffer, sizeof Buffer)) > 0;) Out.append(Buffer, size_t(Got));
    close(Pipe[0]);
    int Status = 0;
    // A failed start or wait, an abnormal end or a nonzero status discards all the output.
    if (!Started || waitpid(Pid, &Status, 0) != Pid || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return Result;
    TDropPaint P;
    // Parses one line at a time; "1.2 3.4 0.5\n" gives one entry, and parsing stops at the first
    // line that does not hold three numbers.
    for (const char* S = Out.c_str(); std::sscanf(S, "%lf %lf %lf", &P.DropMs, &P.PaintMs, &P.RowsMs) == 3;) {
        Result.push_back(P);
        S = std::strchr(S, '\n');
        if (!S) break;
        ++S;
    }
    return Result;
}
