// Report definition files: the generated DIFFRPT.RPT, faulty files, the
// text form parser, report lookup and field values.
#include "ReportComponents.h"
#include "TreeReport.h"
#include "files/RegularFile.h"
#include "pipe_watchdog.h"
#include "report_util.h"
#include "ui/UiServices.h"
#include "widgets/ScriptedUi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

namespace {

const QString ProgramReport = QStringLiteral(TAVREL_BINARY_DIR "/DIFFRPT.RPT");

// Every failed run ends with this message, and it names the path exactly as it was passed in.
QString MissingText(const QString& Path) {
    return QStringLiteral("Unable to run report.\nReport form %1 is missing.\n\n(See Help/About)").arg(Path);
}

// The generated definition loads without any message and has the four fields the main window
// fills, each with no values yet.
TEST(ReportFile, ProgramDefinitionHoldsTheReportAndItsFourFields) {
    ui::TScriptedUi Ui;
    TQeReport* Report = nullptr;
    std::unique_ptr<TReportForm> Form;
    ASSERT_TRUE(LoadReportForm(ProgramReport, Report, Form));
    ASSERT_NE(Report, nullptr);
    EXPECT_TRUE(Ui.Messages.empty());
    for (const char* Name : {"Schema1", "Schema2", "Detail1", "Detail2"}) {
        auto* F = dynamic_cast<TQeField*>(Form->FindComponent(QString::fromLatin1(Name)));
        ASSERT_NE(F, nullptr) << Name;
        EXPECT_TRUE(F->FValues.isEmpty());
    }
    // The loop above already asserted that Detail1 exists, so the cast to TQeVisual goes
    // unchecked. The field's parent must be a band of type qer_Detail.
    auto* Detail = dynamic_cast<tQeBand*>(dynamic_cast<TQeVisual*>(Form->FindComponent("Detail1"))->Parent());
    ASSERT_NE(Detail, nullptr);
    EXPECT_EQ(Detail->BandType, qer_Detail);
}

// LoadReportForm only returns false for a missing file. The error box comes from
// RunDifferencesReport, which also returns no preview.
TEST(ReportFile, MissingFileIsFalseWithoutMessageAndTheReportNamesThePath) {
    ui::TScriptedUi Ui;
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("DIFFRPT.RPT"));
    TQeReport* Report = nullptr;
    std::unique_ptr<TReportForm> Form;
    EXPECT_FALSE(LoadReportForm(Path, Report, Form));
    EXPECT_TRUE(Ui.Messages.empty());

    QTreeWidget T1, T2;
    EXPECT_EQ(RunDifferencesReport(Path, "a", "b", T1, T2), nullptr);
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].Text, MissingText(Path));
    EXPECT_EQ(Ui.Messages[0].Icon, ui::TMsgIcon::Error);
}

// Describes one faulty definition: Bytes is written as the whole file, and FirstMessage is the
// read error expected before the missing message.
struct BadFileCase {
    const char* Label;
    std::string Bytes;
    QString FirstMessage;  // empty: no read error shown
};

// Most cases begin as a valid text form turned into bytes by ReportBytes and are then damaged, or
// they are built from a form whose structure is wrong.
std::vector<BadFileCase> BadFiles() {
    std::string WrongMarker = ReportBytes(ReportForm(""));
    // Overwriting the first byte makes the reader reject the stream with "Invalid stream format".
    WrongMarker[0] = char(0xFE);
    std::string WrongType = ReportBytes(ReportForm(""));
    // Changing the second byte gives the same message as a wrong first byte.
    WrongType[1] = 11;
    std::string Truncated = ReportBytes(ReportForm(Band("B", "qer_Detail", 0, 10, Field("D"))));
    // Cutting 12 bytes from the end leaves the stream ending inside the band. A read error is
    // expected, but its wording is not checked.
    Truncated.resize(Truncated.size() - 12);
    return {
        {"marker", WrongMarker, QStringLiteral("Invalid stream format")},
        {"type", WrongType, QStringLiteral("Invalid stream format")},
        {"truncated", Truncated, QString()},
        {"class", ReportBytes(ReportForm("object X: TButton\nend\n")), QStringLiteral("Class TButton not found")},
        {"property", ReportBytes(ReportForm(Band("B", "qer_Detail", 0, 10, " Bogus = 1\n"))),
         QStringLiteral("Error reading B.Bogus: Property Bogus does not exist")},
        {"value type", ReportBytes(ReportForm(Band("B", "qer_Detail", 0, 10, " AltColor = 3\n"))),
         QStringLiteral("Error reading B.AltColor: Invalid property value")},
        {"field on form", ReportBytes(ReportForm(Field("D"))),
         QStringLiteral("This component must be placed on a tQeBand.")},
        {"band in band", ReportBytes(ReportForm(Band("B", "qer_Detail", 0, 10, Band("C", "qer_Title", 0, 5)))),
         QStringLiteral("This component must be placed on a tForm.")},
        {"no report", ReportBytes("object F: TForm\n" + Band("B", "qer_Detail", 0, 10) + "end\n"), QString()},
    };
}

