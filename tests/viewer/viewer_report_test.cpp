// The viewer's differences report: its sections, the side-by-side and
// sequential forms, the clipboard, file and printer destinations.
#include "PrintEngine.h"
#include "../print/print_engine_util.h"
#include "ReportDialog.h"
#include "ViewerForm.h"
#include "charset_scope.h"
#include "ui/UiServices.h"
#include "widgets/ScriptedUi.h"
#include "viewer_util.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace {

// A fixed clock value, so the date line in the report heading is the same on every run.
const QDateTime FixedTime(QDate(2026, 3, 4), QTime(5, 6, 7));

// The date line as the report writes it from the fixed clock.
QString DateLine() {
    // Uses the system locale, as the report does: short date format, a space, then long time
    // format. The expected text then matches on any machine's locale.
    const QLocale l = QLocale::system();
    return l.toString(FixedTime.date(), QLocale::ShortFormat) + u' ' + l.toString(FixedTime.time(), QLocale::LongFormat);
}

// ReportClock is a static shared by every form. SetUp fixes it and TearDown puts back the
// current-time clock, so the fixed time does not reach other tests. SetUp also shows the viewer
// before each test.
class ViewerReportTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        TViewerForm::ReportClock = [] { return FixedTime; };
        Show(V);
    }
    void TearDown() override {
        TViewerForm::ReportClock = [] { return QDateTime::currentDateTime(); };
        ViewerFixture::TearDown();
    }
    // Left: a b c d e f; right: a B x y e f z. Line 2 differs in case only
    // (minor), line 3 differs, 4 is on the left only ... as the engine
    // aligns them.
    void Load(const QByteArray& left, const QByteArray& right, int style, bool ignoreMinor = false) {
        // The style and the ignore-minor rule are set before AttachAndRun, so the comparison and
        // the report both use them. The two file names are what the heading's "Comparison of
        // left.txt and right.txt" line names.
        V.FReportStyle = style;
        V.FComparison->Rules->SetIgnoreMinorDiff(ignoreMinor);
        V.FSides[1].FileName = QStringLiteral("left.txt");
        V.FSides[2].FileName = QStringLiteral("right.txt");
        AttachAndRun(V, left, right);
    }
    // Runs the report to the destination (1 printer, 2 file, 3 clipboard);
    // Dialog answers every further dialog (file, print).
    void Run(int choice, std::function<int(QDialog&)> dialog = {}) {
        // Picks the report dialog's button by index choice - 1: 1 clicks PrinterBtn, 2 FileBtn, 3
        // ClipboardBtn. Returning r->result() passes on the code the click set. Choice 0 rejects
        // the report dialog outright. Any later dialog goes to the given callback, or is rejected
        // when there is none.
        Ui.OnDialog = [choice, dialog](QDialog& d) {
            if (auto* r = qobject_cast<TReportDlg*>(&d)) {
                if (choice == 0) return int(QDialog::Rejected);
                QPushButton* buttons[] = {r->PrinterBtn, r->FileBtn, r->ClipboardBtn};
                buttons[choice - 1]->click();
                return r->result();
            }
            return dialog ? dialog(d) : int(QDialog::Rejected);
        };
        // The whole chain (report dialog, then the file or print dialog, then output) runs inside
        // this call through the scripted UI. Each check can follow it directly.
        V.ReportBtnClick();
    }
    QString Clipboard() { return QApplication::clipboard()->text(); }
    // Answers the save dialog with a file name.
    static std::function<int(QDialog&)> SaveAs(const QString& path) {
        // Rejects any dialog that is not a file dialog. Otherwise it selects the path and accepts,
        // as a user typing the name and pressing Save would.
        return [path](QDialog& d) {
            auto* f = qobject_cast<QFileDialog*>(&d);
            if (!f) return int(QDialog::Rejected);
            f->selectFile(path);
            return int(QDialog::Accepted);
        };
    }
    ui::TScriptedUi Ui;
    TViewerForm V;
};

// Every line gets CRLF, the last one too: {"a", "b"} gives "a\r\nb\r\n".
QByteArray Text(std::initializer_list<const char*> lines) {
    QByteArray t;
    for (const char* l : lines) t += QByteArray(l) + "\r\n";
    return t;
}

