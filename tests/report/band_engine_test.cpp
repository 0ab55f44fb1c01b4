// Page target and band engine: page metrics, scaling, band roles and tags,
// page breaks, groups and clipping.
#include "ReportComponents.h"
#include "report_util.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Each test starts at 96 pixels per inch and portrait orientation, and TearDown frees the shared
// printer. Pages and Log are shared by every render within one test.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The page sizes in the tests below, such as A4 at 794 x 1123, assume 96 pixels per inch.
        // The size test changes the setting per case and relies on this reset for the next test.
        SetScreenPixelsPerInch(96);
        QePrinter().SetOrientation(poPortrait);
    }
    void TearDown() override { FreeQePrinter(); }

    // Renders the form; returns the page count.
    int Render(TReportForm& Form) {
        // Returns Pages.Count() as it stands after BuildPages has filled Pages.
        FindReport(Form)->BuildPages(Pages);
        return Pages.Count();
    }
    tPages Pages;
    // Controls added with AddLog append their band's name here each time the band prints, so the
    // log records print order.
    std::vector<QString> Log;
};

TEST_F(EngineTest, PageSizesFollowPaperOrientationAndResolution) {
    struct Case {
        tPapersize Paper;
        TPrinterOrientation Orientation;
        int Ppi, Width, Height;
    };
    // Landscape swaps width and height: A4 becomes 1123 x 794. 120 pixels per inch scales A4 by
    // 1.25, giving 992 x 1403.
    const Case Cases[] = {{qer_A4, poPortrait, 96, 794, 1123},   {qer_A4, poLandscape, 96, 1123, 794},
                          {qer_A5, poPortrait, 96, 559, 794},    {qer_Letter, poPortrait, 96, 813, 1054},
                          {qer_Legal, poPortrait, 96, 813, 1342}, {qer_A4, poPortrait, 120, 992, 1403}};
    for (const Case& C : Cases) {
        SetScreenPixelsPerInch(C.Ppi);
        TQePrinter P;
        P.SetPaperSize(C.Paper);
        P.SetOrientation(C.Orientation);
        // Streaming the case keys names the failing case in the message.
        EXPECT_EQ(P.GetPageWidth(), C.Width) << C.Paper << "/" << C.Orientation << "/" << C.Ppi;
        EXPECT_EQ(P.GetPageHeight(), C.Height) << C.Paper << "/" << C.Orientation << "/" << C.Ppi;
    }
}

TEST_F(EngineTest, ScalingAndMargins) {
    auto Form = FormFromText(ReportForm(""));
    TQeReport* R = FindReport(*Form);
    // 13 and 14 both scale to 14.
    EXPECT_EQ(R->ScaleY(13), 14);
    EXPECT_EQ(R->ScaleY(14), 14);
    // The pixel margin for each size in millimetres: 10 mm gives 38, 20 gives 76 and 25 gives 95.
    for (auto [MM, Px] : {std::pair{10, 38}, {20, 76}, {25, 95}}) {
        R->SetLeftMarginMM(MM);
        EXPECT_EQ(R->LeftMarginPx(), Px) << MM;
    }
    // A 210 mm left margin is not taken and leaves the 25 set in the loop, while 209 is taken. A
    // negative right margin ends at 0.
    R->SetLeftMarginMM(210);
    EXPECT_EQ(R->LeftMarginMM, 25);
    R->SetLeftMarginMM(209);
    EXPECT_EQ(R->LeftMarginMM, 209);
    R->SetRightMarginMM(-1);
    EXPECT_EQ(R->RightMarginMM, 0);
}

TEST_F(EngineTest, BandListSortsByTopKeepingTheOrderOfEqualTops) {
    // AddSorted orders bands by Top. A and C share Top 40 and keep their insertion order, A before
    // C.
    tBandList L;
    tQeBand A(nullptr), B(nullptr), C(nullptr), D(nullptr);
    A.Top = 40, B.Top = 10, C.Top = 40, D.Top = 0;
    for (tQeBand* X : {&A, &B, &C, &D})
        L.AddSorted(X);
    EXPECT_EQ(L.Items(), (std::vector<tQeBand*>{&D, &B, &A, &C}));
}