// Each case gets its own scripted UI and temporary folder, so messages and files never carry over
// between cases.
TEST(ReportFile, FaultyFilesShowTheirReadErrorThenTheMissingMessage) {
    for (const BadFileCase& C : BadFiles()) {
        SCOPED_TRACE(C.Label);
        ui::TScriptedUi Ui;
        QTemporaryDir Dir;
        const QString Path = Dir.filePath(QStringLiteral("DIFFRPT.RPT"));
        QFile File(Path);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(C.Bytes.data(), qint64(C.Bytes.size()));
        File.close();
        QTreeWidget T1, T2;
        EXPECT_EQ(RunDifferencesReport(Path, "a", "b", T1, T2), nullptr);
        const bool Truncated = std::string(C.Label) == "truncated";
        // For example, "no report" has no FirstMessage and is not truncated, so 1 message is
        // expected (only the missing one). "truncated" also has no FirstMessage but expects 2, and
        // every other case expects 2.
        const std::size_t Expected = C.FirstMessage.isEmpty() && !Truncated ? 1u : 2u;
        ASSERT_EQ(Ui.Messages.size(), Expected);
        if (!C.FirstMessage.isEmpty()) {
            EXPECT_EQ(Ui.Messages[0].Text, C.FirstMessage);
        }
        // The icon is checked only when a read error came first. With a single message, only its
        // text is checked below.
        if (Expected == 2) {
            EXPECT_EQ(Ui.Messages[0].Icon, ui::TMsgIcon::Error);
        }
        EXPECT_EQ(Ui.Messages.back().Text, MissingText(Path));
    }
}

// A definition whose name leads to no regular file (a pipe, a device, a
// folder, a link loop) is not read: its error box says why, at once, and
// the report then says the form is missing.
TEST(ReportFile, DefinitionThatIsNoRegularFileSaysWhyThenTheMissingMessage) {
    QTemporaryDir Dir;
    // Each path sits in its own subfolder, so all four can carry the same file name.
    const QString Pipe = Dir.filePath(QStringLiteral("pipe/DIFFRPT.RPT"));
    const QString Device = Dir.filePath(QStringLiteral("device/DIFFRPT.RPT"));
    const QString Folder = Dir.filePath(QStringLiteral("folder/DIFFRPT.RPT"));
    const QString Loop = Dir.filePath(QStringLiteral("loop/DIFFRPT.RPT"));
    for (const char* Sub : {"pipe", "device", "folder", "loop"}) ASSERT_TRUE(QDir(Dir.path()).mkdir(QLatin1String(Sub)));
    // Opening a named pipe for reading blocks until a writer appears, so a report that tried to
    // read it would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(Pipe).constData(), 0600), 0);
    // Through the link, the definition's name leads to /dev/zero, a character device.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), Device));
    ASSERT_TRUE(QDir().mkdir(Folder));
    // The two links point at each other, so resolving either one fails with ELOOP.
    ASSERT_TRUE(QFile::link(Loop + QStringLiteral(".2"), Loop));
    ASSERT_TRUE(QFile::link(Loop, Loop + QStringLiteral(".2")));
    const struct {
        QString Path, Reason;
    } Cases[] = {
        {Pipe, QStringLiteral("Not a regular file (named pipe)")},
        {Device, QStringLiteral("Not a regular file (character device)")},
        {Folder, QString::fromLocal8Bit(files::SystemReason(EISDIR))},
        {Loop, QString::fromLocal8Bit(files::SystemReason(ELOOP))},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Path.toStdString());
        ui::TScriptedUi Ui;
        QTreeWidget T1, T2;
        {
            // The watchdog is scoped to this single call, so Fired reports only on this run of the
            // report.
            const TPipeWatchdog Watchdog(Pipe);
            EXPECT_EQ(RunDifferencesReport(C.Path, "a", "b", T1, T2), nullptr);
            EXPECT_FALSE(Watchdog.Fired()) << "the report waited for the pipe";
        }
        ASSERT_EQ(Ui.Messages.size(), 2u);
        EXPECT_EQ(Ui.Messages[0].Icon, ui::TMsgIcon::Error);
        // The first box joins the quoted path and the reason. For the folder and the loop, the
        // reason is the system text for the errno.
        EXPECT_EQ(Ui.Messages[0].Text, "Cannot open file \"" + C.Path + "\". " + C.Reason);
        EXPECT_EQ(Ui.Messages[1].Text, MissingText(C.Path));
    }
}

