// Viewer benchmark: the user's path from a drop to aligned rows on the
// screen. Two files are dropped on a shown viewer (offscreen), whose real
// progress windows and progress handler are in place, and the time runs
// until the rows are built and painted. GNU `diff -y` on the same pair, in
// the same run, is the baseline. The engine alone (the viewer's loader and
// the alignment) is shown beside them twice: with no progress handler, and
// with one that only counts the reports, so that what the engine's
// reporting costs can be told from what the viewer's handler and its rows
// add. Wall-clock time, the median of interleaved rounds.
//
// The texts are made by a child process that writes them to files and
// exits: building them here would leave this process's heap warmed with
// pages the first round would otherwise have to fault in.
//
// The large file against a small one is cut off at the viewer's line limit:
// its figure is the time from the drop to the "Too many lines!" warning,
// against the time the engine alone takes to reach it. Its drop is also
// timed with the large file cut to the lines the viewer reads of it: a file
// far past the limit should cost what one at the limit costs.
//
// Files of no line ends (sparse files of 20 GiB and 2 GiB, all NULs, as a
// disk image is) are dropped with a file of 3,000 lines, against an
// ordinary file of 33,000 lines that is past the limit too: the time to the
// warning, the peak memory of the process and the longest time the window
// goes without answering (between two turns of its event loop). Goals: the
// 20 GiB file warns within 1 s and peaks within 100 MB of the ordinary
// file, the 2 GiB file peaks below 1.5 GB, and no such drop leaves the
// window unanswered for more than 300 ms. Beside them, the engine's line
// reader over 200 MB of NULs against as many letters: within 1.5x.
//
// A user's first drop of a session pays for whatever a paint does only
// once: each 8,000-line pair is also dropped again and again in fresh
// processes, and the paint after the first drop is set against the paint
// after a later one.
//
// Goals: every drop within 1.5x `diff -y`; the warning within 1.25x the
// engine alone; the drop of the whole large file within 1.25x that of the
// file at the limit; the paint after a fresh process's first drop within
// 1.5x that after a later drop. A case that misses its goal is flagged.
//
// Usage: bench_viewer [CASE]   (runs the cases whose name contains CASE)
#include "BenchTiming.h"
#include "FirstDropPaint.h"
#include "SideFile.h"
#include "TextComparison.h"
#include "ViewerForm.h"
#include "settings/ProfileFile.h"
#include "widgets/ScriptedUi.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point T0) { return std::chrono::duration<double>(Clock::now() - T0).count(); }

// ---- the texts ----------------------------------------------------------------

// Code-like lines: mostly distinct statements, with the blank lines and block
// words that program text repeats.
class TTextMaker {
public:
    explicit TTextMaker(unsigned Seed, const char* Prefix = "v") : FRng(Seed), FPrefix(Prefix) {}
    std::string Line() {
        const unsigned K = FRng() % 16;
        if (K == 0) return "";
        if (K == 1) return Indent() + "BEGIN";
        if (K == 2) return Indent() + "END;";
        return Statement();
    }
    std::string Statement() {
        return Indent() + FPrefix + "_total_" + Num(1000) + " := " + FPrefix + "_sum_" + Num(100000) + " + p_amount_" +
               Num(1000) + " * " + Num(100) + "; -- step " + Num(1000000);
    }
    Lines Text(int N) {
        Lines L;
        L.reserve(size_t(N));
        for (int I = 0; I < N; ++I) L.push_back(Line());
        return L;
    }

private:
    std::string Indent() { return std::string(2 * (FRng() % 4), ' '); }
    std::string Num(unsigned Range) { return std::to_string(FRng() % Range); }
    std::mt19937 FRng;
    std::string FPrefix;
};

