// Data fields, system fields and detail links: the row walk and the group test.
#include "ReportComponents.h"
#include "report_util.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fixture: each test gets a newly built form with one detail band B holding the fields Detail1,
// Other, Detail1_ and ___, so values set in one test never reach another.
class FieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = FormFromText(ReportForm(Band("B", "qer_Detail", 0, 10,
                                            Field("Detail1") + Field("Other", 120) + Field("Detail1_", 240) +
                                                Field("___", 360))));
    }
    // dynamic_cast yields null when the named component is missing or is not a TQeField, so a
    // wrong name crashes the test instead of passing it.
    TQeField* F(const char* Name) { return dynamic_cast<TQeField*>(Form->FindComponent(Name)); }
    std::unique_ptr<TReportForm> Form;
};

// Trace: Detail1 has three rows and Other has two. Each pass reads the text and then advances with
// HasMore. Detail1's HasMore returns true after rows 0 and 1 and false after row 2, which leaves
// FIndex at 3. On the third pass Other has run out of rows, so it prints NoValueText. ResetFields
// then rewinds Detail1 to its first row.
TEST_F(FieldTest, RowsWalkAndShorterFieldsPrintNoValueText) {
    F("Detail1")->FValues = {"a", "b", "c"};
    F("Other")->FValues = {"x", "y"};
    QStringList A, B;
    std::vector<bool> More;
    for (int I = 0; I < 3; ++I) {
        A << F("Detail1")->GetPrintText();
        B << F("Other")->GetPrintText();
        More.push_back(F("Detail1")->HasMore());
        // Other is advanced in step with Detail1 so both read the same row number on each pass;
        // its return value is not checked.
        F("Other")->HasMore();
    }
    EXPECT_EQ(A, QStringList({"a", "b", "c"}));
    EXPECT_EQ(B, QStringList({"x", "y", "~"}));
    EXPECT_EQ(More, std::vector<bool>({true, true, false}));
    EXPECT_EQ(F("Detail1")->FIndex, 3);
    FindReport(*Form)->ResetFields();
    EXPECT_EQ(F("Detail1")->GetPrintText(), "a");
}

// A field with exactly one value prints it on every pass, and its HasMore stays false throughout.
// A field never given values prints "~".
TEST_F(FieldTest, SingleRowPrintsAlwaysAndEmptyFieldsPrintTilde) {
    F("Other")->FValues = {"S"};
    for (int I = 0; I < 3; ++I) {
        EXPECT_EQ(F("Other")->GetPrintText(), "S");
        EXPECT_FALSE(F("Other")->HasMore());
    }
    EXPECT_EQ(F("Detail1")->GetPrintText(), NoValueText);
    EXPECT_EQ(NoValueText, "~");
    // ___ was given no values here, so it takes the same path as Detail1 above.
    EXPECT_EQ(F("___")->GetPrintText(), "~");
}

// Detail1_ holds no values of its own, yet it shows Detail1's current row: "a" at index 0, then
// "b" after one HasMore. GetNextText reads row 2, "c", without moving Detail1, as FIndex still
// being 1 shows.
TEST_F(FieldTest, MirrorFieldShowsTheCurrentRowOfItsBaseField) {
    F("Detail1")->FValues = {"a", "b", "c"};
    EXPECT_EQ(F("Detail1_")->GetPrintText(), "a");
    F("Detail1")->HasMore();
    EXPECT_EQ(F("Detail1_")->GetPrintText(), "b");
    EXPECT_EQ(F("Detail1_")->GetNextText(), "c");
    EXPECT_EQ(F("Detail1")->FIndex, 1);
}

// Trace with rows A, A, B, B. Asked before a row (false), GroupChanged is true for row 0, which
// opens the first group, and for row 2, where A turns to B. Asked after a row (true), it is true
// after row 1, whose next row is B, and after row 3, which has no next row.
TEST_F(FieldTest, DetailLinkReportsGroupChangesBeforeAndAfterRows) {
    TQeDetailLink Link(Form.get());
    Link.DataSource = F("Detail1");
    F("Detail1")->FValues = {"A", "A", "B", "B"};
    std::vector<bool> Before, After;
    for (int I = 0; I < 4; ++I) {
        Before.push_back(Link.GroupChanged(false));
        After.push_back(Link.GroupChanged(true));
        F("Detail1")->HasMore();
    }
    EXPECT_EQ(Before, std::vector<bool>({true, false, true, false}));
    EXPECT_EQ(After, std::vector<bool>({false, true, false, true}));
}

