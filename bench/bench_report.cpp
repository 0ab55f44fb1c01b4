// Report benchmark: the differences report of two large generated schemas,
// run as the user runs it from a shown main window whose trees a full
// comparison has filled. Times (processor time, medians of three rounds)
// "Print Report" until page 1 shows, the whole
// report printed to PDF through the preview's print button, and, as the bound
// both are held to, the same rows drawn straight onto a QPdfWriter while the
// preview is open (and again once it is closed), all in the same run; the
// heap the open preview keeps per page; the growth per table between sizes. Flags what misses: building over 1.5x the direct draw,
// printing over 2x, more than 32 KB per page, a step growing faster than the
// schema.
//
// Usage: bench_report [TABLES...] (default 2000 8000; units = TABLES, triggers = TABLES / 2)
#include "BenchSession.h"
#include "BenchTiming.h"
#include "MainWindow.h"
#include "PreviewControl.h"
#include "PreviewWindow.h"
#include "TreeReport.h"
#include "ui/UiServices.h"
#include "widgets/ScriptedUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QToolButton>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int Rounds = 3;
constexpr double BuildGoal = 1.5;     // building the pages, times the direct draw
constexpr double PrintGoal = 2.0;     // printing them to PDF, times the direct draw
constexpr double PageGoalKB = 32.0;   // heap kept per previewed page
constexpr double GrowthGoal = 1.25;   // per-table cost at the larger size over the smaller

double Seconds(const std::function<void()>& F) {
    const auto T0 = std::chrono::steady_clock::now();
    F();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
}

// Processor time of the whole process: other guests share the machine, so
// its wall clock says more about them than about the report.
double CpuSeconds(const std::function<void()>& F) { return ::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID, F); }

// Heap bytes in use: what the preview keeps, whatever the allocator hands
// back to the system or not.
double HeapBytes() {
    malloc_trim(0);
    return double(mallinfo2().uordblks);
}