// The project's own sources, file after file, as real program text.
Lines ProjectCode(int N) {
    QStringList Files;
    for (const char* Folder : {"platform", "text_compare", "schema_compare", "report", "tests", "bench", "demo"}) {
        QDirIterator It(QStringLiteral(TAVREL_SOURCE_DIR "/") + QLatin1String(Folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.sql")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (It.hasNext()) Files << It.next();
    }
    Files.sort();
    Lines L;
    while (int(L.size()) < N && !Files.isEmpty())
        for (const QString& Name : Files) {
            QFile F(Name);
            if (!F.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray& Line : F.readAll().split('\n')) {
                L.push_back(Line.endsWith('\r') ? Line.chopped(1).toStdString() : Line.toStdString());
                if (int(L.size()) == N) return L;
            }
        }
    return L;
}

struct TCase {
    std::string Name;
    bool CutOff;  // larger than the line limit: timed to the warning
    std::function<void(Lines&, Lines&)> Make;
};

std::vector<TCase> MakeCases() {
    std::vector<TCase> Cases;
    // One line in 500 changed, five lines gone from side 2.
    Cases.push_back({"near-equal 16,000", false, [](Lines& A, Lines& B) {
                         A = TTextMaker(1).Text(16000);
                         B = A;
                         for (size_t I = 250; I < B.size(); I += 500) B[I] += " changed";
                         for (int K = 0; K < 5; ++K) B.erase(B.begin() + (K + 1) * 16000 / 7);
                     }});
    // Real program text, a block of 5,000 lines moved towards the end and a
    // line in 250 edited.
    Cases.push_back({"code, block moved 24,000", false, [](Lines& A, Lines& B) {
                         A = ProjectCode(24000);
                         const size_t From = A.size() / 6, To = From + 5000, Dest = A.size() * 5 / 6;
                         B.assign(A.begin(), A.begin() + From);
                         B.insert(B.end(), A.begin() + To, A.begin() + Dest);
                         B.insert(B.end(), A.begin() + From, A.begin() + To);
                         B.insert(B.end(), A.begin() + Dest, A.end());
                         for (size_t I = 125; I < B.size(); I += 250) B[I] += " // edited";
                     }});
    // Blank lines and braces in a period of 7 on one side and 5 on the
    // other, a statement now and then.
    Cases.push_back({"periods 7 and 5, 16,000", false, [](Lines& A, Lines& B) {
                         const Lines P7 = {"{", "", "}", "", "END;", "BEGIN", ""};
                         const Lines P5 = {"{", "", "}", "", "BEGIN"};
                         TTextMaker M(15);
                         for (int I = 0; I < 16000; ++I) {
                             A.push_back(I % 97 == 50 ? M.Statement() : P7[size_t(I) % P7.size()]);
                             B.push_back(I % 89 == 40 ? M.Statement() : P5[size_t(I) % P5.size()]);
                         }
                     }});
    Cases.push_back({"unrelated 8,000", false, [](Lines& A, Lines& B) {
                         A = TTextMaker(1).Text(8000);
                         B = TTextMaker(2, "w").Text(8000);
                     }});
    Cases.push_back({"identical 32,500", false, [](Lines& A, Lines& B) {
                         A = TTextMaker(1).Text(32500);
                         B = A;
                     }});
    // About 50 MB against 3,000 unrelated lines.
    Cases.push_back({"900,000 against 3,000", true, [](Lines& A, Lines& B) {
                         A = TTextMaker(3).Text(900000);
                         B = TTextMaker(4, "w").Text(3000);
                     }});
    return Cases;
}

bool WriteFile(const QString& Path, const Lines& Text) {
    std::string S;
    for (const auto& Line : Text) S += Line + "\r\n";
    QFile F(Path);
    return F.open(QIODevice::WriteOnly | QIODevice::Truncate) && F.write(S.data(), qint64(S.size())) == qint64(S.size());
}

QString SidePath(const QString& Dir, size_t Case, int Side) {
    return QDir(Dir).filePath(QStringLiteral("case%1_side%2.txt").arg(Case).arg(Side));
}

// Side 1 of a case cut off at the line limit: as many lines as the viewer
// reads of it (those it can show, those its search may look at past them,
// and one more).
QString AtLimitPath(const QString& Dir, size_t Case) {
    return QDir(Dir).filePath(QStringLiteral("case%1_side1_at_limit.txt").arg(Case));
}

// The texts of the chosen cases, written by a child process.
bool WriteTexts(const QString& Dir, const std::vector<size_t>& Chosen, const std::vector<TCase>& Cases) {
    std::fflush(stdout);
    const pid_t Pid = fork();
    if (Pid < 0) return false;
    if (Pid == 0) {
        for (size_t C : Chosen) {
            Lines A, B;
            Cases[C].Make(A, B);
            if (!WriteFile(SidePath(Dir, C, 1), A) || !WriteFile(SidePath(Dir, C, 2), B)) _exit(1);
            if (Cases[C].CutOff) {
                A.resize(std::min(A.size(), size_t(TTextComparison().MaxLines) + SearchReach(TRulesObject()) + 1));
                if (!WriteFile(AtLimitPath(Dir, C), A)) _exit(1);
            }
        }
        _exit(0);
    }
    int Status = 0;
    return waitpid(Pid, &Status, 0) == Pid && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

int CountLines(const QString& Path) {
    QFile F(Path);
    if (!F.open(QIODevice::ReadOnly)) return 0;
    int N = 0;
    char Buffer[1 << 16];
    for (qint64 Got; (Got = F.read(Buffer, sizeof Buffer)) > 0;) N += int(std::count(Buffer, Buffer + Got, '\n'));
    return N;
}

// ---- the three ways of comparing ------------------------------------------------

// Wall-clock time of GNU diff -y on the two files, output discarded.
double DiffSeconds(const QString& A, const QString& B) {
    const QByteArray PA = A.toLocal8Bit(), PB = B.toLocal8Bit();
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    char* Argv[] = {const_cast<char*>("diff"), const_cast<char*>("-y"), const_cast<char*>(PA.constData()),
                    const_cast<char*>(PB.constData()), nullptr};
    const auto T0 = Clock::now();
    pid_t Pid = 0;
    int Status = 0;
    if (posix_spawn(&Pid, "/usr/bin/diff", &Actions, nullptr, Argv, environ) == 0) waitpid(Pid, &Status, 0);
    const double S = Since(T0);
    posix_spawn_file_actions_destroy(&Actions);
    return S;
}

// Message boxes answered at once; the moment the line-limit warning came is
// kept.
class TTimedUi : public ui::TScriptedUi {
public:
    ui::TMsgResult MessageBox(QWidget* Parent, const ui::TMessage& Msg) override {
        if (Msg.Text == QLatin1String("Too many lines!") && !Warned) Warned = Clock::now();
        return TScriptedUi::MessageBox(Parent, Msg);
    }
    std::optional<Clock::time_point> Warned;
};

struct TTimes {
    double Total = 0;    // to the end (engine) or to the rows on the screen (viewer)
    double Warning = 0;  // to the line-limit warning, 0 without one
};

// The engine alone as the viewer drives it after a drop: both files read by
// the viewer's loader as far as the engine can show and settle them, within
// the bytes a side may hold, attached and
// aligned, without a progress handler or with one that counts the reports
// the viewer's handler would get.
TTimes EngineAlone(TTextComparison& E, TTimedUi& Ui, const QString& A, const QString& B, int64_t* Reports) {
    E.CoalesceSkippedProgress = true;
    if (Reports)
        E.OnProgress = [Reports](TTextComparison*, int, int, int, int, int, int, int, bool&) { ++*Reports; };
    else
        E.OnProgress = nullptr;
    Ui.Warned.reset();
    const auto T0 = Clock::now();
    int64_t Time1 = 0, Time2 = 0;
    bool Form1 = false, Form2 = false;
    const TTextLimit Limit{E.Rules.get(), E.MaxLines, SearchReach(*E.Rules), MaxSideBytes, {}};
    std::unique_ptr<QIODevice> S1 = ReadSideFile(A, Time1, Form1, Limit);
    std::unique_ptr<QIODevice> S2 = ReadSideFile(B, Time2, Form2, Limit);
    E.LoadStream1(S1.get());
    E.LoadStream2(S2.get());
    E.Execute();
    TTimes T{Since(T0), Ui.Warned ? std::chrono::duration<double>(*Ui.Warned - T0).count() : 0};
    E.LoadStream1(nullptr);
    E.LoadStream2(nullptr);
    E.Clear();
    return T;
}

// A drop of the two files over the left half of the viewer, as the window
// system delivers it, then the rows painted.
TTimes Drop(TViewerForm& V, TTimedUi& Ui, const QString& A, const QString& B, int& RowsPainted) {
    QMimeData Mime;
    Mime.setUrls({QUrl::fromLocalFile(A), QUrl::fromLocalFile(B)});
    const QPoint At = V.FListBox->viewport()->mapTo(&V, QPoint(5, 5));
    QDragEnterEvent Enter(At, Qt::CopyAction, &Mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&V, &Enter);
    QDropEvent DropEvent(QPointF(At), Qt::CopyAction, &Mime, Qt::LeftButton, Qt::NoModifier);
    Ui.Warned.reset();
    RowsPainted = 0;
    const auto T0 = Clock::now();
    QApplication::sendEvent(&V, &DropEvent);
    // The updates the drop asked for, painted and handed to the screen.
    QApplication::processEvents();
    return {Since(T0), Ui.Warned ? std::chrono::duration<double>(*Ui.Warned - T0).count() : 0};
}

// The process's peak memory since the last ResetPeak, in MB.
void ResetPeak() {
    QFile F(QStringLiteral("/proc/self/clear_refs"));
    if (F.open(QIODevice::WriteOnly)) F.write("5");
}
double PeakMB() {
    QFile F(QStringLiteral("/proc/self/status"));
    if (!F.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& Line : F.readAll().split('\n'))
        if (Line.startsWith("VmHWM:")) return Line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// The longest time the event loop goes without a turn while it is
// watched: a timer asks for a turn every few milliseconds.
class TAnswerWatch {
public:
    TAnswerWatch() {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Turn(); });
    }
    void Start() {
        FLongest = 0;
        FLast = Clock::now();
        FTimer.start();
    }
    double Stop() {
        Turn();
        FTimer.stop();
        return FLongest;
    }

private:
    void Turn() {
        const auto Now = Clock::now();
        FLongest = std::max(FLongest, std::chrono::duration<double>(Now - FLast).count());
        FLast = Now;
    }
    QTimer FTimer;
    Clock::time_point FLast;
    double FLongest = 0;
};

// A user's first drop of a session: each 8,000-line pair dropped again and
// again on a viewer of a fresh process, several processes in turn. The
// paint after the first drop against the paint after later drops, and the
// first drop with its paint against diff -y. Goal: the first paint within
// 1.5x a later one. Returns 1 when a pair misses it.
int FirstDropPaints(const QString& Dir, const std::vector<TCase>& Cases, const std::vector<size_t>& Chosen) {
    int Missed = 0;
    bool Titled = false;
    for (size_t C : Chosen) {
        const QString A = SidePath(Dir, C, 1), B = SidePath(Dir, C, 2);
        if (Cases[C].CutOff || CountLines(A) != 8000) continue;
        if (!Titled)
            std::printf("\nthe paint after a drop in a fresh process: after its first drop and after later ones; the "
                        "first drop and its paint against diff -y (wall clock, medians of fresh processes)\n"
                        "%-26s %9s %9s %9s %9s %9s %9s %9s %10s %10s  %s\n",
                        "case", "drop ms", "paint ms", "rows ms", "later ms", "rows ms", "diff ms", "1st/later",
                        "drop+paint", "/diff", "missed");
        Titled = true;
        std::vector<double> Drop, Paint, Rows, LaterPaint, LaterRows, Diffs;
        for (int Round = 0; Round < 5; ++Round) {
            const std::vector<TDropPaint> P = FreshProcessDropPaints(Dir, A, B, 5);
            if (P.size() != 5) {
                std::printf("%-26s  << the child process failed\n", Cases[C].Name.c_str());
                ++Missed;
                break;
            }
            Drop.push_back(P[0].DropMs);
            Paint.push_back(P[0].PaintMs);
            Rows.push_back(P[0].RowsMs);
            LaterPaint.push_back(P.back().PaintMs);
            LaterRows.push_back(P.back().RowsMs);
            Diffs.push_back(DiffSeconds(A, B) * 1000);
        }
        if (Paint.size() != 5) continue;
        const double First = Median(Paint), Later = Median(LaterPaint), Diff = Median(Diffs);
        const double Whole = Median(Drop) + First;
        const bool Over = First > 1.5 * Later;
        std::printf("%-26s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %10.2f %10.2f %s\n", Cases[C].Name.c_str(),
                    Median(Drop), First, Median(Rows), Later, Median(LaterRows), Diff, First / Later, Whole,
                    Whole / Diff, Over ? " << first paint over 1.5x a later one" : "");
        std::fflush(stdout);
        Missed += Over;
    }
    return Missed;
}

// The offscreen platform's notes (it cannot raise a window) would bury the
// figures.
void Quiet(QtMsgType Type, const QMessageLogContext&, const QString& Text) {
    if (Type == QtWarningMsg || Type == QtDebugMsg || Type == QtInfoMsg) return;
    std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == kDropPaintsSwitch)
        return RunDropPaints(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                             QString::fromLocal8Bit(argv[4]), std::atoi(argv[5]));
    const std::string Only = argc > 1 ? argv[1] : "";
    const std::vector<TCase> Cases = MakeCases();
    std::vector<size_t> Chosen;
    for (size_t C = 0; C < Cases.size(); ++C)
        if (Cases[C].Name.find(Only) != std::string::npos) Chosen.push_back(C);
    QTemporaryDir Dir;
    if (!Dir.isValid() || !WriteTexts(Dir.path(), Chosen, Cases)) {
        std::fprintf(stderr, "cannot write the texts\n");
        return 1;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(Quiet);
    QApplication App(argc, argv);
    // The viewer's settings file is its own, so that the user's does not
    // change what is measured.
    SetProfileFolderOverride(Dir.path());
    TTimedUi Ui;
    TViewerForm Viewer;
    Viewer.resize(900, 500);
    Viewer.show();
    QApplication::processEvents();
    int Painted = 0;
    const auto Draw = Viewer.FListBox->OnDrawItem;
    Viewer.FListBox->OnDrawItem = [&](QPainter& P, int Index, const QRect& R, TOwnerDrawState S) {
        ++Painted;
        Draw(P, Index, R, S);
    };
    TTextComparison Engine;

    std::printf("drop on a shown viewer until its rows are painted, against diff -y and the engine alone, "
                "without a progress handler and with one that counts its reports (wall clock, medians)\n");
    std::printf("%-26s %7s %7s %9s %9s %9s %9s %9s %8s %8s  %s\n", "case", "lines1", "lines2", "drop ms", "diff ms",
                "engine ms", "+reports", "reports", "drop/diff", "drop/eng", "missed");
    int Missed = 0;
    for (size_t C : Chosen) {
        const TCase& Case = Cases[C];
        const QString A = SidePath(Dir.path(), C, 1), B = SidePath(Dir.path(), C, 2);
        const int Rounds = 5;
        std::vector<double> Drops, Diffs, Engines, Reporting, DropWarnings, EngineWarnings, AtLimitDrops;
        int RowsPainted = 0;
        int64_t Reports = 0;
        for (int R = 0; R < Rounds; ++R) {
            // The file at the limit dropped before the whole one in every
            // other round: the first drop after diff meets cold caches.
            if (Case.CutOff && R % 2 == 1)
                AtLimitDrops.push_back(Drop(Viewer, Ui, AtLimitPath(Dir.path(), C), B, Painted).Total);
            const TTimes D = Drop(Viewer, Ui, A, B, Painted);
            RowsPainted = Painted;
            if (Case.CutOff && R % 2 == 0)
                AtLimitDrops.push_back(Drop(Viewer, Ui, AtLimitPath(Dir.path(), C), B, Painted).Total);
            const TTimes E = EngineAlone(Engine, Ui, A, B, nullptr);
            Reports = 0;
            Reporting.push_back(EngineAlone(Engine, Ui, A, B, &Reports).Total);
            Drops.push_back(D.Total);
            DropWarnings.push_back(D.Warning);
            Engines.push_back(E.Total);
            EngineWarnings.push_back(E.Warning);
            Diffs.push_back(DiffSeconds(A, B));
        }
        const double Drop = Median(Drops), Diff = Median(Diffs), Eng = Median(Engines);
        std::string Flags;
        if (Drop / Diff > 1.5) Flags += " over 1.5x diff";
        if (RowsPainted == 0) Flags += " no rows painted";
        std::printf("%-26s %7d %7d %9.1f %9.1f %9.1f %9.1f %9lld %8.2f %8.2f %s\n", Case.Name.c_str(), CountLines(A),
                    CountLines(B), Drop * 1000, Diff * 1000, Eng * 1000, Median(Reporting) * 1000,
                    static_cast<long long>(Reports), Drop / Diff, Drop / Eng,
                    Flags.empty() ? "" : (" <<" + Flags).c_str());
        if (Case.CutOff) {
            const double DropWarn = Median(DropWarnings), EngWarn = Median(EngineWarnings);
            std::string WarnFlags;
            if (DropWarn == 0 || EngWarn == 0)
                WarnFlags = " no warning";
            else if (DropWarn / EngWarn > 1.25)
                WarnFlags = " over 1.25x the engine";
            std::printf("%-26s %7s %7s %9.1f %9s %9.1f %9s %9s %8.2f %8.2f %s\n", "  to the warning", "", "",
                        DropWarn * 1000, "", EngWarn * 1000, "", "", DropWarn / Diff, EngWarn > 0 ? DropWarn / EngWarn : 0.0,
                        WarnFlags.empty() ? "" : (" <<" + WarnFlags).c_str());
            Flags += WarnFlags;
            const double AtLimit = Median(AtLimitDrops);
            const std::string LimitFlags = Drop / AtLimit > 1.25 ? " << over 1.25x the file at the limit" : "";
            std::printf("%-26s %7d %7s %9.1f %9s %9s %9s %9s %8s %8s  past/at the limit %.2f%s\n", "  side 1 at the limit",
                        CountLines(AtLimitPath(Dir.path(), C)), "", AtLimit * 1000, "", "", "", "", "", "",
                        Drop / AtLimit, LimitFlags.c_str());
            Flags += LimitFlags;
        }
        std::fflush(stdout);
        Missed += !Flags.empty();
    }
    if (std::string("no line ends").find(Only) != std::string::npos) {
        // The files of no line ends are sparse: they take no disk.
        const QString Small = QDir(Dir.path()).filePath(QStringLiteral("lines3000.txt"));
        const QString Ordinary = QDir(Dir.path()).filePath(QStringLiteral("lines33000.txt"));
        const QString Empty = QDir(Dir.path()).filePath(QStringLiteral("empty.txt"));
        const QString Image20 = QDir(Dir.path()).filePath(QStringLiteral("disk20.img"));
        const QString Image2 = QDir(Dir.path()).filePath(QStringLiteral("disk2.img"));
        auto Make = [](const QString& Path, int Count) {
            QFile F(Path);
            if (!F.open(QIODevice::WriteOnly)) return false;
            for (int I = 0; I < Count; ++I)
                F.write("    v_total_" + QByteArray::number(I % 997) + " := v_sum + " + QByteArray::number(I) + ";\r\n");
            return true;
        };
        auto Image = [](const QString& Path, int64_t Size) {
            QFile F(Path);
            return F.open(QIODevice::WriteOnly) && F.resize(Size);
        };
        if (!Make(Small, 3000) || !Make(Ordinary, 33000) || !Make(Empty, 0) || !Image(Image20, int64_t(20) << 30) ||
            !Image(Image2, int64_t(2) << 30)) {
            std::fprintf(stderr, "cannot write the files of no line ends\n");
            return 1;
        }
        // The engine's reader over 200 MB of NULs against as many letters.
        auto ReadMs = [](char Byte) {
            QByteArray Text(200 << 20, Byte);
            QBuffer Stream(&Text);
            Stream.open(QIODevice::ReadOnly);
            std::vector<double> Times;
            for (int R = 0; R < 3; ++R) {
                const auto T0 = Clock::now();
                TStreamCache Reader;
                Reader.SetStream(&Stream);
                while (Reader.NextLine() >= 0) {
                }
                Times.push_back(Since(T0) * 1000);
            }
            return Median(Times);
        };
        const double Nuls = ReadMs('\0'), Letters = ReadMs('x');
        std::printf("\nline reader over 200 MB: NULs %.1f ms, letters %.1f ms, NULs/letters %.2f%s\n", Nuls, Letters,
                    Nuls / Letters, Nuls / Letters > 1.5 ? " << NULs over 1.5x letters" : "");
        Missed += Nuls / Letters > 1.5;
        std::printf("\nfiles of no line ends dropped with 3,000 lines, against an ordinary file of 33,000 lines "
                    "(medians of 3; peak: the process's, in MB)\n");
        std::printf("%-26s %10s %10s %10s %12s  %s\n", "case", "warn ms", "peak MB", "+peak MB", "unanswered", "");
        TAnswerWatch Watch;
        struct TImageCase {
            const char* Name;
            QString Path;
        } ImageCases[] = {{"ordinary 33,000 lines", Ordinary}, {"20 GiB of no line ends", Image20},
                          {"2 GiB of no line ends", Image2}};
        double PeerPeak = 0;
        for (const TImageCase& C : ImageCases) {
            std::vector<double> Warns, Peaks, Gaps;
            for (int R = 0; R < 3; ++R) {
                // What the last drop holds goes first.
                Drop(Viewer, Ui, Empty, Empty, Painted);
                QApplication::processEvents();
                ResetPeak();
                Watch.Start();
                const TTimes T = Drop(Viewer, Ui, C.Path, Small, Painted);
                Gaps.push_back(Watch.Stop());
                Peaks.push_back(PeakMB());
                Warns.push_back(T.Warning);
            }
            const double Warn = Median(Warns), Peak = Median(Peaks);
            if (C.Path == Ordinary) PeerPeak = Peak;
            std::string Flags;
            if (Warn == 0) Flags += " no warning";
            if (C.Path == Image20 && Warn > 1.0) Flags += " warning after 1 s";
            if (C.Path == Image20 && Peak - PeerPeak > 100) Flags += " over 100 MB past the ordinary file";
            if (C.Path == Image2 && Peak > 1500) Flags += " peak over 1.5 GB";
            if (*std::max_element(Gaps.begin(), Gaps.end()) > 0.3) Flags += " window unanswered over 300 ms";
            std::printf("%-26s %10.1f %10.0f %10.0f %9.0f ms %s\n", C.Name, Warn * 1000, Peak, Peak - PeerPeak,
                        *std::max_element(Gaps.begin(), Gaps.end()) * 1000, Flags.empty() ? "" : (" <<" + Flags).c_str());
            std::fflush(stdout);
            Missed += !Flags.empty();
        }
        QFile::remove(Image20);
        QFile::remove(Image2);
    }
    Missed += FirstDropPaints(Dir.path(), Cases, Chosen);
    std::printf("%d case(s) missing a goal\n", Missed);
    return Missed == 0 ? 0 : 2;
}
