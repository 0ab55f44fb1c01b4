// The differences report of two trees: row pairing, the preview window with
// paging and zoom, and printing to PDF.
#include "ReportComponents.h"
#include "TreeReport.h"
#include "PreviewControl.h"
#include "ui/UiServices.h"
#include "ui/BusyState.h"
#include "widgets/ScriptedUi.h"
#include "MainWindow.h"
#include "PreviewWindow.h"
#include "report_util.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const QString ProgramReport = QStringLiteral(TAVREL_BINARY_DIR "/DIFFRPT.RPT");

// Only a key press is sent, directly to W, bypassing focus. sendEvent delivers it before
// returning, so each result can be checked right after.
void KeyClick(QWidget* W, int Key) {
    QKeyEvent E(QEvent::KeyPress, Key, Qt::NoModifier);
    QApplication::sendEvent(W, &E);
}

// A tree with a root, kind nodes and Objects objects under the first kind,
// each with one sub-item; rows = 2 + 2 * Objects + further kinds.
void FillTree(QTreeWidget& Tree, const QString& Root, int Objects, int Kinds = 1) {
    // Rows trace for Objects 100 and Kinds 1: root 1, kind 1, then 100 objects with one sub-item
    // each, 202 in all.
    auto* R = new QTreeWidgetItem(&Tree, {Root});
    for (int K = 0; K < Kinds; ++K) {
        auto* Kind = new QTreeWidgetItem(R, {QStringLiteral("Kind%1").arg(K)});
        // Kinds after the first stay empty, adding one row each.
        if (K > 0)
            continue;
        for (int I = 0; I < Objects; ++I) {
            auto* Obj = new QTreeWidgetItem(Kind, {QStringLiteral("OBJ%1").arg(I)});
            new QTreeWidgetItem(Obj, {QStringLiteral("COL%1 (NUMBER)").arg(I)});
        }
    }
}

TEST(TreeRows, LinesCarryTheLevelPrefixesAndCollapsedNodesCount) {
    QTreeWidget T;
    // For example, one object under Kind0 with its column, plus Kind1, plus IDXCOL added one level
    // further down.
    FillTree(T, "SCOTT@db", 1, 2);
    auto* Col = T.topLevelItem(0)->child(0)->child(0)->child(0);
    new QTreeWidgetItem(Col, {"IDXCOL"});
    T.collapseAll();
    // The root and kinds get no prefix, objects "    +" and everything below an object "      |",
    // however deep. Collapsed nodes are still listed.
    EXPECT_EQ(TreeRowLines(T), QStringList({"SCOTT@db", "Kind0", "    +OBJ0", "      |COL0 (NUMBER)",
                                            "      |IDXCOL", "Kind1"}));
    // An empty tree gives no lines.
    EXPECT_TRUE(TreeRowLines(QTreeWidget()).isEmpty());
}

TEST(TreeRows, ShorterTreeGetsABlankPerMissingRow) {
    struct Case {
        QStringList Rows1, Rows2, Detail1, Detail2;
    };
    // For example, five rows beside three: Detail2 gets two " " entries so both fields hold five.
    // Equal lengths add nothing, and an empty left side gets a blank for each right row.
    const Case Cases[] = {
        {{"1", "2", "3", "4", "5"}, {"a", "b", "c"}, {"1", "2", "3", "4", "5"}, {"a", "b", "c", " ", " "}},
        {{"1", "2"}, {"a", "b"}, {"1", "2"}, {"a", "b"}},
        {{}, {"a", "b"}, {" ", " "}, {"a", "b"}},
    };
    for (const Case& C : Cases) {
        TReportForm Form;
        auto* R = Form.Add(std::make_unique<TQeReport>(&Form));
        auto* D1 = Form.Add(std::make_unique<TQeField>(&Form));
        D1->Name = "Detail1";
        auto* D2 = Form.Add(std::make_unique<TQeField>(&Form));
        D2->Name = "Detail2";
        // X and Y are passed in and may be changed by AddTreeRows; they are not checked here.
        qsizetype X = 0, Y = 0;
        AddTreeRows(*R, C.Rows1, C.Rows2, X, Y);
        EXPECT_EQ(D1->FValues, C.Detail1);
        EXPECT_EQ(D2->FValues, C.Detail2);
    }
}

