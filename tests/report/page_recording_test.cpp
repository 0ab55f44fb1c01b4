// Recorded pages keep what was drawn as drawing requests; shown or printed,
// they look exactly as the vector pictures the pages were once recorded as:
// every page of the program's report and of a form with every kind of
// control, at every zoom of the preview and at twice the resolution, as a
// printer takes them.
#include "ReportComponents.h"
#include "report_util.h"
#include "ui/UiServices.h"
#include "widgets/ScriptedUi.h"

#include <QImage>
#include <QPainter>
#include <QPicture>

#include <gtest/gtest.h>


namespace {

// The report definition file lies in the build directory, where LoadReportForm reads it.
const QString ProgramReport = QStringLiteral(TAVREL_BINARY_DIR "/DIFFRPT.RPT");

// The page as a picture recording, made and replayed as pages once were: the
// same drawing calls on a picture's painter, replayed stretched with the share
// of scaling the picture brings itself taken out.
QImage AsPicture(const TDrawMetaFile& Page, const QSize& Size, int Dpi) {
    QPicture Picture;
    Picture.setBoundingRect(QRect(0, 0, Page.Width(), Page.Height()));
    {
        // The recording painter lives in this block, so the picture is closed before it is
        // replayed below.
        QPainter Rec(&Picture);
        Rec.setClipRect(QRect(0, 0, Page.Width(), Page.Height()));
        Rec.setClipping(false);
        for (const TPageOp& Op : Page.Ops())
            DrawPageOp(Rec, Op);
    }
    // Set once more after the painter has closed, so replay treats the whole page as the picture's
    // area, whatever the recording left there.
    Picture.setBoundingRect(QRect(0, 0, Page.Width(), Page.Height()));
    QImage Img(Size, QImage::Format_RGB32);
    // The target DPI is stored as dots per metre, at 0.0254 metres to the inch. For example, 96
    // dpi gives 3780.
    Img.setDotsPerMeterX(qRound(Dpi / 0.0254));
    Img.setDotsPerMeterY(qRound(Dpi / 0.0254));
    Img.fill(Qt::white);
    QPainter P(&Img);
    // Replaying a QPicture scales it by the ratio of the target's logical DPI to the picture's.
    // Dividing that ratio out leaves only the page-to-image stretch. For example, a 192-dpi image
    // replaying a 96-dpi picture gives Dev 2, which halves the scale here.
    const double DevX = double(Img.logicalDpiX()) / Picture.logicalDpiX();
    const double DevY = double(Img.logicalDpiY()) / Picture.logicalDpiY();
    P.scale(double(Size.width()) / Page.Width() / DevX, double(Size.height()) / Page.Height() / DevY);
    // The clip is in page coordinates because the scale is already set, so nothing drawn outside
    // the page lands in the image.
    P.setClipRect(QRect(0, 0, Page.Width(), Page.Height()), Qt::IntersectClip);
    P.drawPicture(0, 0, Picture);
    return Img;
}

// The engine's own drawing path: the recorded page stretched to fill the whole image.
QImage AsShown(const TDrawMetaFile& Page, const QSize& Size, int Dpi) {
    QImage Img(Size, QImage::Format_RGB32);
    Img.setDotsPerMeterX(qRound(Dpi / 0.0254));
    Img.setDotsPerMeterY(qRound(Dpi / 0.0254));
    Img.fill(Qt::white);
    QPainter P(&Img);
    Page.StretchDraw(P, QRectF(QPointF(0, 0), QSizeF(Size)));
    return Img;
}

// Both images must have the same size and a 32-bit format. The two builders above always give
// both, so each scan line can be read as QRgb values.
int DifferingPixels(const QImage& A, const QImage& B) {
    int N = 0;
    for (int Y = 0; Y < A.height(); ++Y) {
        const auto* LA = reinterpret_cast<const QRgb*>(A.constScanLine(Y));
        const auto* LB = reinterpret_cast<const QRgb*>(B.constScanLine(Y));
        for (int X = 0; X < A.width(); ++X)
            N += LA[X] != LB[X];
    }
    return N;
}

class PageRecording : public ::testing::Test {
protected:
    // The printer object is freed before and after each test, so no state left by another test
    // reaches the page sizes measured here.
    void SetUp() override {
        FreeQePrinter();
        SetScreenPixelsPerInch(96);
    }
    void TearDown() override { FreeQePrinter(); }