QString Expected(std::initializer_list<const char*> body) {
    // The heading line, the date line and a blank line come first, then each body line with CRLF.
    // An empty body leaves only those three lines.
    QString t = QStringLiteral("Comparison of left.txt and right.txt\r\n") + DateLine() + QStringLiteral("\r\n\r\n");
    for (const char* l : body) t += QString::fromLatin1(l) + QStringLiteral("\r\n");
    return t;
}

const QByteArray Left = Text({"same 1", "Case", "old", "gone", "same 2", "same 3"});
const QByteArray Right = Text({"same 1", "case", "new", "same 2", "same 3", "added\tat end"});

}  // namespace

TEST_F(ViewerReportTest, TextFormsFollowTheReportStyle) {
    // Each section of the report begins with a line of 53 dashes.
    const QString dashes(53, u'-');
    const QByteArray d = dashes.toLatin1();
    struct Case {
        const char* name;
        int style;
        bool ignoreMinor;
        QString expected;
    };
    // In the sequential form each side of a section starts with L or R and its line number. Extra
    // lines of that side carry no label, as in "\tgone". A blank line separates the sides. In the
    // side-by-side form the first row of a section is marked "=", "<>" or "-+"; later rows have an
    // empty mark. Styles 0 and 2 expect the same text here. With minor ignored, the case-only pair
    // joins the first match section.
    const Case cases[] = {
        {"differences, sequential, numbered", 0, false,
         Expected({d.constData(), "L2\tCase", "", "R2\tcase", d.constData(), "L3\told", "\tgone", "", "R3\tnew",
                   d.constData(), "R6\tadded\tat end"})},
        {"differences, minor ignored", 0, true,
         Expected({d.constData(), "L3\told", "\tgone", "", "R3\tnew", d.constData(), "R6\tadded\tat end"})},
        {"all sections side by side, numbered", 1, false,
         Expected({d.constData(), "1\tsame 1\t=\t1\tsame 1", d.constData(), "2\tCase\t<>\t2\tcase", d.constData(),
                   "3\told\t<>\t3\tnew", "4\tgone\t\t\t", d.constData(), "5\tsame 2\t=\t4\tsame 2",
                   "6\tsame 3\t\t5\tsame 3", d.constData(), "\t\t-+\t6\tadded\tat end"})},
        {"all sections side by side, no numbers, minor ignored", 3, true,
         Expected({d.constData(), "same 1\t=\tsame 1", "Case\t\tcase", d.constData(), "old\t<>\tnew", "gone\t\t",
                   d.constData(), "same 2\t=\tsame 2", "same 3\t\tsame 3", d.constData(), "\t-+\tadded\tat end"})},
        {"differences, no numbers", 2, false,
         Expected({d.constData(), "L2\tCase", "", "R2\tcase", d.constData(), "L3\told", "\tgone", "", "R3\tnew",
                   d.constData(), "R6\tadded\tat end"})},
    };
    // Each case is checked twice, once via the clipboard and once via a file. The clipboard is
    // cleared first and the file removed first, so text left from the last case cannot pass. The
    // file is decoded as local 8-bit before comparing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(Left, Right, c.style, c.ignoreMinor);
        QApplication::clipboard()->clear();
        Run(3);
        EXPECT_EQ(Clipboard(), c.expected);

        const QString path = FDir.filePath(QStringLiteral("report.txt"));
        QFile::remove(path);
        Run(2, SaveAs(path));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromLocal8Bit(f.readAll()), c.expected);
        // Neither destination may raise a message box.
        EXPECT_TRUE(Ui.Messages.empty());
    }
}

TEST_F(ViewerReportTest, EqualTextsGiveOnlyTheOpeningLines) {
    // Comparing Left with itself gives no sections, so only the heading, date and blank line
    // remain.
    Load(Left, Left, 0);
    Run(3);
    EXPECT_EQ(Clipboard(), Expected({}));
}