// Preview is a QPointer, which turns null when the window deletes itself, so TearDown deletes only
// a window that is still there.
class PreviewTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (Preview)
            delete Preview.data();
        FreeQePrinter();
    }
    // Opens the program's report of two trees.
    void Open(int Objects1, int Objects2) {
        FillTree(T1, "DEVEL@demo", Objects1);
        FillTree(T2, "PROD@demo", Objects2);
        Preview = RunDifferencesReport(ProgramReport, "DEVEL@demo", "PROD@demo", T1, T2);
        ASSERT_TRUE(Preview);
        // An empty Messages list means the report ran without showing any message.
        ASSERT_TRUE(Ui.Messages.empty());
    }
    // Panel1 shows the current page and the page count as "page/count".
    QString Label() const { return Preview->Panel1->text(); }

    ui::TScriptedUi Ui;
    QTreeWidget T1, T2;
    QPointer<TfrmPreview> Preview;
};

TEST_F(PreviewTest, ShowsPageOneAndPagesWithButtonsAndKeys) {
    // 100 objects give 202 rows on the left side.
    Open(100, 10);  // 202 rows: several pages
    const int Count = Preview->Previewer->GetPageCount();
    ASSERT_GE(Count, 3);
    EXPECT_TRUE(Preview->isVisible());
    EXPECT_EQ(Preview->windowTitle(), "Preview");
    EXPECT_EQ(Label(), QStringLiteral("1/%1").arg(Count));
    Preview->spbNext->click();
    EXPECT_EQ(Label(), QStringLiteral("2/%1").arg(Count));
    // Keys sent to the zoom box reach the window's paging: End goes to the last page, PageDown
    // there stays, and PageUp goes back one.
    KeyClick(Preview->cbxScale, Qt::Key_End);
    EXPECT_EQ(Label(), QStringLiteral("%1/%1").arg(Count));
    KeyClick(Preview->cbxScale, Qt::Key_PageDown);
    EXPECT_EQ(Label(), QStringLiteral("%1/%1").arg(Count));
    KeyClick(Preview->cbxScale, Qt::Key_PageUp);
    EXPECT_EQ(Label(), QStringLiteral("%1/%2").arg(Count - 1).arg(Count));
    Preview->spbfirst->click();
    // Prev on page 1 stays on page 1.
    Preview->spbPrev->click();
    EXPECT_EQ(Label(), QStringLiteral("1/%1").arg(Count));
    Preview->spbLast->click();
    EXPECT_EQ(Label(), QStringLiteral("%1/%1").arg(Count));
}

// The page box holds its whole text on every page, up to the last of a
// long report.
TEST_F(PreviewTest, PageBoxHoldsTheLabelOfEveryPage) {
    // These counts include a four-digit label, "9999/9999", the widest tested.
    for (int Count : {12, 609, 9999}) {
        SCOPED_TRACE(Count);
        // The window is filled directly with blank pages, with no report behind it.
        TfrmPreview* Window = new TfrmPreview;
        for (int I = 0; I < Count; ++I)
            Window->Previewer->FPages.Add(std::make_unique<TDrawMetaFile>(794, 1123));
        Window->ShowFirstPage();
        const QFontMetrics M(Window->Panel1->font());
        // Each step is called through a member pointer, in the order last, previous, first.
        for (auto Step : {&TfrmPreview::spbLastClick, &TfrmPreview::spbPrevClick, &TfrmPreview::spbfirstClick}) {
            (Window->*Step)();
            const QString Text = Window->Panel1->text();
            EXPECT_TRUE(Text.endsWith(QStringLiteral("/%1").arg(Count))) << Text.toStdString();
            // Both width measures are checked, and each must fit the label's contents rect.
            EXPECT_LE(M.boundingRect(Text).width(), Window->Panel1->contentsRect().width()) << Text.toStdString();
            EXPECT_LE(M.horizontalAdvance(Text), Window->Panel1->contentsRect().width()) << Text.toStdString();
        }
        EXPECT_EQ(Window->Panel1->text(), QStringLiteral("1/%1").arg(Count));
        delete Window;
    }
}