    // Every page against its picture, at the preview's zoom values and, as a
    // printer would take it, at twice the resolution.
    void ExpectPicturesOf(const tPages& Pages) {
        // Without this, a report that made no pages would pass having compared nothing.
        ASSERT_GT(Pages.Count(), 0);
        struct View {
            int Percent, Dpi;
        };
        for (int N = 0; N < Pages.Count(); ++N) {
            const TDrawMetaFile& Page = *Pages.Page(N);
            for (const View V : {View{100, 96}, View{75, 96}, View{50, 96}, View{25, 96}, View{150, 96},
                                 View{200, 96}, View{200, 192}}) {
                SCOPED_TRACE(testing::Message() << "page " << N + 1 << " at " << V.Percent << "% and " << V.Dpi
                                                << " dpi");
                // For example, a page 794 pixels wide at 75% is 595.5 before RoundEven.
                const QSize Size(RoundEven(V.Percent * Page.Width() / 100.0),
                                 RoundEven(V.Percent * Page.Height() / 100.0));
                // Exact equality is required: one differing pixel fails the view.
                EXPECT_EQ(DifferingPixels(AsShown(Page, Size, V.Dpi), AsPicture(Page, Size, V.Dpi)), 0);
            }
        }
    }
    ui::TScriptedUi Ui;
    tPages Pages;
};

TEST_F(PageRecording, ProgramReportLooksAsItsPictures) {
    TQeReport* Report = nullptr;
    std::unique_ptr<TReportForm> Form;
    // LoadReportForm fills Report and Form and returns false when the file cannot be loaded.
    ASSERT_TRUE(LoadReportForm(ProgramReport, Report, Form));
    Report->AddFieldValue(QStringLiteral("Schema1"), QStringLiteral("DEVEL@tavrel_demo.db"));
    Report->AddFieldValue(QStringLiteral("Schema2"), QStringLiteral("PROD_gjpqy@tavrel_demo.db"));
    // 80 rows, each with a short Detail1 line and a Detail2 line too long for its column. The
    // column wraps Detail2, so each row takes two lines, which makes the three pages expected
    // below.
    for (int I = 0; I < 80; ++I) {
        Report->AddFieldValue(QStringLiteral("Detail1"), QStringLiteral("    +EMP_%1_gjpqy PRIME_ÉTÉ").arg(I));
        Report->AddFieldValue(QStringLiteral("Detail2"),
                              QStringLiteral("      |ENAME_%1 (VARCHAR2, 20) & a name far too long for its "
                                             "column, wrapped within it")
                                  .arg(I));
    }
    Report->BuildPages(Pages);
    // Each row of two lines.
    ASSERT_EQ(Pages.Count(), 3);
    ExpectPicturesOf(Pages);
}

// This builds definition text for a 120 by 30 label at Left and Top, with Props inserted as extra
// property lines before end.
std::string Label(const std::string& Name, int Left, int Top, const std::string& Props) {
    return "object " + Name + ": TQeLabel\n Left = " + std::to_string(Left) + "\n Top = " + std::to_string(Top) +
           "\n Width = 120\n Height = 30\n" + Props + "end\n";
}

// Labels (opaque and wrapped, centred with a styled font, right-aligned, non-ASCII), three shapes,
// a line, an empty image frame, stretched and unstretched bitmaps and a second detail band with
// rows all go on the page.
TEST_F(PageRecording, EveryKindOfControlLooksAsItsPicture) {
    // Every pixel gets its own colour, 15 steps across and 20 down. For example, pixel (15, 11) is
    // (225, 220, 128), so any shift in scaling shows as differing pixels.
    QImage Bitmap(16, 12, QImage::Format_RGB32);
    for (int Y = 0; Y < Bitmap.height(); ++Y)
        for (int X = 0; X < Bitmap.width(); ++X)
            Bitmap.setPixel(X, Y, qRgb(X * 15, Y * 20, 128));
    auto Form = FormFromText(ReportForm(
        Band("D", "qer_Detail", 0, 300,
             " AltColor = True\n Color = clYellow\n" +
                 Label("Opaque", 10, 0, " Caption = 'On red & wrapped over two lines'\n AutoSize = False\n"
                                        " Transparent = False\n Color = clRed\n WordWrap = True\n") +
                 Label("Centred", 140, 0, " Caption = 'Centred'\n AutoSize = False\n Alignment = taCenter\n"
                                          " Font.Height = -15\n Font.Style = [fsItalic, fsUnderline]\n"
                                          " Font.Color = clBlue\n ParentFont = False\n") +
                 Label("Right", 270, 0, " Caption = 'Right'\n Alignment = taRightJustify\n") +
                 Label("Latin", 400, 0, "") + Label("Cyrillic", 530, 0, "") +
                 "object Round: TQeShape\n Left = 10\n Top = 40\n Width = 100\n Height = 60\n"
                 " Shape = stRoundRect\n Brush.Color = clLime\n Pen.Width = 3\nend\n"
                 "object Circle: TQeShape\n Left = 120\n Top = 40\n Width = 100\n Height = 60\n"
                 " Shape = stCircle\n Pen.Style = psDash\nend\n"
                 "object Square: TQeShape\n Left = 230\n Top = 40\n Width = 100\n Height = 60\n"
                 " Shape = stSquare\n Brush.Style = bsDiagCross\nend\n"
                 "object VLine: TQeShape\n Left = 340\n Top = 40\n Width = 1\n Height = 60\nend\n"
                 "object Frame: tQeImage\n Left = 10\n Top = 110\n Width = 100\n Height = 80\nend\n") +
        Band("D2", "qer_Detail", 300, 200, Field("Rows", 500))));
    // These images are added in code because their picture comes from SetPicture and not from
    // definition text. SetParent places each one on band D.
    auto AddImage = [&](const char* Name, int Left, bool Stretch) {
        auto* I = Form->Add(std::make_unique<tQeImage>(Form.get()));
        I->Name = Name;
        I->Left = Left;
        I->Top = 110;
        I->Width = 100;
        I->Height = 80;
        I->Stretch = Stretch;
        I->SetPicture(Bitmap);
        I->SetParent(dynamic_cast<tQeBand*>(Form->FindComponent(QStringLiteral("D"))), false);
    };
    // Letters beyond ASCII, which a definition file cannot carry.
    dynamic_cast<TQeLabel*>(Form->FindComponent("Latin"))->Caption = QStringLiteral("Łódź ŠČŘŽ œ ß À×");
    dynamic_cast<TQeLabel*>(Form->FindComponent("Cyrillic"))->Caption = QStringLiteral("ИМЯ Имя");
    AddImage("Stretched", 120, true);
    AddImage("Centred", 230, false);
    // Three values for Rows, so band D2 prints three times.
    for (const char* V : {"1", "2", "3"})
        FindReport(*Form)->AddFieldValue("Rows", V);
    FindReport(*Form)->BuildPages(Pages);
    ExpectPicturesOf(Pages);
}

}  // namespace
