// Definition files are outside input: absurd values are refused or kept in
// range, and no layout makes the engine recurse without end.
#include "ReportComponents.h"
#include "report_util.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

class HostileTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetScreenPixelsPerInch(96);
        QePrinter().SetOrientation(poPortrait);
    }
    void TearDown() override { FreeQePrinter(); }
    tPages Pages;
};

TEST(HostileText, NumbersTooLongForSixtyFourBitsAreRefused) {
    for (const char* Text : {"object A: T [99999999999999999999999]\nend\n",
                             "object A: T\n S = #99999999999999999999999\nend\n",
                             "object A: T\n C = <\n item [99999999999999999999999]\n end>\nend\n"})
        EXPECT_THROW(cstream::TextToComponent(Text), cstream::EComponentStreamError) << Text;
}

TEST_F(HostileTest, GeometryAndFontSizesAreKeptInRange) {
    const std::string Label = "object L: TQeLabel\n Left = 2147483647\n Top = -2147483648\n Width = 2147483647\n"
                              " Height = 2147483647\n Font.Size = 2147483647\n Caption = 'x'\nend\n";
    auto Form = FormFromText(ReportForm(Band("D", "qer_Detail", 0, 2147483647, Label)));
    auto* L = dynamic_cast<TQeLabel*>(Form->FindComponent(QStringLiteral("L")));
    ASSERT_NE(L, nullptr);
    // Sums of a place and a size stay inside int.
    EXPECT_GE(std::int64_t(L->Left) + L->Width, std::int64_t(L->Left));
    EXPECT_LE(std::int64_t(L->Left) + L->Width, std::int64_t(INT_MAX));
    EXPECT_LT(L->Top, 0);
    EXPECT_LT(L->Font.Height, 0);
    FindReport(*Form)->BuildPages(Pages);
}

TEST_F(HostileTest, DetailBandThatIsItsOwnGroupHeaderPrintsOnce) {
    // Taller than a page, so every printing starts a page, whose group
    // header is the band itself again.
    const std::string Body = "object V: TQeField\n Left = 0\n Top = 0\n Width = 10\n Height = 10\nend\n";
    auto Form = FormFromText(ReportForm(Band("D", "qer_Detail", 0, 5000, Body) +
                                        "object K: TQeDetailLink\n GroupBand = D\n GroupHeader = D\n"
                                        " DataSource = V\nend\n"));
    TQeReport* R = FindReport(*Form);
    for (const char* V : {"a", "b"})
        R->AddFieldValue(QStringLiteral("V"), QString::fromLatin1(V));
    R->BuildPages(Pages);
    EXPECT_GE(Pages.Count(), 2);
    EXPECT_LE(Pages.Count(), 4);
}

long PeakKilobytes() {
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return U.ru_maxrss;
}

TEST_F(HostileTest, UnstretchedPictureOfAHugeControlTakesNoBufferOfItsSize) {
    auto Form = FormFromText(ReportForm(Band(
        "D", "qer_Detail", 0, 200,
        "object I: tQeImage\n Left = 0\n Top = 0\n Width = 20000\n Height = 20000\n Autosize = False\n"
        " Stretch = False\nend\n")));
    auto* I = dynamic_cast<tQeImage*>(Form->FindComponent(QStringLiteral("I")));
    ASSERT_NE(I, nullptr);
    QImage Black(20, 20, QImage::Format_RGB32);
    Black.fill(Qt::black);
    I->SetPicture(Black);
    const long Before = PeakKilobytes();
    FindReport(*Form)->BuildPages(Pages);
    EXPECT_EQ(Pages.Count(), 1);
    // A buffer of the control's size would be 1.6 GB.
    EXPECT_LT(PeakKilobytes() - Before, 400L * 1024);
}

}  // namespace