TEST_F(PreviewTest, ZoomByClicksAndComboSizesThePageBox) {
    Open(1, 1);
    tQePreview* P = Preview->Previewer;
    std::vector<int> Seen;
    for (int I = 0; I < 3; ++I) {
        // Left clicks step the zoom up 150, 200 and stop at 200. Right clicks step down 150, 100,
        // 75, 50 and stop at 50.
        P->PageMouseDown(Qt::LeftButton);
        Seen.push_back(P->FScale);
    }
    for (int I = 0; I < 5; ++I) {
        P->PageMouseDown(Qt::RightButton);
        Seen.push_back(P->FScale);
    }
    EXPECT_EQ(Seen, (std::vector<int>{150, 200, 200, 150, 100, 75, 50, 50}));
    // 300 is not taken here, so the zoom stays 50.
    Preview->cbxScale->setEditText("300");
    EXPECT_EQ(P->FScale, 50);
    Preview->cbxScale->setEditText("75");
    EXPECT_EQ(P->FScale, 75);
    // At 75% the 794 by 1123 page is 595.5 by 842.25, shown as 596 by 842. The scrolled widget is
    // 30 larger each way.
    EXPECT_EQ(P->FPaintBox->size(), QSize(596, 842));
    EXPECT_EQ(P->widget()->size(), QSize(626, 872));
    Preview->cbxScale->setEditText("abc");
    // A text that is not a number gives 100.
    EXPECT_EQ(P->FScale, 100);
}

// The zoom box names the zoom the page is shown at, in its text and in the
// item its list highlights, also after a click on the page zoomed it.
TEST_F(PreviewTest, ZoomBoxFollowsTheClicksOnThePage) {
    Open(1, 1);
    QComboBox* Box = Preview->cbxScale;
    TPaintBox* Page = Preview->Previewer->FPaintBox;
    // Real press and release events go to the page box, so the test follows the same route as a
    // mouse.
    auto Click = [&](Qt::MouseButton Button) {
        const QPointF At(20, 20);
        QMouseEvent Press(QEvent::MouseButtonPress, At, Page->mapToGlobal(At), Button, Button, Qt::NoModifier);
        QApplication::sendEvent(Page, &Press);
        QMouseEvent Release(QEvent::MouseButtonRelease, At, Page->mapToGlobal(At), Button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(Page, &Release);
    };
    auto ExpectBox = [&](const QString& Zoom) {
        EXPECT_EQ(Box->currentText().toStdString(), Zoom.toStdString());
        // Only values in the list have an item to highlight. A typed zoom such as 120 is checked
        // by its text alone.
        if (Box->findText(Zoom) >= 0) {
            EXPECT_EQ(Box->itemText(Box->currentIndex()).toStdString(), Zoom.toStdString());
        }
    };
    ExpectBox("100");
    const struct {
        Qt::MouseButton Button;
        int Scale;
    } Steps[] = {{Qt::LeftButton, 150}, {Qt::LeftButton, 200}, {Qt::LeftButton, 200}, {Qt::RightButton, 150},
                 {Qt::RightButton, 100}, {Qt::RightButton, 75}, {Qt::RightButton, 50}, {Qt::RightButton, 50},
                 {Qt::MiddleButton, 50}, {Qt::LeftButton, 75}};
    for (const auto& S : Steps) {
        SCOPED_TRACE(S.Scale);
        Click(S.Button);
        EXPECT_EQ(Preview->Previewer->FScale, S.Scale);
        ExpectBox(QString::number(S.Scale));
    }
    // A typed zoom that no click steps from stays as typed.
    Box->lineEdit()->setText("120");
    KeyClick(Box->lineEdit(), Qt::Key_Return);
    Click(Qt::LeftButton);
    // A left click from 120 stays at 120, as the existing comment above says.
    EXPECT_EQ(Preview->Previewer->FScale, 120);
    ExpectBox("120");
    // The list keeps its five values.
    QStringList Items;
    for (int I = 0; I < Box->count(); ++I)
        Items << Box->itemText(I);
    EXPECT_EQ(Items, (QStringList{"200", "150", "100", "75", "50"}));
}

// A zoom typed into the box and confirmed with Enter is applied; the list
// keeps its five values whatever was typed.
TEST_F(PreviewTest, TypedZoomLeavesTheListAsItWas) {
    Open(1, 1);
    const QStringList List{"200", "150", "100", "75", "50"};
    struct Case {
        const char* Typed;
        int Scale;
    } Cases[] = {{"120", 120}, {"75", 75}, {"30", 30}, {"abc", 100}, {"300", 100}, {"60", 60}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Typed);
        QLineEdit* Edit = Preview->cbxScale->lineEdit();
        ASSERT_NE(Edit, nullptr);
        Edit->setText(QString::fromLatin1(C.Typed));
        // The zoom is applied on Return; text set without it is checked only in the zoom-by-clicks
        // test.
        KeyClick(Edit, Qt::Key_Return);
        QStringList Items;
        for (int I = 0; I < Preview->cbxScale->count(); ++I)
            Items << Preview->cbxScale->itemText(I);
        EXPECT_EQ(Items, List);
        EXPECT_EQ(Preview->cbxScale->currentText(), QString::fromLatin1(C.Typed));
        EXPECT_EQ(Preview->Previewer->FScale, C.Scale);
    }
}