TEST_F(EngineTest, DetailHeaderAndFooterFrameTheRowsOfTheirDetail) {
    // The expected log starts with PF ahead of the title and ends with PF again; the detail prints
    // once per row, between DH and DF.
    auto Form = FormFromText(ReportForm(Band("T", "qer_Title", 0, 10) + Band("DH", "qer_DetailHeader", 10, 10) +
                                        Band("D", "qer_Detail", 20, 10, Field("Rows")) +
                                        Band("DF", "qer_DetailFooter", 30, 10) + Band("PF", "qer_PageFooter", 40, 10)));
    for (const char* B : {"T", "DH", "D", "DF", "PF"})
        AddLog(*Form, B, &Log);
    FindReport(*Form)->AddFieldValue("Rows", "1");
    FindReport(*Form)->AddFieldValue("Rows", "2");
    FindReport(*Form)->AddFieldValue("Rows", "3");
    EXPECT_EQ(Render(*Form), 1);
    EXPECT_EQ(Log, (std::vector<QString>{"PF", "T", "DH", "D", "D", "D", "DF", "PF"}));
    // The detail header, detail and detail footer all end with Tag 2.
    for (const char* B : {"DH", "D", "DF"})
        EXPECT_EQ(Form->FindComponent(B)->Tag, 2) << B;
}

TEST_F(EngineTest, RowsBreakIntoPages) {
    // Page bottom 1123 - 24 = 1099; headers take 100 rows of pixels, each
    // detail row 20, so 49 rows fit a page.
    for (auto [Rows, Pages] : {std::pair{0, 1}, {1, 1}, {49, 1}, {50, 2}, {98, 2}, {99, 3}}) {
        auto Form = FormFromText(ReportForm(Band("PH", "qer_PageHeader", 0, 99) +
                                            Band("D", "qer_Detail", 100, 20, Field("Rows")) +
                                            Band("PF", "qer_PageFooter", 200, 23)));
        for (int I = 0; I < Rows; ++I)
            FindReport(*Form)->AddFieldValue("Rows", QString::number(I));
        EXPECT_EQ(Render(*Form), Pages) << Rows << " rows";
    }
}

TEST_F(EngineTest, NewPageBandStartsTheNextDetailOnANewPage) {
    // The NewPage band between the two details sends D2 to a second page.
    auto Form = FormFromText(ReportForm(Band("D1", "qer_Detail", 0, 10, Field("A")) +
                                        Band("NP", "qer_NewPage", 10, 10) +
                                        Band("D2", "qer_Detail", 20, 10, Field("B"))));
    EXPECT_EQ(Render(*Form), 2);
}

TEST_F(EngineTest, GroupHeaderAndFooterFollowTheLinkedField) {
    // The link groups D by the Key field, with GH before each group and GF after it. Values A, A,
    // B make two groups.
    auto Form = FormFromText(ReportForm(Band("D", "qer_Detail", 0, 10, Field("Key")) +
                                        Band("GH", "qer_GroupHeader", 20, 10) +
                                        Band("GF", "qer_GroupFooter", 30, 10) +
                                        "object L: TQeDetailLink\n GroupBand = D\n GroupHeader = GH\n"
                                        " GroupFooter = GF\n DataSource = Key\nend\n"));
    AddLog(*Form, "GH", &Log);
    // Passing the field name logs the band name and the field value, as in "D:A".
    AddLog(*Form, "D", &Log, "Key");
    AddLog(*Form, "GF", &Log);
    for (const char* V : {"A", "A", "B"})
        FindReport(*Form)->AddFieldValue("Key", V);
    Render(*Form);
    EXPECT_EQ(Log, (std::vector<QString>{"GH", "D:A", "D:A", "GF", "GH", "D:B", "GF"}));
}

