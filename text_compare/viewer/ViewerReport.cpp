// The viewer's differences report: the result list cut into sections of
// equal line class, written side by side or one side after the other, to the
// printer (through the print engine), to the clipboard or to a file.
#include "ViewerForm.h"

#include "PrintEngine.h"
#include "ReportDialog.h"
#include "ViewerInternals.h"
#include "charset/SystemCharset.h"
#include "ui/BusyState.h"
#include "ui/UiServices.h"

#include <QClipboard>
#include <QFileDialog>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>

using namespace viewer_internal;

std::function<QDateTime()> TViewerForm::ReportClock = [] { return QDateTime::currentDateTime(); };

namespace {

enum TReportDestination { rdNone = 0, rdPrinter = 1, rdFile = 2, rdClipboard = 3 };

// The Tab width of the printer's expansion: a hand-edited settings file can
// hold any tab stop, and expanding to billions of blanks helps nobody.
constexpr int MaxReportTab = 255;

}  // namespace

// What one run of the report works with; nothing of it outlives the run.
struct TViewerForm::TReportRun {
    int Destination = rdNone;
    bool AllSections = false;
    bool ShowNumbers = true;
    bool IgnoreMinor = false;
    int TabStop = 1;
    std::vector<QByteArray> Lines;  // the text destinations' lines
    QByteArray LeftName, RightName;

    void Add(const QByteArray& Line) { Lines.push_back(Line); }
};

QByteArray TViewerForm::ReportDateTime() {
    const QDateTime now = ReportClock();
    const QLocale locale = QLocale::system();
    const QString text =
        locale.toString(now.date(), QLocale::ShortFormat) + u' ' + locale.toString(now.time(), QLocale::LongFormat);
    return QByteArray::fromStdString(charset::Encode(text));
}

QByteArray TViewerForm::ExpandReportTabs(const TReportRun& run, const char* s) const {
    // The printer would take a TAB as a field break.
    return run.Destination == rdPrinter ? ExpandTabsToStops(s, run.TabStop) : QByteArray(s);
}

// The columns the texts of the printed report go into, in hundredths of an
// inch: wide enough for those texts in the fonts the report prints with, and
// never narrower than the layout's own widths.
struct TViewerForm::TReportWidths {
    int Label = 50;   // "L" or "R" and a line number, font 1
    int Number = 50;  // a line number beside its text, font 3
    int Mark = 30;    // the mark of a section's first line, font 3
    int Title = 250;  // the heading's middle column, font 1
};

TViewerForm::TReportWidths TViewerForm::ReportWidths() const {
    constexpr int Margins = 8;  // the text stands 4 inside each edge of its cell
    TReportWidths w;
    TTwReport& report = *FReport;
    auto width = [&report](int font, const QByteArray& text) { return report.TextWidth(font, text) + Margins; };
    // Digits need not be equally wide: every position counts as the widest.
    auto widestDigit = [&](int font) {
        char widest = '0';
        for (char d = '1'; d <= '9'; ++d)
            if (report.TextWidth(font, QByteArray(1, d)) > report.TextWidth(font, QByteArray(1, widest))) widest = d;
        return widest;
    };
    auto widened = [](QByteArray text, char digit) {
        for (char& c : text)
            if (c >= '0' && c <= '9') c = digit;
        return text;
    };
    int lines1 = 0, lines2 = 0;
    for (int i = FComparison->Count() - 1; i >= 0 && (lines1 == 0 || lines2 == 0); --i) {
        lines1 = std::max(lines1, FComparison->LineNumber1(i));
        lines2 = std::max(lines2, FComparison->LineNumber2(i));
    }
    const QByteArray numbers = QByteArray::number(std::max(lines1, lines2));

    const char digit1 = widestDigit(1), digit3 = widestDigit(3);
    w.Label = std::max({w.Label, width(1, "L" + widened(numbers, digit1)), width(1, "R" + widened(numbers, digit1))});
    w.Number = std::max(w.Number, width(3, widened(numbers, digit3)));
    for (const char* mark : {"=", "<>", "+-", "-+"}) w.Mark = std::max(w.Mark, width(3, mark));

    // The heading: the date and time at the left and the page number at the
    // right take equal shares around the title. The clock runs on while the
    // report is spooled and may gain a digit (9:59:59 to 10:00:00); a page
    // count is bounded by the lines the report can spool.
    const int clock = width(1, widened(ReportDateTime(), digit1)) + report.TextWidth(1, QByteArray(1, digit1));
    const int pages = width(1, "Page " + widened(QByteArray::number(int64_t(FComparison->Count()) * 3 + 10), digit1));
    const int side = std::max(clock, pages);
    const int free = FReport->PageWidth - FReport->LeftMargin - FReport->RightMargin;
    const int title = width(1, "FILE COMPARISON");
    w.Title = std::max(title, std::min(w.Title, free - 2 * side));
    return w;
}

