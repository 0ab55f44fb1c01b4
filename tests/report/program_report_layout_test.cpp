// The layout of the program's own report definition, DIFFRPT.RPT, as the
// preview shows its pages: texts whole at every zoom, the page number lined
// up with the rules and the date.
#include "ReportComponents.h"
#include "ui/UiServices.h"
#include "widgets/ScriptedUi.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString ProgramReport = QStringLiteral(TAVREL_BINARY_DIR "/DIFFRPT.RPT");

// The program's report filled as the main window fills it, with names and
// rows full of underscores and descenders; Rows rows of detail. Adjust runs
// on the loaded form before the pages are built.
std::unique_ptr<tPages> BuildProgramReport(int Rows, const std::function<void(TReportForm&)>& Adjust = {}) {
    TQeReport* Report = nullptr;
    std::unique_ptr<TReportForm> Form;
    if (!LoadReportForm(ProgramReport, Report, Form))
        return nullptr;
    if (Adjust)
        Adjust(*Form);
    Report->AddFieldValue(QStringLiteral("Schema1"), QStringLiteral("DEVEL@tavrel_demo.db"));
    Report->AddFieldValue(QStringLiteral("Schema2"), QStringLiteral("PROD_gjpqy@tavrel_demo.db"));
    for (int I = 0; I < Rows; ++I) {
        Report->AddFieldValue(QStringLiteral("Detail1"), QStringLiteral("    +EMP_%1_gjpqy").arg(I));
        Report->AddFieldValue(QStringLiteral("Detail2"), QStringLiteral("      |ENAME_%1 (VARCHAR2, 20)").arg(I));
    }
    auto Pages = std::make_unique<tPages>();
    Report->BuildPages(*Pages);
    return Pages;
}

// A page as the preview shows it at Percent zoom.
QImage Render(const TDrawMetaFile& Page, int Percent) {
    const int W = RoundEven(double(Percent) * Page.Width() / 100.0);
    const int H = RoundEven(double(Percent) * Page.Height() / 100.0);
    QImage Img(W, H, QImage::Format_RGB32);
    Img.fill(Qt::white);
    QPainter P(&Img);
    Page.StretchDraw(P, QRectF(0, 0, W, H));
    P.end();
    return Img;
}

bool Dark(const QImage& Img, int X, int Y) { return qGray(Img.pixel(X, Y)) < 160; }

// Rightmost dark column within rows Y0 .. Y1 - 1, -1 when none.
int RightmostInk(const QImage& Img, int Y0, int Y1) {
    for (int X = Img.width() - 1; X >= 0; --X)
        for (int Y = std::max(0, Y0); Y < std::min(Img.height(), Y1); ++Y)
            if (Dark(Img, X, Y))
                return X;
    return -1;
}

// Rows holding a horizontal rule: dark over most of the page's width.
std::vector<int> RuleRows(const QImage& Img) {
    std::vector<int> Rows;
    for (int Y = 0; Y < Img.height(); ++Y) {
        int N = 0;
        for (int X = 0; X < Img.width(); ++X)
            N += Dark(Img, X, Y);
        if (N > Img.width() / 2)
            Rows.push_back(Y);
    }
    return Rows;
}

class ProgramReportLayout : public ::testing::Test {
protected:
    void SetUp() override {
        FreeQePrinter();
        SetScreenPixelsPerInch(96);
    }
    void TearDown() override { FreeQePrinter(); }
    ui::TScriptedUi Ui;
};

// Every fixed-size text of the definition is high enough for its font: the
// page looks the same when those texts are given all the room they like, at
// the preview's zoom values of 100% and below (where rounding is tightest).
TEST_F(ProgramReportLayout, FixedSizeTextsAreHighEnoughForTheirFontAtEveryZoom) {
    // The clock may pass a second between the two builds: fields that show
    // it show a fixed text instead, in the same font and box.
    auto StillClock = [](TReportForm& Form) {
        for (const auto& C : Form.Components())
            if (auto* F = dynamic_cast<TQeSysField*>(C.get()); F && F->DataType != qer_PageNum)
                F->SetDataType(qer_FormName);
    };
    const auto Actual = BuildProgramReport(3, StillClock);
    const auto Roomy = BuildProgramReport(3, [&](TReportForm& Form) {
        StillClock(Form);
        for (const auto& C : Form.Components())
            if (auto* L = dynamic_cast<TQeLabel*>(C.get()); L && !L->AutoSize)
                L->Height += 20;
    });
    ASSERT_TRUE(Actual && Roomy);
    ASSERT_EQ(Actual->Count(), 1);
    ASSERT_EQ(Roomy->Count(), 1);
    EXPECT_TRUE(Ui.Messages.empty());
    for (int Percent : {100, 75, 50, 25}) {
        SCOPED_TRACE(Percent);
        const QImage A = Render(*Actual->Page(0), Percent);
        const QImage B = Render(*Roomy->Page(0), Percent);
        int Differing = 0;
        for (int Y = 0; Y < A.height(); ++Y)
            for (int X = 0; X < A.width(); ++X)
                Differing += A.pixel(X, Y) != B.pixel(X, Y);
        EXPECT_EQ(Differing, 0);
    }
}

// "Page n" ends where the rule above it and the date at the top end, whatever
// the number of digits.
TEST_F(ProgramReportLayout, PageNumberEndsWithTheRuleAndTheDate) {
    const auto Pages = BuildProgramReport(900);
    ASSERT_TRUE(Pages);
    ASSERT_GE(Pages->Count(), 12);
    for (int PageNo : {1, 9, 10, 12}) {
        SCOPED_TRACE(PageNo);
        const QImage Img = Render(*Pages->Page(PageNo - 1), 100);
        const std::vector<int> Rules = RuleRows(Img);
        ASSERT_GE(Rules.size(), 2u);
        const int HeaderRule = Rules.front(), FooterRule = Rules.back();
        const int RuleRight = RightmostInk(Img, FooterRule, FooterRule + 1);
        const int DateRight = RightmostInk(Img, 0, HeaderRule);
        const int PageRight = RightmostInk(Img, FooterRule + 2, FooterRule + 30);
        EXPECT_EQ(RightmostInk(Img, HeaderRule, HeaderRule + 1), RuleRight);
        // Glyphs keep a pixel or two of side bearing inside their advance.
        EXPECT_LE(RuleRight - PageRight, 2);
        EXPECT_GE(RuleRight - PageRight, 0);
        EXPECT_LE(std::abs(PageRight - DateRight), 1);
    }
}

}  // namespace