TEST_F(ViewerReportTest, CancellingAnyDialogDoesNothing) {
    Load(Left, Right, 0);
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    // Choice 0 rejects the report dialog itself, so the clipboard keeps "kept".
    Run(0);
    EXPECT_EQ(Clipboard(), QStringLiteral("kept"));
    // The save dialog cancelled: no file, no box.
    Run(2, [](QDialog&) { return int(QDialog::Rejected); });
    // No .txt file may appear in the test folder after the save dialog is rejected.
    EXPECT_TRUE(QDir(FDir.path()).entryList(QDir::Files).filter(QStringLiteral(".txt")).isEmpty());
    // The print dialog cancelled: nothing printed, the engine gone.
    bool asked = false;
    // Sets asked only if the dialog reached is the print dialog. Afterwards FReport must be null
    // and the override cursor gone, even though printing stopped at that dialog.
    Run(1, [&](QDialog& d) {
        asked = qobject_cast<QPrintDialog*>(&d) != nullptr;
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(V.FReport, nullptr);
    EXPECT_EQ(Clipboard(), QStringLiteral("kept"));
    EXPECT_TRUE(Ui.Messages.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ViewerReportTest, AFileThatCannotBeWrittenIsToldAndLeavesNoPart) {
    Load(Left, Right, 0);
    // The path lies in a subfolder that does not exist, so the file cannot be created. Exactly one
    // error box naming the file is expected, with no file left and the cursor restored.
    const QString path = FDir.filePath(QStringLiteral("missing/report.txt"));
    Run(2, SaveAs(path));
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].Icon, ui::TMsgIcon::Error);
    EXPECT_TRUE(Ui.Messages[0].Text.contains(QStringLiteral("report.txt"))) << Ui.Messages[0].Text.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ViewerReportTest, PrinterGetsHeadingSectionsAndClosingLine) {
    Load(Left, Right, 0);
    // Orientation is read before any change to the printer, so it shows what the report set up.
    // Landscape is only the starting value, so that an unchanged value would fail the check.
    const QString pdf = FDir.filePath(QStringLiteral("report.pdf"));
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    // Redirects the accepted printer into a 600 dpi PDF file, so the printed text can be read
    // back.
    Run(1, [&](QDialog& d) {
        auto* p = qobject_cast<QPrintDialog*>(&d);
        if (!p) return int(QDialog::Rejected);
        orientation = p->printer()->pageLayout().orientation();
        p->printer()->setOutputFormat(QPrinter::PdfFormat);
        p->printer()->setOutputFileName(pdf);
        p->printer()->setResolution(600);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(Ui.Messages.empty());
    EXPECT_EQ(V.FReport, nullptr);
    EXPECT_EQ(orientation, QPageLayout::Portrait);
    // pdftotext with -layout writes the text to standard output and keeps the columns. The test
    // waits up to 30000 ms for it.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    // Checks the heading, page number, file names, labels, texts and the closing line's word.
    for (const QString& word : {QStringLiteral("FILE COMPARISON"), QStringLiteral("Page 1"), QStringLiteral("left.txt"),
                                QStringLiteral("right.txt"), QStringLiteral("L2"), QStringLiteral("Case"),
                                QStringLiteral("R3"), QStringLiteral("gone"), QStringLiteral("Tarnwick")})
        EXPECT_TRUE(out.contains(word)) << word.toStdString() << "\n" << out.toStdString();
    // The TAB of the right text is expanded, not taken as a field break.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("R6 +added +at end")))) << out.toStdString();
}

TEST_F(ViewerReportTest, ReportFontSizesOfAnySettingsValueGiveASaneHeight) {
    Load(Left, Right, 0);
    // Each value is a name, a semicolon and a size, as read from the settings. The sizes are huge,
    // positive and negative, the last being the largest int.
    for (const char* font : {"Arial;1610612736", "Courier;-1610612736", "Arial;2147483647"}) {
        SCOPED_TRACE(font);
        // The two keys' values as the settings file gave them.
        V.FReportFont1 = V.FReportFont2 = QString::fromLatin1(font);
        std::vector<int> heights;
        // Heights are taken while the print dialog is open, the only time FReport exists. The
        // dialog is then rejected so nothing is printed.
        Run(1, [&](QDialog& d) {
            if (qobject_cast<QPrintDialog*>(&d) && V.FReport)
                for (int i = 0; i < V.FReport->Fonts->GetCount(); ++i)
                    heights.push_back(V.FReport->Fonts->GetFont(i).Height());
            return int(QDialog::Rejected);
        });
        // Three fonts are expected. An empty list means the print dialog was never reached.
        ASSERT_EQ(heights.size(), 3u);
        for (const int h : heights) {
            EXPECT_GE(h, -1000);
            EXPECT_LE(h, 1000);
        }
    }
}

TEST_F(ViewerReportTest, LongestLineOfTheResultChoosesTheOrientation) {
    // The longest line decides the page. With the 90-character line on the left the page is
    // portrait; one more character makes it landscape.
    for (int length : {90, 91}) {
        SCOPED_TRACE(length);
        const QByteArray line(length, 'x');
        Load(Text({"a", line.constData()}), Text({"b", "c"}), 0);
        QPageLayout::Orientation orientation{};
        Run(1, [&](QDialog& d) {
            if (auto* p = qobject_cast<QPrintDialog*>(&d)) orientation = p->printer()->pageLayout().orientation();
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(orientation, length > 90 ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
}

TEST_F(ViewerReportTest, EngineFailureIsShownAndLeavesNoEngineOrHourglass) {
    Load(Left, Right, 0);
    // TMPDIR is pointed at a missing folder and put back right after Run, before any check. A
    // failing assertion therefore cannot leave it changed for later tests.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", FDir.filePath(QStringLiteral("no such folder")).toLocal8Bit());
    // Accepts every dialog, so the print goes as far as it can.
    Run(1, [](QDialog&) { return int(QDialog::Accepted); });
    qputenv("TMPDIR", oldTmp);
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].Icon, ui::TMsgIcon::Error);
    EXPECT_EQ(V.FReport, nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A TAB moves to the next multiple of tabStop. For "abcd\te" with stop 4, column 4 is already past
// the stop at 4, so the TAB goes on to 8: four spaces. For "a\t\tb" with stop 3, the first TAB
// goes from column 1 to 3 and the second to 6, five spaces in all.
TEST(ReportTabs, ExpandToTheNextTabStop) {
    struct Case {
        const char* text;
        int tabStop;
        const char* expanded;
    };
    const Case cases[] = {
        {"a\tb", 4, "a   b"},     {"\t", 4, "    "},         {"ab\t", 4, "ab  "},
        {"abcd\te", 4, "abcd    e"}, {"a\t\tb", 3, "a     b"}, {"a\tb", 1, "a b"},
        {"no tabs", 8, "no tabs"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandTabsToStops(c.text, c.tabStop), QByteArray(c.expanded)) << c.text;

    // A printed column is a character: in UTF-8 "é" is two bytes and one
    // column, in Latin-1 each byte is a column.
    {
        // The scope sets the charset that column counting uses, until it ends.
        TCharsetScope utf8("UTF-8");
        EXPECT_EQ(ExpandTabsToStops("\xC3\xA9\tb", 4), QByteArray("\xC3\xA9   b"));
        EXPECT_EQ(ExpandTabsToStops("\xC3\tb", 4), QByteArray("\xC3   b"));  // a broken sequence: one column
    }
    TCharsetScope latin1("ISO-8859-1");
    // Here the two bytes count as two columns, so the TAB from column 2 needs only two spaces.
    EXPECT_EQ(ExpandTabsToStops("\xC3\xA9\tb", 4), QByteArray("\xC3\xA9  b"));
}

TEST_F(ViewerReportTest, PrintedTabsAreExpandedOnBothSidesAndWithinBounds) {
    // The clipboard keeps the TABs; the printer gets both sides expanded (a
    // TAB would split a printed field). A huge tab stop from a hand-edited
    // settings file expands to at most 255 columns.
    for (const int tabStop : {4, 0x7FFFFFF}) {
        SCOPED_TRACE(tabStop);
        Load(Text({"same", "a\tb"}), Text({"same", "c\td"}), 1);
        V.FComparison->Rules->TabStop = tabStop;
        Run(3);
        // The clipboard keeps every TAB, both inside the texts and between fields.
        EXPECT_TRUE(Clipboard().contains(QStringLiteral("2\ta\tb\t<>\t2\tc\td"))) << Clipboard().toStdString();
        const QString pdf = FDir.filePath(QStringLiteral("tabs.pdf"));
        Run(1, [&](QDialog& d) {
            auto* p = qobject_cast<QPrintDialog*>(&d);
            if (!p) return int(QDialog::Rejected);
            p->printer()->setOutputFormat(QPrinter::PdfFormat);
            p->printer()->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(Ui.Messages.empty());
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(30000));
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        // The column layout is checked only for stop 4. For the huge stop the test checks only
        // that printing gives no message and reaches the closing line.
        if (tabStop == 4) {
            EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("2 +a +b +<> +2 +c +d")))) << out.toStdString();
        }
        EXPECT_TRUE(out.contains(QStringLiteral("Tarnwick"))) << out.toStdString();
    }
}

// Every printed field fits its column in the fonts the report prints with:
// the date and time of the heading, the line labels and numbers, the marks.
TEST_F(ViewerReportTest, PrintedFieldsFitTheirColumnsInTheReportFonts) {
    // Lines 486 and 1000 differ: labels and numbers of three and four digits.
    QByteArray left = NumberedLines(1001, "line "), right = left;
    right.replace("line 485\r\n", "other 485\r\n");
    right.replace("line 999\r\n", "other 999\r\n");
    struct Case {
        const char* name;
        int style;
        const char* font1;
        const char* font2;
    } cases[] = {
        {"default fonts, sequential", 0, "Arial;10", "Courier;10"},
        {"14-point heading font, sequential", 0, "Arial;14", "Courier;10"},
        {"14-point fonts, side by side", 1, "Arial;14", "Courier New;14"},
        {"20-point fonts, sequential", 0, "Arial;20", "Courier New;20"},
        {"20-point fonts, side by side", 1, "Arial;20", "Courier New;20"},
    };
    // Fonts are set before Load so the report built at print time uses them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        V.FReportFont1 = QString::fromLatin1(c.font1);
        V.FReportFont2 = QString::fromLatin1(c.font2);
        Load(left, right, c.style);
        int pages = 0, texts = 0;
        std::vector<QString> labels;
        // Each page is drawn while the print dialog is open, then the dialog is rejected. The
        // painter's block ends before Texts are read, so all painting is finished. Each text must
        // have a clip and lie inside it, with a half-unit tolerance at each end.
        Run(1, [&](QDialog& d) {
            if (!qobject_cast<QPrintDialog*>(&d) || !V.FReport) return int(QDialog::Rejected);
            TTwReport& r = *V.FReport;
            pages = r.PageCount;
            for (int page = 1; page <= r.PageCount; ++page) {
                TRecordingDevice device(600);
                {
                    QPainter painter(&device);
                    r.LoadPage(page);
                    r.DrawPage(painter, QPoint(0, 0), QPoint(60, 60));
                }
                for (const TDrawnText& t : device.Engine.Texts) {
                    ++texts;
                    if (t.Text.startsWith(u'R') || t.Text.startsWith(u'L')) labels.push_back(t.Text);
                    EXPECT_FALSE(t.Clip.isEmpty()) << t.Text.toStdString();
                    EXPECT_GE(t.At.x(), t.Clip.left() - 0.5) << t.Text.toStdString();
                    EXPECT_LE(t.At.x() + t.Width, t.Clip.right() + 0.5)
                        << t.Text.toStdString() << " is cut at " << t.Clip.right() - t.At.x() << " of " << t.Width;
                }
            }
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(Ui.Messages.empty());
        EXPECT_GE(pages, 1);
        EXPECT_GT(texts, 0);
        // Only the sequential form writes L and R labels. The side-by-side form prints bare
        // numbers, so labels are checked only for style 0.
        if (c.style == 0) {
            for (const char* label : {"L486", "R486", "L1000", "R1000"})
                EXPECT_NE(std::find(labels.begin(), labels.end(), QString::fromLatin1(label)), labels.end()) << label;
        }
    }
}