void TViewerForm::ReportPageHeader(TReportRun& run) {
    FReport->PrintLine(4, ReportDateTime() + "\tFILE COMPARISON\tPage " + QByteArray::number(FReport->PageNumber));
    FReport->PrintLine(1, QByteArray());
    FReport->PrintLine(1, run.LeftName + '\t' + run.RightName);
    FReport->PrintRule(2, 1, -1);
}

void TViewerForm::WriteReportSection(TReportRun& run, int first, int last, int sectionClass) {
    const bool printer = run.Destination == rdPrinter;
    auto output = [&](int layout, const QByteArray& line) {
        if (printer)
            FReport->PrintLine(layout, line);
        else
            run.Add(line);
    };
    // A rule between parts, or a new page where the rule would end a page.
    auto separator = [&](int ruleLayout) {
        if (FReport->RoomLeft() > 1)
            FReport->PrintRule(ruleLayout, 1, -1);
        else
            FReport->EnsureRoom(2, 1);
    };

    if (printer)
        separator(2);
    else
        run.Add(QByteArray(53, '-'));

    if (run.AllSections) {
        for (int i = first; i <= last; ++i) {
            const char* text1 = FComparison->LineText1(i);
            const char* text2 = FComparison->LineText2(i);
            QByteArray line;
            if (run.ShowNumbers) line += text1 ? QByteArray::number(FComparison->LineNumber1(i)) + '\t' : "\t";
            if (text1) line += ExpandReportTabs(run, text1);
            line += '\t';
            if (i == first) {
                int kind = FComparison->LineKind(i);
                if (kind == lkMinor) kind = run.IgnoreMinor ? lkMatch : lkDifferent;
                static const char* const marks[] = {"=", "", "<>", "+-", "-+"};
                line += marks[std::clamp(kind, 0, 4)];
            }
            line += '\t';
            if (run.ShowNumbers) line += text2 ? QByteArray::number(FComparison->LineNumber2(i)) + '\t' : "\t";
            if (text2) line += ExpandReportTabs(run, text2);
            output(6, line);
        }
        return;
    }

    if (sectionClass != lkOnly2) {
        for (int i = first; i <= last; ++i) {
            if (FComparison->LineKind(i) == lkOnly2) continue;
            QByteArray line;
            if (i == first) line = "L" + QByteArray::number(FComparison->LineNumber1(first));
            const char* text = FComparison->LineText1(i);
            output(2, line + '\t' + (text ? ExpandReportTabs(run, text) : QByteArray()));
        }
    }
    if (sectionClass != lkOnly1) {
        if (sectionClass != lkOnly2) {
            if (printer)
                separator(5);
            else
                run.Add(QByteArray());
        }
        bool firstLine = true;
        for (int i = first; i <= last; ++i) {
            if (FComparison->LineKind(i) == lkOnly1) continue;
            QByteArray line;
            if (firstLine) line = "R" + QByteArray::number(FComparison->LineNumber2(first));
            firstLine = false;
            const char* text = FComparison->LineText2(i);
            output(2, line + '\t' + (text ? ExpandReportTabs(run, text) : QByteArray()));
        }
    }
}

void TViewerForm::ReportBtnClick() {
    // The result must not change under the report, nor be read mid-alignment.
    if (FEngineBusy || ui::IsBusy()) return;
    ui::Guarded(this, [this] { RunReport(); });
}