// The print button shows the printer of the main window's report button.
TEST_F(PreviewTest, PrintButtonShowsThePrinterOfTheMainWindow) {
    Open(1, 1);
    TfmMain Main;
    // Both icons are drawn at 16 by 16 in ARGB32, so the images compare pixel for pixel.
    const QImage Printer = Main.btnReport->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage Shown =
        Preview->btnPrintNow->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(Printer.isNull());
    EXPECT_EQ(Shown, Printer);
}

TEST_F(PreviewTest, PageOneShowsTheRenderedPage) {
    Open(3, 2);
    // Pending events are processed first so the page has been painted before it is grabbed.
    QApplication::processEvents();
    const QImage Img = Preview->Previewer->FPaintBox->grab().toImage();
    int Dark = 0;
    // Every second pixel in each direction is sampled, and pixels with a grey below 128 count as
    // dark. More than 50 dark pixels means text was drawn.
    for (int Y = 0; Y < Img.height(); Y += 2)
        for (int X = 0; X < Img.width(); X += 2)
            Dark += qGray(Img.pixel(X, Y)) < 128;
    EXPECT_GT(Dark, 50);
}

QString PdfText(const QString& Pdf) {
    QProcess P;
    P.start("pdftotext", {"-layout", Pdf, "-"});
    // pdftotext is given 20 seconds; on a timeout the empty text makes the checks fail.
    if (!P.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(P.readAllStandardOutput());
}

// pdftotext ends each page with a form feed, so counting them counts pages.
int PdfPages(const QString& Text) { return Text.count(QLatin1Char('\f')); }

TEST_F(PreviewTest, PrintsTheChosenRangeToPdf) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    Open(100, 3);
    const int Count = Preview->Previewer->GetPageCount();
    ASSERT_GE(Count, 3);
    QTemporaryDir Dir;
    struct Job {
        bool Range;
        int From, To, Pages;
    };
    // One job prints the whole document and one prints pages 2 to 3, which must give 2 pages.
    for (const Job& J : {Job{false, 0, 0, Count}, Job{true, 2, 3, 2}}) {
        // Each job gets its own file, named by its page count.
        const QString Pdf = Dir.filePath(QStringLiteral("out%1.pdf").arg(J.Pages));
        // This hook answers the print dialog, sending the printer to the PDF file and, for the
        // second job, setting the range. Any other dialog is rejected.
        Ui.OnDialog = [&](QDialog& D) {
            auto* Dlg = qobject_cast<QPrintDialog*>(&D);
            if (!Dlg)
                return int(QDialog::Rejected);
            Dlg->printer()->setOutputFormat(QPrinter::PdfFormat);
            Dlg->printer()->setOutputFileName(Pdf);
            if (J.Range) {
                Dlg->printer()->setPrintRange(QPrinter::PageRange);
                Dlg->printer()->setFromTo(J.From, J.To);
            }
            return int(QDialog::Accepted);
        };
        Preview->btnPrintNow->click();
        EXPECT_TRUE(Ui.Messages.empty());
        const QString Text = PdfText(Pdf);
        EXPECT_EQ(PdfPages(Text), J.Pages);
        EXPECT_TRUE(Text.contains("PROD@demo"));
        EXPECT_TRUE(Text.contains("Page"));
        if (!J.Range) {
            EXPECT_TRUE(Text.contains("+OBJ0"));
            EXPECT_TRUE(Text.contains("+OBJ99"));
        }
    }
    // The printing flag must be cleared once the print has finished.
    EXPECT_FALSE(Preview->Previewer->FPrinting);
}