TEST_F(EngineTest, RowOverflowRepeatsPageDetailAndGroupHeadersOnTheNewPage) {
    // A 600-pixel detail below three 10-pixel bands ends at 630; a second one would end at 1230,
    // past the page. The second row therefore goes to page 2, where PH, DH and GH print again even
    // though Key has not changed.
    auto Form = FormFromText(ReportForm(Band("PH", "qer_PageHeader", 0, 10) + Band("DH", "qer_DetailHeader", 10, 10) +
                                        Band("D", "qer_Detail", 20, 600, Field("Key")) +
                                        Band("GH", "qer_GroupHeader", 30, 10) +
                                        "object L: TQeDetailLink\n GroupBand = D\n GroupHeader = GH\n"
                                        " DataSource = Key\nend\n"));
    for (const char* B : {"PH", "DH", "GH"})
        AddLog(*Form, B, &Log);
    AddLog(*Form, "D", &Log, "Key");
    FindReport(*Form)->AddFieldValue("Key", "A");
    FindReport(*Form)->AddFieldValue("Key", "A");
    EXPECT_EQ(Render(*Form), 2);
    EXPECT_EQ(Log, (std::vector<QString>{"PH", "DH", "GH", "D:A", "PH", "DH", "GH", "D:A"}));
}

// A detail band that grows with its wrapped fields: each field keeps every
// letter of its row within its column, breaking a word longer than the
// column inside it; the band takes the taller field, so that the next row
// starts below both and the two columns stay row beside row; and a row that
// has no room left above the page footer moves to the next page whole.
TEST_F(EngineTest, WrappedFieldsGrowTheirBandAndKeepRowsBesideEachOther) {
    // Builds the definition text of a 100-wide, word-wrapped field at the given Left.
    const auto Wrapped = [](const std::string& Name, int Left) {
        return "object " + Name + ": TQeField\n Left = " + std::to_string(Left) +
               "\n Top = 0\n Width = 100\n Height = 12\n WordWrap = True\nend\n";
    };
    auto Form = FormFromText(ReportForm(Band("PH", "qer_PageHeader", 0, 99) +
                                        Band("D", "qer_Detail", 100, 20,
                                             " ClipMode = cm_Expand\n" + Wrapped("A", 0) + Wrapped("B", 200)) +
                                        Band("PF", "qer_PageFooter", 200, 23)));
    const QString Long = QStringLiteral("SALARY BETWEEN 0 AND 100 AND COMMISSION IS NOT NULL AND END_LEFT = 1");
    struct Row {
        QString A, B;
    };
    // Forty rows of one line fill the page to 900 of 1099: the next row,
    // taller than the 199 rows left, starts page 2.
    std::vector<Row> Rows;
    for (int I = 0; I < 40; ++I)
        Rows.push_back({QStringLiteral("r%1").arg(I), QStringLiteral("s%1").arg(I)});
    // Row 40 is four copies of Long and must move to page 2 whole. Row 42 puts a run of 60 W's in
    // column B, which is one word wider than the column, and row 43 wraps column B.
    Rows.push_back({Long + Long + Long + Long, QStringLiteral("tall")});
    Rows.insert(Rows.end(), {{Long, "short"}, {"x", QString(60, QLatin1Char('W'))}, {"y", Long + Long}});
    for (const Row& R : Rows) {
        FindReport(*Form)->AddFieldValue("A", R.A);
        FindReport(*Form)->AddFieldValue("B", R.B);
    }
    ASSERT_EQ(Render(*Form), 2);

    // The lines of each printed row, column by column, in print order.
    struct Printed {
        int Page;
        std::vector<const TPageText*> Lines[2];
    };
    std::vector<Printed> Printings;
    // A printing is one row's lines. A new one starts on a page change, or when a column-0 line
    // arrives after the current row's column-1 lines have begun. This relies on each row emitting
    // its column A lines before its B lines.
    for (int N = 0; N < Pages.Count(); ++N)
        for (const TPageOp& Op : Pages.Page(N)->Ops()) {
            const auto* T = std::get_if<TPageText>(&Op);
            // Skips page header texts above 100 and page footer texts from 1099 down.
            if (!T || T->Box.top() < 100 || T->Box.top() >= 1099)
                continue;
            const int Column = T->Box.left() == 0 ? 0 : 1;
            if (Printings.empty() || Printings.back().Page != N || (Column == 0 && !Printings.back().Lines[1].empty()))
                Printings.push_back({N, {}});
            Printings.back().Lines[Column].push_back(T);
        }
    // There must be exactly one printing per row.
    ASSERT_EQ(Printings.size(), Rows.size());
    EXPECT_EQ(Printings[39].Page, 0);
    EXPECT_EQ(Printings[40].Page, 1);
    // The moved row starts right below the page header, at 100.
    EXPECT_EQ(Printings[40].Lines[0].front()->Box.top(), 100);
    for (std::size_t K = 0; K < Rows.size(); ++K) {
        SCOPED_TRACE(K);
        const Printed& P = Printings[K];
        const QString Texts[2] = {Rows[K].A, Rows[K].B};
        int Bottom = 0;
        for (int Column = 0; Column < 2; ++Column) {
            ASSERT_FALSE(P.Lines[Column].empty());
            QString Whole;
            for (const TPageText* T : P.Lines[Column]) {
                Whole += T->Text;
                // The width is measured on the trimmed text, so spaces left at a line break do not
                // count toward the 100-pixel column.
                EXPECT_LE(QFontMetricsF(T->Font).horizontalAdvance(T->Text.trimmed()), 100) << T->Text.toStdString();
                EXPECT_LE(T->Box.right(), Column * 200 + 100);
                EXPECT_LE(T->Box.bottom(), 1099 - 1);
                Bottom = std::max(Bottom, T->Box.bottom());
            }
            EXPECT_EQ(Whole, Texts[Column]);
        }
        // Both columns of a row start at the same top.
        EXPECT_EQ(P.Lines[0].front()->Box.top(), P.Lines[1].front()->Box.top());
        if (K + 1 < Rows.size() && Printings[K + 1].Page == P.Page) {
            // The next row starts below the bottom of the row's taller column.
            EXPECT_GT(Printings[K + 1].Lines[0].front()->Box.top(), Bottom);
        }
    }
    // Row 40 wraps into more than ten lines, and row 42's run of W's breaks into more than one
    // line.
    EXPECT_GT(Printings[40].Lines[0].size(), 10u);
    EXPECT_GT(Printings[42].Lines[1].size(), 1u);
}