// Everything posted so far handled, paint events included.
void Drain() {
    for (int I = 0; I < 3; ++I) QApplication::processEvents(QEventLoop::AllEvents);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Counts the paint events of one widget.
class TPaintCounter : public QObject {
public:
    int Count = 0;
    bool eventFilter(QObject* Watched, QEvent* E) override {
        if (E->type() == QEvent::Paint) ++Count;
        return QObject::eventFilter(Watched, E);
    }
};

QList<TfrmPreview*> Previews() {
    QList<TfrmPreview*> Out;
    for (QWidget* W : QApplication::topLevelWidgets())
        if (auto* P = qobject_cast<TfrmPreview*>(W)) Out.append(P);
    return Out;
}

// The report button, as the user presses it, until page 1 has been painted.
// Returns the new preview window.
TfrmPreview* ReportUntilPageOneShows(TfmMain& Main) {
    Main.btnReportClick();
    TfrmPreview* Preview = Previews().isEmpty() ? nullptr : Previews().last();
    if (!Preview) return nullptr;
    TPaintCounter Painted;
    Preview->Previewer->FPaintBox->installEventFilter(&Painted);
    QElapsedTimer Limit;
    Limit.start();
    while (Painted.Count == 0 && Limit.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    Preview->Previewer->FPaintBox->removeEventFilter(&Painted);
    return Preview;
}

// The preview's print button with the print dialog answered "all pages to
// this PDF file".
void PrintAllToPdf(ui::TScriptedUi& Ui, TfrmPreview& Preview, const QString& Pdf) {
    Ui.OnDialog = [&](QDialog& D) {
        auto* Dlg = qobject_cast<QPrintDialog*>(&D);
        if (!Dlg) return int(QDialog::Rejected);
        Dlg->printer()->setOutputFormat(QPrinter::PdfFormat);
        Dlg->printer()->setOutputFileName(Pdf);
        return int(QDialog::Accepted);
    };
    Preview.btnPrintNow->click();
    Ui.OnDialog = nullptr;
}

// The bound: the rows of both trees drawn straight onto a PDF writer at the
// printer's resolution, as many rows a page as the report puts there, with
// the report's fonts, header and footer texts and rules; no recording, no
// clipping, no saved painter states.
void DrawRowsStraight(const QString& Pdf, const QStringList& Rows1, const QStringList& Rows2, int Pages,
                      const QString& Schema1, const QString& Schema2) {
    QPdfWriter W(Pdf);
    W.setResolution(1200);
    W.setPageSize(QPageSize(QPageSize::A4));
    W.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter P(&W);
    // The report's own geometry: page pixels at 96 per inch.
    P.scale(1200.0 / 96, 1200.0 / 96);
    QFont Title(QStringLiteral("Arial")), Bold(QStringLiteral("Arial")), Plain(QStringLiteral("Arial")),
        Mono(QStringLiteral("Courier New"));
    Title.setPixelSize(19);
    Title.setBold(true);
    Bold.setPixelSize(13);
    Bold.setBold(true);
    Plain.setPixelSize(12);
    Mono.setPixelSize(12);
    const qsizetype RowCount = std::max(Rows1.size(), Rows2.size());
    const qsizetype PerPage = Pages > 0 ? (RowCount + Pages - 1) / Pages : RowCount;
    const int Flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;
    const QString Stamp = QDateTime::currentDateTime().toString();
    qsizetype Row = 0;
    for (int Page = 1; Page <= Pages; ++Page) {
        if (Page > 1) W.newPage();
        P.setPen(Qt::black);
        P.setFont(Title);
        P.drawText(QRect(57, 2, 200, 22), Flags, QStringLiteral("Schema Differences"));
        P.setFont(Plain);
        P.drawText(QRect(577, 6, 180, 15), Qt::AlignRight | Qt::AlignTop, Stamp);
        P.setFont(Bold);
        P.drawText(QRect(57, 28, 346, 20), Flags, Schema1);
        P.drawText(QRect(413, 28, 346, 20), Flags, Schema2);
        P.drawLine(57, 48, 757, 48);
        P.setFont(Mono);
        int Y = 54;
        for (qsizetype K = 0; K < PerPage && Row < RowCount; ++K, ++Row, Y += 16) {
            P.drawText(QRect(57, Y, 346, 16), Flags, Row < Rows1.size() ? Rows1[Row] : QStringLiteral(" "));
            P.drawText(QRect(413, Y, 346, 16), Flags, Row < Rows2.size() ? Rows2[Row] : QStringLiteral(" "));
        }
        P.setFont(Plain);
        P.drawLine(57, 1099, 757, 1099);
        P.drawText(QRect(693, 1105, 40, 16), Qt::AlignRight | Qt::AlignTop, QStringLiteral("Page"));
        P.drawText(QRect(733, 1105, 24, 16), Qt::AlignRight | Qt::AlignTop, QString::number(Page));
    }
}

struct TFigures {
    int Tables = 0, Pages = 0;
    double Build = 0, Print = 0, Direct = 0, PageKB = 0, PdfMB = 0;
    double BuildRatio = 0, PrintRatio = 0;
};

TFigures RunSize(const QString& Folder, int Tables) {
    TFigures F;
    F.Tables = Tables;
    const std::string Db = MakeSchemas(Folder, "bench", Tables);

    ui::TScriptedUi Ui;  // no message box may block the run
    TfmMain Main;
    Main.show();
    QApplication::processEvents();
    LogOnBoth(Main, Db);
    std::printf("  comparison run %.2f s\n", Seconds([&] { Main.btnCompareClick(); }));
    Drain();
    const QStringList Rows1 = TreeRowLines(*Main.TreeView1), Rows2 = TreeRowLines(*Main.TreeView2);

    QTemporaryDir Out;
    std::vector<double> Build, Print, Direct, Freed, PageBytes, Ratio1, Ratio2, Ratio3;
    const auto DrawStraight = [&](const QString& Pdf) {
        return CpuSeconds(
            [&] { DrawRowsStraight(Pdf, Rows1, Rows2, F.Pages, Main.lblSchema1->text(), Main.lblSchema2->text()); });
    };
    for (int Round = 0; Round < Rounds; ++Round) {
        Drain();
        const double Heap0 = HeapBytes();
        TfrmPreview* Preview = nullptr;
        Build.push_back(CpuSeconds([&] { Preview = ReportUntilPageOneShows(Main); }));
        if (!Preview || !Ui.Messages.empty()) {
            std::printf("  the report did not open%s%s\n", Ui.Messages.empty() ? "" : ": ",
                        Ui.Messages.empty() ? "" : Ui.Messages.front().Text.toLocal8Bit().constData());
            return F;
        }
        F.Pages = Preview->Previewer->GetPageCount();
        PageBytes.push_back((HeapBytes() - Heap0) / std::max(1, F.Pages));
        const QString Pdf = Out.filePath(QStringLiteral("report%1.pdf").arg(Round));
        Print.push_back(CpuSeconds([&] { PrintAllToPdf(Ui, *Preview, Pdf); }));
        F.PdfMB = QFileInfo(Pdf).size() / 1e6;
        QFile::remove(Pdf);
        // The bound is drawn where the report is printed: with the preview
        // and its pages in memory. Where a closed preview has just left its
        // pages' memory free, the PDF writer's buffers for every page fit in
        // there; with the preview open they come from the top of the heap,
        // which the allocator gives back and takes again page after page.
        // Both are shown; the goal holds against the first.
        const QString Bound = Out.filePath(QStringLiteral("direct%1.pdf").arg(Round));
        Direct.push_back(DrawStraight(Bound));
        QFile::remove(Bound);
        delete Preview;
        Drain();
        Freed.push_back(DrawStraight(Bound));
        QFile::remove(Bound);
        // The machine's speed drifts (other guests share it): each round's
        // times are set against that round's bound.
        Ratio1.push_back(Build.back() / Direct.back());
        Ratio2.push_back(Print.back() / Direct.back());
        Ratio3.push_back(Print.back() / Freed.back());
    }
    F.Build = Median(Build);
    F.Print = Median(Print);
    F.Direct = Median(Direct);
    F.PageKB = Median(PageBytes) / 1024;
    const double R1 = F.BuildRatio = Median(Ratio1), R2 = F.PrintRatio = Median(Ratio2);
    std::printf("  rows: %lld and %lld; pages: %d; PDF %.1f MB; messages: %zu\n", (long long)Rows1.size(),
                (long long)Rows2.size(), F.Pages, F.PdfMB, Ui.Messages.size());
    std::printf("  direct draw onto a QPdfWriter   %8.3f s (preview open), %.3f s (preview closed)\n", F.Direct,
                Median(Freed));
    std::printf("  Print Report until page 1 shows %8.3f s  ratio %5.2f%s\n", F.Build, R1,
                R1 <= BuildGoal ? "" : "  << over 1.5x the direct draw");
    std::printf("  whole report printed to PDF     %8.3f s  ratio %5.2f%s (%.2f to the bound drawn after closing)\n",
                F.Print, R2, R2 <= PrintGoal ? "" : "  << over 2x the direct draw", Median(Ratio3));
    std::printf("  heap kept per previewed page    %8.1f KB (%.0f MB for %d pages)%s\n", F.PageKB,
                F.PageKB * F.Pages / 1024, F.Pages, F.PageKB <= PageGoalKB ? "" : "  << over 32 KB");
    return F;
}

// Growth between two sizes: seconds per further table, and the per-table
// cost at the larger size against the smaller one. A step grows faster than
// the schema when that factor passes the goal and the bound's own factor
// (the machine may be slower while the larger size runs) by as much.
bool Growth(const char* Step, double A, double B, int TablesA, int TablesB, double BoundFactor = 0) {
    const double PerTable = (B - A) / (TablesB - TablesA) * 1e3;
    const double Factor = (B / TablesB) / (A / TablesA);
    const bool Linear = Factor <= GrowthGoal * std::max(1.0, BoundFactor);
    std::printf("  %-32s %7.3f ms per table; per-table cost x%.2f%s\n", Step, PerTable, Factor,
                Linear ? "" : "  << grows faster than the schema");
    return Linear;
}

}  // namespace

// Arguments: the numbers of tables to run (default 2000 and 8000).
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    const std::vector<int> Sizes = TableSizes(argc, argv);
    QTemporaryDir Dir;
    std::printf("processor time; %d rounds a size, medians; goals: building at most %.1fx and printing at most %.1fx the direct draw,"
                " at most %.0f KB a page\n",
                Rounds, BuildGoal, PrintGoal, PageGoalKB);
    std::vector<TFigures> All;
    int Missed = 0;
    for (const int Tables : Sizes) {
        All.push_back(RunSize(Dir.path(), Tables));
        const TFigures& F = All.back();
        Missed += F.Pages == 0;
        Missed += F.BuildRatio > BuildGoal;
        Missed += F.PrintRatio > PrintGoal;
        Missed += F.PageKB > PageGoalKB;
    }
    for (size_t I = 1; I < All.size(); ++I) {
        const TFigures &A = All[I - 1], &B = All[I];
        std::printf("growth from %d to %d tables:\n", A.Tables, B.Tables);
        const double Bound = (B.Direct / B.Tables) / (A.Direct / A.Tables);
        Growth("direct draw (the bound)", A.Direct, B.Direct, A.Tables, B.Tables);
        Missed += !Growth("Print Report until page 1 shows", A.Build, B.Build, A.Tables, B.Tables, Bound);
        Missed += !Growth("whole report printed to PDF", A.Print, B.Print, A.Tables, B.Tables, Bound);
        std::printf("  %-32s %7.3f KB per table\n", "heap kept by the preview",
                    (B.PageKB * B.Pages - A.PageKB * A.Pages) / (B.Tables - A.Tables));
    }
    std::printf("%d figure(s) missing their goal\n", Missed);
    return Missed == 0 ? 0 : 2;
}