// The text of one column of every printed page between the page header and
// footer, whitespace taken out: the area from X to X + Width points.
QString PdfColumn(const QString& Pdf, int X, int Width) {
    QProcess P;
    // At -r 72, pdftotext's crop box is in points. Whitespace is then removed so line breaks from
    // wrapping do not stop a row from matching.
    P.start("pdftotext", {"-r", "72", "-x", QString::number(X), "-y", "41", "-W", QString::number(Width), "-H",
                          "778", Pdf, "-"});
    if (!P.waitForFinished(20000))
        return QString();
    QString Text = QString::fromUtf8(P.readAllStandardOutput());
    Text.remove(QRegularExpression(QStringLiteral("\\s")));
    return Text;
}

// Labels longer than their column are printed whole, wrapped within it: two
// conditions that differ only at their end print differently, a name longer
// than the column is broken inside it, a condition longer than a page goes on
// over the next, and every row of tree 1 still stands beside the same row of
// tree 2, across the page breaks.
TEST_F(PreviewTest, LongLabelsPrintWholeWithTheRowsSideBySide) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const QString Condition = QStringLiteral(
        "COMMISSION_PERCENTAGE_OF_ANNUAL_SALARY BETWEEN 0 AND 100 AND COMMISSION_PERCENTAGE_OF_ANNUAL_SALARY IS "
        "NOT NULL AND END_OF_LONG_CONDITION_%1");
    QString Huge;
    for (int I = 0; I < 300; ++I)
        Huge += QStringLiteral("COLUMN_%1 = %1 OR ").arg(I);
    // Long texts sit at rows 7, 57 and 107 of each side (I % 50 == 7, index I / 50). Huge, with
    // 300 clauses, is longer than a page.
    const QString Long[2][3] = {
        {Condition.arg("LEFT = 1"), QString(70, QLatin1Char('X')) + "_END1", Huge + "END_OF_HUGE"},
        {Condition.arg("RIGHT = 2"), "SHORT_TWO", QString(90, QLatin1Char('Y')) + "_END2"}};
    QTreeWidget* Trees[2] = {&T1, &T2};
    QStringList Rows[2];
    for (int Side = 0; Side < 2; ++Side) {
        auto* Kind = new QTreeWidgetItem(new QTreeWidgetItem(Trees[Side], {Side ? "PROD@demo" : "DEVEL@demo"}),
                                         {"Check Constraints"});
        for (int I = 0; I < 150; ++I) {
            // Row tokens: A017 beside B017.
            auto* Obj = new QTreeWidgetItem(Kind, {QStringLiteral("%1%2").arg(QChar(u'A' + Side)).arg(I, 3, 10,
                                                                                                       QChar(u'0'))});
            if (I % 50 == 7)
                new QTreeWidgetItem(Obj, {Long[Side][I / 50]});
        }
        // The expected rows come from TreeRowLines, the same lines the report prints.
        Rows[Side] = TreeRowLines(*Trees[Side]);
    }
    Preview = RunDifferencesReport(ProgramReport, "DEVEL@demo", "PROD@demo", T1, T2);
    ASSERT_TRUE(Preview);
    QTemporaryDir Dir;
    const QString Pdf = Dir.filePath(QStringLiteral("long.pdf"));
    Ui.OnDialog = PrintToPdf(Pdf);
    Preview->btnPrintNow->click();
    ASSERT_TRUE(Ui.Messages.empty());

    // A page of 794 pixels is 595 points: the left column takes 43 to 302
    // points, the right one 309 to 568.
    const QString Columns[2] = {PdfColumn(Pdf, 30, 275), PdfColumn(Pdf, 305, 285)};
    for (int Side = 0; Side < 2; ++Side) {
        SCOPED_TRACE(Side);
        qsizetype From = 0;
        for (const QString& Row : Rows[Side]) {
            QString Whole = Row;
            Whole.remove(QRegularExpression(QStringLiteral("\\s")));
            // The search starts after the end of the previous match, so the rows must appear in
            // tree order as well as whole.
            const qsizetype At = Columns[Side].indexOf(Whole, From);
            ASSERT_GE(At, 0) << Row.toStdString() << "\n" << Columns[Side].toStdString();
            From = At + Whole.size();
        }
    }
    EXPECT_TRUE(Columns[0].contains("END_OF_LONG_CONDITION_LEFT=1"));
    // The left column must not hold the right column's ending, so the two near-equal conditions
    // were not printed alike.
    EXPECT_FALSE(Columns[0].contains("END_OF_LONG_CONDITION_RIGHT"));
    EXPECT_TRUE(Columns[1].contains("END_OF_LONG_CONDITION_RIGHT=2"));

    // Row k of one tree is printed on the line of row k of the other.
    const QStringList Lines = PdfText(Pdf).split(QLatin1Char('\n'));
    for (int I = 0; I < 150; ++I) {
        const QString A = QStringLiteral("+A%1").arg(I, 3, 10, QChar(u'0'));
        const QString B = QStringLiteral("+B%1").arg(I, 3, 10, QChar(u'0'));
        const auto Line = std::find_if(Lines.begin(), Lines.end(), [&](const QString& L) { return L.contains(A); });
        ASSERT_NE(Line, Lines.end()) << A.toStdString();
        EXPECT_TRUE(Line->contains(B)) << Line->toStdString();
    }
}