// A row taller than a page goes on over the next pages, below their
// headers and above their footers, each line of its texts whole on one page
// however far apart their lines lie; the rows after it follow it.
TEST_F(EngineTest, RowTallerThanAPageGoesOnOverTheNextPages) {
    // Column A uses font height -11 and column B -15, so the lines of the two columns fall at
    // different tops.
    const auto Wrapped = [](const std::string& Name, int Left, int FontHeight) {
        return "object " + Name + ": TQeField\n Left = " + std::to_string(Left) +
               "\n Top = 0\n Width = 100\n Height = 12\n WordWrap = True\n ParentFont = False\n Font.Height = " +
               std::to_string(FontHeight) + "\nend\n";
    };
    auto Form = FormFromText(ReportForm(
        Band("PH", "qer_PageHeader", 0, 99) +
        Band("D", "qer_Detail", 100, 20, " ClipMode = cm_Expand\n" + Wrapped("A", 0, -11) + Wrapped("B", 200, -15)) +
        Band("PF", "qer_PageFooter", 200, 23)));
    AddLog(*Form, "PH", &Log);
    QString Huge;
    // Huge holds the 400 words "W0 " to "W399 "; column B gets its first half.
    for (int I = 0; I < 400; ++I)
        Huge += QStringLiteral("W%1 ").arg(I);
    const QString Texts[2][3] = {{"before", Huge, "after"}, {"b", Huge.left(Huge.size() / 2), "a"}};
    for (int Row = 0; Row < 3; ++Row) {
        FindReport(*Form)->AddFieldValue("A", Texts[0][Row]);
        FindReport(*Form)->AddFieldValue("B", Texts[1][Row]);
    }
    const int Count = Render(*Form);
    ASSERT_GE(Count, 3);
    // PH logs once per print, so one entry per page means the header printed on every page.
    EXPECT_EQ(Log.size(), std::size_t(Count));
    for (int Column = 0; Column < 2; ++Column) {
        SCOPED_TRACE(Column);
        QStringList Lines;
        std::vector<std::pair<int, int>> Places;  // page and top of each line
        for (int N = 0; N < Count; ++N)
            for (const TPageOp& Op : Pages.Page(N)->Ops())
                if (const auto* T = std::get_if<TPageText>(&Op); T && T->Box.left() == Column * 200) {
                    EXPECT_GE(T->Box.top(), 100) << N;
                    EXPECT_LE(T->Box.bottom(), 1099 - 1) << N;
                    // Each line box is at least one font line tall, so no line is cut off at a
                    // page edge.
                    EXPECT_GE(T->Box.height(), QFontMetrics(T->Font).height()) << T->Text.toStdString();
                    Lines.append(T->Text);
                    Places.push_back({N, T->Box.top()});
                }
        ASSERT_GE(Lines.size(), 3);
        EXPECT_EQ(Lines.front(), Texts[Column][0]);
        EXPECT_EQ(Lines.back(), Texts[Column][2]);
        // The middle lines, joined with no separator, must rebuild the tall text exactly: no line
        // is dropped or repeated across the breaks.
        EXPECT_EQ(Lines.mid(1, Lines.size() - 2).join(QString()), Texts[Column][1]);
        // The tall row starts on page 1, right below the row before it, and
        // the row after it follows on the last page.
        EXPECT_EQ(Places[1].first, 0);
        // The detail band is 20 high, so the tall row's first line sits 20 below the "before" row.
        EXPECT_EQ(Places[1].second, Places[0].second + 20);
        EXPECT_EQ(Places.back().first, Count - 1);
    }
}