void TViewerForm::RunReport() {
    TReportRun run;
    run.AllSections = FReportStyle & 1;
    run.ShowNumbers = !(FReportStyle & 2);
    run.IgnoreMinor = FComparison->Rules->IgnoreMinorDiff();
    run.TabStop = std::clamp(FComparison->Rules->TabStop, 1, MaxReportTab);
    run.LeftName = QByteArray::fromStdString(charset::Encode(FSides[1].FileName));
    run.RightName = QByteArray::fromStdString(charset::Encode(FSides[2].FileName));
    {
        TReportDlg dialog(this);
        if (ui::ExecDialog(dialog) != QDialog::Accepted) return;
        run.Destination = dialog.Choice;
    }
    if (run.Destination == rdNone) return;

    // The file name is asked before the work starts, so that the hourglass
    // does not stand over the file dialog.
    QString fileName;
    if (run.Destination == rdFile) {
        QFileDialog dialog(this, QStringLiteral("Save As File"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")});
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        if (ui::ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        fileName = dialog.selectedFiles().constFirst();
    }

    // The engine and its spool file go on every path, the hourglass too.
    struct EndReport {
        TViewerForm* form;
        ~EndReport() { form->FReport.reset(); }
    } endReport{this};
    {
        BusyCursor hourglass;
        if (run.Destination == rdPrinter) {
            FReport = std::make_unique<TTwReport>();
            FReport->LeftMargin = 75;
            FReport->RightMargin = 75;
            // The longest line of the whole result, not of the rows painted.
            if (run.AllSections || FComparison->MaxLineLength > 90) {
                FReport->Orientation = QPageLayout::Landscape;
                FReport->PageWidth = 1100;
                FReport->PageHeight = 850;
                FReport->LeftMargin = 50;
                FReport->RightMargin = 50;
            }
            FReport->TildeForTab = false;
            FReport->OnHeading = [this, &run](TTwReport*) { ReportPageHeader(run); };
            TFontSpec scratch;
            for (const QString& font : {FReportFont1, QStringLiteral("Arial;6"), FReportFont2}) {
                StringToFont(font, scratch);
                FReport->Fonts->AddFont(scratch);
            }
            FReport->BeginReport();
            const TReportWidths widths = ReportWidths();
            const QString label = QString::number(widths.Label), number = QString::number(widths.Number);
            FReport->SetLayout(1, QStringLiteral("F1L*S30R*"));
            FReport->SetLayout(2, QStringLiteral("W8F1|L%1|F3L*|").arg(label));
            FReport->SetLayout(3, QStringLiteral("F2R*"));
            FReport->SetLayout(4, QStringLiteral("F1L*C%1R*").arg(widths.Title));
            FReport->SetLayout(5, QStringLiteral("W4F3S%1L*").arg(label));
            FReport->SetLayout(6, run.ShowNumbers
                                      ? QStringLiteral("F3|R%1|L*|C%2|R%1|L*|").arg(number).arg(widths.Mark)
                                      : QStringLiteral("F3|L*|C%1|L*|").arg(widths.Mark));
        } else {
            run.Add("Comparison of " + run.LeftName + " and " + run.RightName);
            run.Add(ReportDateTime());
            run.Add(QByteArray());
        }

        int sectionClass = lkMatch;
        int sectionFirst = -1;
        const int count = FComparison->Count();
        auto closeSection = [&](int last) {
            if (sectionFirst >= 0 && (sectionClass != lkMatch || run.AllSections))
                WriteReportSection(run, sectionFirst, last, sectionClass);
        };
        for (int i = 0; i < count; ++i) {
            int kind = FComparison->LineKind(i);
            if (kind == lkMinor && run.IgnoreMinor) kind = lkMatch;
            if ((kind == lkOnly1 || kind == lkOnly2) && sectionClass == lkDifferent) kind = lkDifferent;
            if (kind != sectionClass || sectionFirst < 0) {
                closeSection(i - 1);
                sectionFirst = i;
                sectionClass = kind;
            }
        }
        closeSection(count - 1);
    }

    switch (run.Destination) {
        case rdPrinter:
            FReport->PrintRule(2, 1, -1);
            FReport->PrintLine(3, "Tarnwick");
            FReport->Print(true);
            break;
        case rdClipboard: {
            QStringList lines;
            lines.reserve(qsizetype(run.Lines.size()));
            for (const QByteArray& line : run.Lines) lines.append(charset::Decode(std::string_view(line.constData(), size_t(line.size()))));
            LinesToClipboard(lines);
            break;
        }
        case rdFile: {
            QByteArray text;
            for (const QByteArray& line : run.Lines) text += line + "\r\n";
            // Written whole or not at all: a failed write leaves no part file.
            QSaveFile file(fileName);
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
                ui::ShowError(this, QStringLiteral("Unable to write the report to %1.\n%2")
                                        .arg(QDir::toNativeSeparators(fileName), file.errorString()));
            }
            break;
        }
    }
}