TEST(DirectMode, ReportDrawsStraightOntoThePrinter) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    ui::TScriptedUi Ui;
    TQeReport* Report = nullptr;
    std::unique_ptr<TReportForm> Form;
    ASSERT_TRUE(LoadReportForm(ProgramReport, Report, Form));
    Report->AddFieldValue("Schema1", "LEFT@db");
    Report->AddFieldValue("Schema2", "RIGHT@db");
    for (int I = 0; I < 150; ++I)
        Report->AddFieldValue("Detail1", QStringLiteral("ROW%1").arg(I));
    QTemporaryDir Dir;
    // A high-resolution PDF printer reports 1200 dpi, which is checked below.
    QPrinter Printer(QPrinter::HighResolution);
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(Dir.filePath("direct.pdf"));
    TQePrinter& Target = QePrinter();
    Target.SetPrinter(&Printer);
    // Without the preview, the report draws onto the printer instead of recording pages.
    Target.SetPreview(false);
    EXPECT_EQ(Target.PixelsPerInchY(), 1200);
    Target.BeginDoc();
    // Fields are rewound before Generate so it starts from the first row.
    Report->ResetFields();
    Report->Generate();
    // The page number is read before EndDoc ends the document.
    const int Pages = Target.GetPageNumber();
    Target.EndDoc();
    // The preview is switched back on and the printer detached before the local QPrinter is
    // destroyed.
    Target.SetPreview(true);
    Target.SetPrinter(nullptr);
    FreeQePrinter();
    EXPECT_GE(Pages, 2);
    const QString Text = PdfText(Dir.filePath("direct.pdf"));
    EXPECT_EQ(PdfPages(Text), Pages);
    EXPECT_TRUE(Text.contains("RIGHT@db"));
    EXPECT_TRUE(Text.contains("ROW149"));
}

TEST_F(PreviewTest, EscapeClosesAndFreesTheWindow) {
    Open(1, 1);
    // The window frees itself with a deferred delete, so posted deletions are flushed before
    // checking the pointer.
    KeyClick(Preview->cbxScale, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Preview.isNull());
}