TEST_F(EngineTest, ClipModeDecidesWhetherControlsOutsideTheBandPrint) {
    // A control at Top 50 lies outside the 10-high band. Only cm_Clip keeps it from printing.
    for (auto [Mode, Printed] : {std::pair{"cm_Clip", false}, {"cm_Overwrite", true}, {"cm_Expand", true}}) {
        auto Form = FormFromText(ReportForm(Band("D", "qer_Detail", 0, 10, std::string(" ClipMode = ") + Mode + "\n")));
        TLogControl* C = AddLog(*Form, "D", &Log);
        C->Top = 50;
        // Log is shared across the loop, so it is cleared before each render.
        Log.clear();
        Render(*Form);
        EXPECT_EQ(!Log.empty(), Printed) << Mode;
    }
}

TEST_F(EngineTest, AltColorFillsEverySecondPrinting) {
    auto Form = FormFromText(ReportForm(Band("D", "qer_Detail", 0, 20,
                                             " AltColor = True\n Color = clRed\n" + Field("Rows", 400))));
    for (const char* V : {"1", "2", "3", "4"})
        FindReport(*Form)->AddFieldValue("Rows", V);
    Render(*Form);
    // The page is replayed at its own size, so pixel positions match page coordinates.
    QImage Img(794, 1123, QImage::Format_RGB32);
    Img.fill(Qt::white);
    QPainter P(&Img);
    Pages.Page(0)->StretchDraw(P, QRectF(0, 0, 794, 1123));
    P.end();
    std::vector<bool> Red;
    for (int Row = 0; Row < 4; ++Row)
        Red.push_back(Img.pixel(10, Row * 20 + 10) == QColor(Qt::red).rgb());
    EXPECT_EQ(Red, (std::vector<bool>{false, true, false, true}));
}