// The counter prints 1 at first, and each HasMore adds one, so two calls give 3. The form-name
// field prints F, and each caption is a text between # signs.
TEST(SysField, CounterPageNumberAndCaptions) {
    auto Form = FormFromText(ReportForm(Band("B", "qer_Detail", 0, 10,
                                             "object C: TQeSysField\n DataType = qer_Counter\nend\n"
                                             "object N: TQeSysField\n DataType = qer_FormName\nend\n")));
    auto* C = dynamic_cast<TQeSysField*>(Form->FindComponent("C"));
    EXPECT_EQ(C->Caption, "#Counter#");
    EXPECT_EQ(C->GetPrintText(), "1");
    C->HasMore();
    C->HasMore();
    EXPECT_EQ(C->GetPrintText(), "3");
    auto* N = dynamic_cast<TQeSysField*>(Form->FindComponent("N"));
    EXPECT_EQ(N->Caption, "#F#");
    EXPECT_EQ(N->GetPrintText(), "F");
}

// Times print in the long time format of the system's locale, dates in its
// short date format.
TEST(SysField, TimesAndDatesFollowTheSystemLocale) {
    // The expected texts are built from the same system locale, so the test holds under whatever
    // locale the machine runs with.
    const QLocale L = QLocale::system();
    struct Case {
        const char* Type;
        std::function<QString(const QDateTime&)> Expected;
    } Cases[] = {
        {"qer_Time", [&](const QDateTime& T) { return L.toString(T.time(), QLocale::LongFormat); }},
        {"qer_Date", [&](const QDateTime& T) { return L.toString(T.date(), QLocale::ShortFormat); }},
        {"qer_DateTime",
         [&](const QDateTime& T) {
             return L.toString(T.date(), QLocale::ShortFormat) + " " + L.toString(T.time(), QLocale::LongFormat);
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Type);
        // Each DataType gets a form of its own, with the field in a page header band.
        auto Form = FormFromText(ReportForm(Band(
            "B", "qer_PageHeader", 0, 10, std::string("object S: TQeSysField\n DataType = ") + C.Type + "\nend\n")));
        auto* S = dynamic_cast<TQeSysField*>(Form->FindComponent("S"));
        ASSERT_NE(S, nullptr);
        // The clock may pass a second boundary while the text is made.
        const QDateTime Before = QDateTime::currentDateTime();
        const QString Text = S->GetPrintText();
        const QDateTime After = QDateTime::currentDateTime();
        // The text is made between the Before and After readings, so it must match the expected
        // text for one of the two instants.
        EXPECT_TRUE(Text == C.Expected(Before) || Text == C.Expected(After))
            << Text.toStdString() << " / " << C.Expected(Before).toStdString();
    }
}

}  // namespace

namespace {

TEST(LabelSize, AutoSizeFitsTheTextAndKeepsTheRightEdgeOfRightAlignedText) {
    // This fixes the screen resolution, so the widths measured below are the ones AdjustPrintRect
    // works with.
    SetScreenPixelsPerInch(96);
    auto Form = FormFromText(ReportForm(Band("B", "qer_Detail", 0, 10,
                                             "object L: TQeLabel\n Caption = 'MMMM'\nend\n"
                                             "object E: TQeLabel\n Caption = ''\nend\n"
                                             "object N: TQeLabel\n Caption = 'MMMM'\n AutoSize = False\nend\n")));
    auto* L = dynamic_cast<TQeLabel*>(Form->FindComponent("L"));
    TRect M{0, 0, 100, 100};
    // Called with true, DrawPrintText is used here as a measurement: M comes back with the text
    // width in Right and the line height in Bottom.
    L->DrawPrintText(M, true);
    const int TextWidth = M.Right, LineHeight = M.Bottom;
    ASSERT_GT(TextWidth, 0);
    // The text must fit in the 100-pixel rectangle for the right-aligned case to mean anything.
    // For example, a width of 40 puts that label at Left 60, keeping its right edge at 100.
    ASSERT_LT(TextWidth, 100);
    struct Case {
        TAlignment Alignment;
        int Left;
    };
    // Only right alignment moves the left edge. Centred and left-aligned labels both start at 0
    // and shrink to the text width.
    for (const Case C : {Case{taRightJustify, 100 - TextWidth}, Case{taCenter, 0}, Case{taLeftJustify, 0}}) {
        L->Alignment = C.Alignment;
        TRect R{0, 0, 100, 50};
        L->AdjustPrintRect(R);
        EXPECT_EQ(R, (TRect{C.Left, 0, C.Left + TextWidth, LineHeight})) << C.Alignment;
    }
    TRect Empty{0, 0, 100, 50};
    dynamic_cast<TQeLabel*>(Form->FindComponent("E"))->AdjustPrintRect(Empty);
    // An empty caption still gets the height of one line.
    EXPECT_EQ(Empty.Height(), LineHeight);
    TRect Fixed{0, 0, 100, 50};
    dynamic_cast<TQeLabel*>(Form->FindComponent("N"))->AdjustPrintRect(Fixed);
    // With AutoSize off, AdjustPrintRect leaves the rectangle as it was.
    EXPECT_EQ(Fixed, (TRect{0, 0, 100, 50}));
}

}  // namespace