// While the zoom list is open its keys are the list's: Down moves in the
// list instead of scrolling the page, Escape closes the list and not the
// window. Closed, the combo's keys go to the window first again.
TEST_F(PreviewTest, KeysInTheOpenZoomListStayInTheList) {
    Open(100, 1);
    // The small window gives the page a vertical scroll range.
    Preview->resize(300, 300);
    QScrollBar* Bar = Preview->Previewer->verticalScrollBar();
    ASSERT_GT(Bar->maximum(), 10);
    Bar->setValue(0);
    Preview->cbxScale->showPopup();
    QAbstractItemView* List = Preview->cbxScale->view();
    ASSERT_TRUE(List->isVisible());
    const int Row = List->currentIndex().row();
    KeyClick(List, Qt::Key_Down);
    EXPECT_EQ(List->currentIndex().row(), Row + 1);
    EXPECT_EQ(Bar->value(), 0);
    KeyClick(List, Qt::Key_Escape);
    // Deletions are flushed so a window wrongly closed by Escape would show up here as null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(Preview.isNull());
    EXPECT_FALSE(List->isVisible());
    KeyClick(Preview->cbxScale, Qt::Key_Down);
    // With the list closed, Down scrolls the page by 10.
    EXPECT_EQ(Bar->value(), 10);
}

TEST_F(PreviewTest, TwoWindowsPageIndependentlyAndOutliveEachOther) {
    Open(100, 1);
    // A second report on the same trees, with different schema names.
    QPointer<TfrmPreview> Second = RunDifferencesReport(ProgramReport, "x", "y", T1, T2);
    ASSERT_TRUE(Second);
    Second->spbLast->click();
    // Paging the second window leaves the first on page 1.
    EXPECT_EQ(Preview->Panel1->text().left(2), "1/");
    Preview->spbNext->click();
    Second->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Second.isNull());
    EXPECT_GE(Preview->Previewer->GetPageCount(), 3);
    const QImage Img = Preview->Previewer->FPaintBox->grab().toImage();
    EXPECT_FALSE(Img.isNull());
    // The first window keeps its own page after the second is freed.
    EXPECT_EQ(Preview->Panel1->text().left(2), "2/");
}

TEST_F(PreviewTest, ArrowKeysScrollByTenPixelsWithinTheRange) {
    Open(1, 1);
    // Zooming to 200 in a 300 by 300 window gives both scroll bars room to move.
    Preview->Previewer->SetScale(200);
    Preview->resize(300, 300);
    QApplication::processEvents();
    auto* V = Preview->Previewer->verticalScrollBar();
    ASSERT_GT(V->maximum(), 20);
    KeyClick(Preview->cbxScale, Qt::Key_Down);
    KeyClick(Preview->cbxScale, Qt::Key_Down);
    // Each Down scrolls 10, so two give 20.
    EXPECT_EQ(V->value(), 20);
    for (int I = 0; I < 3; ++I)
        KeyClick(Preview->cbxScale, Qt::Key_Up);
    // Three Ups from 20 stop at 0.
    EXPECT_EQ(V->value(), 0);
    KeyClick(Preview->cbxScale, Qt::Key_Right);
    EXPECT_EQ(Preview->Previewer->horizontalScrollBar()->value(), 10);
}

// A control whose drawing fails, as an exhausted memory would make it.
class TFailingControl : public tQeControl {
public:
    using tQeControl::tQeControl;
    // Every call throws; the message is the text the test expects to see reported.
    void PrintOut(const TRect&, const QString&) override { throw std::runtime_error("Out of memory."); }
};

// Only visible preview windows count as open.
QList<TfrmPreview*> OpenPreviews() {
    QList<TfrmPreview*> Out;
    for (QWidget* W : QApplication::topLevelWidgets())
        if (auto* P = qobject_cast<TfrmPreview*>(W); P && P->isVisible()) Out.append(P);
    return Out;
}

// Rendering that fails leaves no empty preview window open: the error is
// told and the window is gone.
TEST(FailingPreview, RenderingErrorIsToldAndClosesTheWindow) {
    ui::TScriptedUi Ui;
    auto Form = FormFromText(ReportForm(Band("D", "qer_Detail", 0, 20, Field("Detail1"))));
    TQeReport* Report = FindReport(*Form);
    Report->AddFieldValue(QStringLiteral("Detail1"), QStringLiteral("row"));
    // Placed on band D, the control is drawn with the detail row, so building the preview reaches
    // PrintOut.
    auto* C = Form->Add(std::make_unique<TFailingControl>(Form.get()));
    C->Width = 10;
    C->Height = 5;
    C->SetParent(dynamic_cast<tQeBand*>(Form->FindComponent(QStringLiteral("D"))), false);

    TfrmPreview* Preview = nullptr;
    // PreviewReport must handle the exception itself and return null.
    EXPECT_NO_THROW(Preview = PreviewReport(*Report));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Preview, nullptr);
    EXPECT_TRUE(OpenPreviews().isEmpty());
    ASSERT_EQ(Ui.Messages.size(), 1u);
    // The message shown is the exception's text.
    EXPECT_EQ(Ui.Messages[0].Text, "Out of memory.");
    EXPECT_EQ(Ui.Messages[0].Icon, ui::TMsgIcon::Error);
    // Any preview left open is freed so no later test finds it.
    qDeleteAll(OpenPreviews());
    FreeQePrinter();
}