// With two report components on the form, FindReport returns the later one.
TEST(ReportFile, LastReportComponentWins) {
    auto Form = FormFromText("object F: TForm\n object R1: TQeReport\n end\n object R2: TQeReport\n end\nend\n");
    ASSERT_NE(FindReport(*Form), nullptr);
    EXPECT_EQ(FindReport(*Form)->Name, QStringLiteral("R2"));
}

// The text sets nothing on the band, image or shape and only Caption on the label, so every value
// checked here comes from a constructor.
TEST(ReportFile, PropertiesLeftOutKeepTheConstructorValues) {
    auto Form = FormFromText(ReportForm(Band("B", "qer_Detail", 0, 10,
                                             "object L: TQeLabel\n Caption = 'x'\nend\n"
                                             "object I: tQeImage\nend\n"
                                             "object S: TQeShape\nend\n")));
    auto* B = dynamic_cast<tQeBand*>(Form->FindComponent("B"));
    EXPECT_EQ(B->Color, QColor(Qt::white));
    EXPECT_TRUE(B->AlignTop);
    EXPECT_EQ(B->ClipMode, cm_Clip);
    auto* L = dynamic_cast<TQeLabel*>(Form->FindComponent("L"));
    EXPECT_TRUE(L->AutoSize);
    EXPECT_TRUE(L->Transparent);
    auto* I = dynamic_cast<tQeImage*>(Form->FindComponent("I"));
    EXPECT_FALSE(I->Autosize);
    EXPECT_TRUE(I->Stretch);
    EXPECT_EQ(I->Width, 100);
    EXPECT_EQ(dynamic_cast<TQeShape*>(Form->FindComponent("S"))->Width, 65);
}

// The page settings reach the page target while the file is read, not only
// when the pages are built.
TEST(ReportFile, PageSettingsPassThroughTheirSettersAsTheyAreRead) {
    // At 96 pixels per inch, A4 is 297 mm × 210 mm, about 11.69 in × 8.27 in, which rounds to 1123
    // × 794 pixels. All four cases expect these sizes whatever paper they name.
    struct Case {
        const char* Orientation;
        const char* Papersize;
        TPrinterOrientation WantOrientation;
        tPapersize WantPaper;
        QSize WantPage;  // at 96 pixels per inch
    } Cases[] = {
        {"poLandscape", "qer_A4", poLandscape, qer_A4, QSize(1123, 794)},
        {"poLandscape", "qer_Legal", poLandscape, qer_Legal, QSize(1123, 794)},
        {"poPortrait", "qer_Letter", poPortrait, qer_Letter, QSize(794, 1123)},
        {"poPortrait", "qer_A5", poPortrait, qer_A5, QSize(794, 1123)},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Orientation) + " " + C.Papersize);
        // Each case starts from a freshly released printer at 96 pixels per inch, so no setting
        // from the previous case remains.
        FreeQePrinter();
        SetScreenPixelsPerInch(96);
        auto Form = FormFromText(std::string("object F: TForm\n object R: TQeReport\n  Orientation = ") +
                                 C.Orientation + "\n  Papersize = " + C.Papersize + "\n end\nend\n");
        TQeReport* R = FindReport(*Form);
        ASSERT_NE(R, nullptr);
        EXPECT_EQ(R->Orientation, C.WantOrientation);
        EXPECT_EQ(R->Papersize, C.WantPaper);
        EXPECT_EQ(QePrinter().Orientation(), C.WantOrientation);
        EXPECT_EQ(QePrinter().PaperSize(), C.WantPaper);
        // The orientation recomputes the page; the paper size is only stored
        // until the next recomputation, and the file gives it second.
        EXPECT_EQ(QSize(QePrinter().GetPageWidth(), QePrinter().GetPageHeight()), C.WantPage);
    }
    // The printer is released again so that later tests do not inherit the last case's settings.
    FreeQePrinter();
}