// A label prints in the font it has when printed, whatever it printed in
// before: changed on the label or on the band it takes its font from.
TEST_F(EngineTest, TextsPrintInTheFontTheirLabelHasNow) {
    auto Form = FormFromText(ReportForm(Band("D", "qer_Detail", 0, 40, Field("Rows"))));
    FindReport(*Form)->AddFieldValue("Rows", "row");
    auto* Field = dynamic_cast<TQeField*>(Form->FindComponent("Rows"));
    auto* Detail = dynamic_cast<tQeBand*>(Form->FindComponent("D"));
    // Renders again and returns the font of the first text on page 1, or a default QFont if no
    // text printed.
    auto FontPrinted = [&] {
        Render(*Form);
        for (const TPageOp& Op : Pages.Page(0)->Ops())
            if (const auto* T = std::get_if<TPageText>(&Op))
                return T->Font;
        return QFont();
    };
    EXPECT_EQ(FontPrinted().pixelSize(), 11);
    struct Change {
        const char* What;
        std::function<void()> Apply;
        int PixelSize;
        bool Bold;
    };
    // The changes build on each other. The band's -20 gives 20 pixels, then bold is added, then
    // the field leaves its parent's font for -13, which gives 13 pixels and not bold.
    const Change Changes[] = {
        {"band font", [&] { Detail->Font.Height = -20; Detail->ParentFont = false; }, 20, false},
        {"band bold", [&] { Detail->Font.Bold = true; }, 20, true},
        {"own font", [&] { Field->ParentFont = false; Field->Font.Height = -13; }, 13, false},
    };
    for (const Change& C : Changes) {
        C.Apply();
        const QFont F = FontPrinted();
        EXPECT_EQ(F.pixelSize(), C.PixelSize) << C.What;
        EXPECT_EQ(F.bold(), C.Bold) << C.What;
    }
}

// Replays page 1 into an image of the page size.
QImage PageImage(const tPages& Pages) {
    // Replays page 1 at its own size onto a white image.
    QImage Img(794, 1123, QImage::Format_RGB32);
    Img.fill(Qt::white);
    QPainter P(&Img);
    Pages.Page(0)->StretchDraw(P, QRectF(0, 0, 794, 1123));
    return Img;
}

// A pixel counts as dark when its gray value is below 128.
bool Dark(const QImage& Img, int X, int Y) { return qGray(Img.pixel(X, Y)) < 128; }

TEST_F(EngineTest, ShapesDrawLinesAndCentredCircles) {
    auto Form = FormFromText(ReportForm(Band("D", "qer_Detail", 0, 200,
                                             "object Line: TQeShape\n Left = 100\n Top = 10\n Width = 200\n"
                                             " Height = 1\nend\n"
                                             "object Circle: TQeShape\n Left = 100\n Top = 50\n Width = 100\n"
                                             " Height = 60\n Shape = stCircle\n Pen.Width = 0\nend\n")));
    Render(*Form);
    const QImage Img = PageImage(Pages);
    // The line's print rectangle is 200 x 2 after scaling: one pixel high
    // still prints a line, across its whole width.
    EXPECT_TRUE(Dark(Img, 101, 10));
    EXPECT_TRUE(Dark(Img, 298, 10));
    // The line spans 200 pixels from x 100, so x 302 lies beyond its end.
    EXPECT_FALSE(Dark(Img, 302, 10));
    // The circle sits in the 60 x 60 box starting 20 pixels right of the
    // rectangle's left edge: its leftmost point at x 120, its rightmost at 179.
    EXPECT_TRUE(Dark(Img, 120, 80) || Dark(Img, 121, 80));
    EXPECT_FALSE(Dark(Img, 110, 80));
    EXPECT_TRUE(Dark(Img, 179, 80) || Dark(Img, 180, 80));
    EXPECT_FALSE(Dark(Img, 190, 80));
}