TEST(EmptyPreview, ReportWithoutPagesShowsAWhiteBoxAndOneOfZero) {
    QPointer<TfrmPreview> P = new TfrmPreview;
    // With no pages the label reads 1/0, and the paging buttons leave it as it is.
    P->ShowFirstPage();
    EXPECT_EQ(P->Panel1->text(), "1/0");
    P->spbLast->click();
    P->spbNext->click();
    EXPECT_EQ(P->Panel1->text(), "1/0");
    const QImage Img = P->Previewer->FPaintBox->grab().toImage();
    // The page box is white at its centre.
    EXPECT_EQ(Img.pixel(Img.width() / 2, Img.height() / 2), QColor(Qt::white).rgb());
    delete P.data();
}

TEST_F(PreviewTest, ClosingIsRefusedWhilePrinting) {
    Open(1, 1);
    // FPrinting is set by hand to stand for a print in progress; Close is refused while it is
    // true.
    Preview->Previewer->FPrinting = true;
    Preview->btnClose->click();
    EXPECT_TRUE(Preview->isVisible());
    Preview->Previewer->FPrinting = false;
    Preview->btnClose->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Preview.isNull());
}

TEST_F(PreviewTest, AnOpenPreviewDoesNotKeepTheProgramRunning) {
    Open(3, 3);
    QWidget Main;
    Main.show();
    bool LastClosed = false;
    const auto Connection =
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&] { LastClosed = true; });
    // The program's loop sees the main window close, then ends in any case.
    bool EndedWithMain = false;
    // LastClosed is already true right after the main window closes, which shows the open preview
    // does not count as a window keeping the program running. quit is posted so exec returns.
    QTimer::singleShot(0, &Main, [&] {
        Main.close();
        EndedWithMain = LastClosed;
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    QApplication::exec();
    QObject::disconnect(Connection);
    EXPECT_TRUE(EndedWithMain);
    // Quitting closed the preview, which freed itself.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Preview.isNull());
}

TEST(MainWindowReport, ReportButtonIsIgnoredWhileBusy) {
    ui::TScriptedUi Ui;
    TfmMain Main;
    const auto Before = QApplication::topLevelWidgets();
    {
        // The guard marks the program busy for this block only.
        ui::TBusyGuard Busy;
        Main.btnReportClick();
    }
    // The number of top-level widgets is unchanged: no preview window was opened, and no message
    // was shown.
    EXPECT_EQ(QApplication::topLevelWidgets().size(), Before.size());
    EXPECT_TRUE(Ui.Messages.empty());
}

TEST(MainWindowReport, ReportButtonOpensAPreviewOfTheTrees) {
    ui::TScriptedUi Ui;
    TfmMain Main;
    const auto Before = QApplication::topLevelWidgets();
    Main.btnReportClick();
    EXPECT_TRUE(Ui.Messages.empty()) << (Ui.Messages.empty() ? "" : Ui.Messages[0].Text.toStdString());
    TfrmPreview* Preview = nullptr;
    // The preview is the top-level window that was not there before the click.
    for (QWidget* W : QApplication::topLevelWidgets())
        if (auto* P = qobject_cast<TfrmPreview*>(W); P && !Before.contains(W))
            Preview = P;
    ASSERT_NE(Preview, nullptr);
    // The main window's own trees fit on one page.
    EXPECT_EQ(Preview->Panel1->text(), "1/1");
    delete Preview;
    FreeQePrinter();
}

}  // namespace