// Field names match regardless of case, and values are appended in call order with duplicates
// kept. Names that reach a band or no component are ignored, and other fields stay empty.
TEST(FieldValues, AddFieldValueFindsTheFieldInAnyCaseAndKeepsOrder) {
    auto Form = FormFromText(ReportForm(Band("B", "qer_Detail", 0, 10, Field("Detail1") + Field("Other", 200))));
    TQeReport* R = FindReport(*Form);
    R->AddFieldValue("dEtAiL1", "a");
    R->AddFieldValue("DETAIL1", "b");
    R->AddFieldValue("detail1", "a");
    R->AddFieldValue("B", "not a field");
    R->AddFieldValue("Nothing", "x");
    auto* F = dynamic_cast<TQeField*>(Form->FindComponent("Detail1"));
    EXPECT_EQ(F->FValues, QStringList({"a", "b", "a"}));
    EXPECT_TRUE(dynamic_cast<TQeField*>(Form->FindComponent("Other"))->FValues.isEmpty());
}

// The model is turned into text, parsed back, and both are written as binary streams that must be
// equal. This covers quoting, line breaks, '#', a 300-character string, wide text, sets, binary
// bytes 00 and FF, lists, floats and collections.
TEST(TextForm, ParsedTextWritesTheSameStreamAsTheModel) {
    using V = cstream::TStreamValue;
    cstream::TComponentObject Root;
    Root.ClassName = "TForm";
    Root.Name = "F";
    Root.Properties = {{"I8", V::Integer(-5)},
                       {"I32", V::Integer(70000)},
                       {"S", V::String("it's\r\nx#")},
                       {"Long", V::String(std::string(300, 'q'))},
                       {"W", V::WideString(u"\u20ACuro")},
                       {"Id", V::Identifier("clBtnFace")},
                       {"B", V::Boolean(true)},
                       {"Font.Style", V::SetOf({"fsBold", "fsItalic"})},
                       {"Empty", V::SetOf({})},
                       {"Bin", V::BinaryData(std::string("\x00\x01\xFE\xFF", 4))},
                       {"L", V::ListOf({V::Integer(1), V::String("two")})},
                       {"E", V::Floating(cstream::TValueKind::Extended, 1.5L)}};
    cstream::TCollectionItem Item;
    Item.HasIndex = true;
    Item.Index = 2;
    Item.Properties = {{"Width", V::Integer(40)}};
    // The second collection item has no index and no properties, so an empty item also has to
    // survive the round trip.
    Root.Properties.push_back({"Columns", V::CollectionOf({Item, cstream::TCollectionItem{}})});
    cstream::TComponentObject Child;
    Child.ClassName = "tQeBand";
    Child.Name = "B";
    // The child is flagged as inherited with a child position of 1, and the text must keep both.
    Child.Flags = cstream::ffInherited | cstream::ffChildPos;
    Child.ChildPos = 1;
    Child.Properties = {{"Top", V::Integer(3)}};
    Root.Children.push_back(Child);
    cstream::TComponentObject Unnamed;
    Unnamed.ClassName = "TQeLabel";
    // This child has a class but no name set.
    Root.Children.push_back(Unnamed);
    const std::string Text = cstream::ComponentToText(Root);
    // The comparison is made on the written bytes rather than on the objects, so every value kind
    // must come back in the same form.
    EXPECT_EQ(cstream::WriteComponentStream(cstream::TextToComponent(Text)), cstream::WriteComponentStream(Root));
}

TEST(TextForm, FaultsNameTheirLine) {
    try {
        cstream::TextToComponent("object F: TForm\n  A = 1\n  B = 'open\nend\n");
        FAIL() << "no error";
    } catch (const cstream::EComponentStreamError& E) {
        EXPECT_EQ(std::string(E.what()).rfind("Line 3:", 0), 0u) << E.what();
    }
    // Text that stops before the closing end of its object also throws.
    EXPECT_THROW(cstream::TextToComponent("object F: TForm\n A = 1\n"), cstream::EComponentStreamError);
}

}  // namespace