TEST_F(EngineTest, ImageWithoutBitmapPrintsADashDotFrame) {
    auto Form = FormFromText(ReportForm(
        Band("D", "qer_Detail", 0, 200, "object I: tQeImage\n Left = 10\n Top = 10\n Width = 100\n Height = 100\nend\n")));
    Render(*Form);
    const QImage Img = PageImage(Pages);
    // Counts dark pixels along the top edge at y 10, from x 10 to 109. Between 31 and 94 of the
    // 100 means a broken line, and the centre stays blank.
    int DarkOnTop = 0;
    for (int X = 10; X < 110; ++X)
        DarkOnTop += Dark(Img, X, 10);
    EXPECT_GT(DarkOnTop, 30);
    EXPECT_LT(DarkOnTop, 95);  // dashed, not solid
    EXPECT_FALSE(Dark(Img, 60, 60));
}

// Picture data as a definition file carries it: class name, then for a
// bitmap its size and a BMP file.
std::string PictureData(const char* Class, const QImage& Img) {
    // The first byte holds the length of the class name, so "TBitmap" starts with 7. A bitmap then
    // adds its BMP size as four little-endian bytes, followed by the BMP bytes.
    std::string D(1, char(std::strlen(Class)));
    D += Class;
    if (std::string(Class) == "TBitmap") {
        QByteArray Bmp;
        QBuffer Buf(&Bmp);
        Buf.open(QIODevice::WriteOnly);
        Img.save(&Buf, "BMP");
        const auto N = std::uint32_t(Bmp.size());
        for (int I = 0; I < 4; ++I)
            D += char((N >> (8 * I)) & 0xFF);
        D += Bmp.toStdString();
    }
    return D;
}

std::string Hex(const std::string& Bytes) {
    // Each byte becomes two uppercase digits, high nibble first, so byte 10 gives "0A".
    static const char Digits[] = "0123456789ABCDEF";
    std::string R;
    for (unsigned char C : Bytes) {
        R += Digits[C >> 4];
        R += Digits[C & 15];
    }
    return R;
}

TEST_F(EngineTest, CentredBitmapKeepsItsPlaceInTheControl) {
    QImage Black(20, 20, QImage::Format_RGB32);
    Black.fill(Qt::black);
    // With Stretch off, the 20 x 20 black bitmap is centred in the 100 x 100 control and covers 40
    // to 59. Pixels at 42 and 50 are dark, while 30 and 70 stay white.
    const std::string Image = "object I: tQeImage\n Left = 0\n Top = 0\n Width = 100\n Height = 100\n"
                              " Stretch = False\n Picture.Data = {" +
                              Hex(PictureData("TBitmap", Black)) + "}\nend\n";
    auto Form = FormFromText(ReportForm(Band("D", "qer_Detail", 0, 200, Image)));
    Render(*Form);
    const QImage Img = PageImage(Pages);
    EXPECT_TRUE(Dark(Img, 50, 50));
    EXPECT_TRUE(Dark(Img, 42, 42));
    EXPECT_FALSE(Dark(Img, 30, 30));
    EXPECT_FALSE(Dark(Img, 70, 70));

    // Any other kind of graphic is no bitmap: only the frame prints.
    const std::string Icon = "object I: tQeImage\n Left = 0\n Top = 0\n Width = 100\n Height = 100\n"
                             " Picture.Data = {" + Hex(PictureData("TIcon", Black)) + "}\nend\n";
    auto IconForm = FormFromText(ReportForm(Band("D", "qer_Detail", 0, 200, Icon)));
    Render(*IconForm);
    EXPECT_FALSE(Dark(PageImage(Pages), 50, 50));
}

}  // namespace
