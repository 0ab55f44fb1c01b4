// The differences report of trees whose names go beyond ASCII: its rows and
// its printed pages hold the characters the trees show.
#include "PageTarget.h"
#include "PreviewControl.h"
#include "PreviewWindow.h"
#include "ResultTrees.h"
#include "TreeReport.h"
#include "charset_scope.h"
#include "report_util.h"
#include "widgets/ScriptedUi.h"

#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Wraps QString::fromUtf8 so that the expected rows and the names searched for in the PDF text are
// written as UTF-8 literals.
QString U(const char* Utf8) { return QString::fromUtf8(Utf8); }

// Root, one kind node, objects by their bytes and a column with its detail.
void Fill(QTreeWidget& Tree, const QString& Root) {
    QTreeWidgetItem* Kind = AddChild(&Tree, AddChild(&Tree, nullptr, Root), "Procedures");
    // The first two names are valid UTF-8, while the third ends in a byte that is not; the
    // expected rows show that byte as the replacement character after "+CAF".
    for (const char* Name : {"PRIME_\xC3\x89T\xC3\x89", "\xD0\x96\xD0\xA3\xD0\x9A", "CAF\xC9"})
        Kind->addChild(NewNameNode(Name));
    // The column node hangs under the first object, so its row follows that object's row, indented
    // further and with its detail in parentheses.
    QTreeWidgetItem* Column = NewNameNode("PR\xC3\x89NOM");
    Kind->child(0)->addChild(Column);
    AppendNodeDetail(Column, "VARCHAR2, 20");
}

QString PdfText(const QString& Pdf) {
    QProcess P;
    P.start("pdftotext", {"-layout", Pdf, "-"});
    // If pdftotext does not finish within 20 seconds, the text is empty. Every later contains
    // check then fails and prints that empty text.
    if (!P.waitForFinished(20000)) return QString();
    return QString::fromUtf8(P.readAllStandardOutput());
}

TEST(ReportCharacterSet, RowsAndPrintedPagesHoldTheCharactersTheTreesShow) {
    const TCharsetScope Scope("UTF-8");
    QTreeWidget T1, T2;
    Fill(T1, U("DEVEL@démo.db"));
    Fill(T2, U("PROD@démo.db"));
    // U+FFFD is the Unicode replacement character, which is what the tree row shows for the byte
    // that is not UTF-8.
    const QString Bad(QChar(0xFFFD));
    EXPECT_EQ(TreeRowLines(T1), QStringList({U("DEVEL@démo.db"), "Procedures", U("    +PRIME_ÉTÉ"),
                                             U("      |PRÉNOM (VARCHAR2, 20)"), U("    +ЖУК"), "    +CAF" + Bad}));

    // The row check above runs even without pdftotext; only the printed half of the test is
    // skipped.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    ui::TScriptedUi Ui;
    QPointer<TfrmPreview> Preview =
        RunDifferencesReport(QStringLiteral(TAVREL_BINARY_DIR "/DIFFRPT.RPT"), U("DEVEL@démo.db"), U("PROD@démo.db"), T1, T2);
    ASSERT_TRUE(Preview);
    ASSERT_TRUE(Ui.Messages.empty());
    QTemporaryDir Dir;
    const QString Pdf = Dir.filePath("names.pdf");
    // The scripted UI answers the dialog opened by the print button, so the printed pages end up
    // in Pdf.
    Ui.OnDialog = PrintToPdf(Pdf);
    Preview->btnPrintNow->click();
    const QString Text = PdfText(Pdf);
    // "+CAF" is searched for without its last character, so the PDF check does not depend on how
    // the invalid byte is printed.
    for (const char* Shown : {"PROD@démo.db", "+PRIME_ÉTÉ", "|PRÉNOM (VARCHAR2, 20)", "+ЖУК", "+CAF"})
        EXPECT_TRUE(Text.contains(U(Shown))) << Shown << "\n" << Text.toStdString();
    // QPointer::data gives null if the preview is already gone, and deleting null does nothing.
    delete Preview.data();
    // The printer object is released so that later tests start without this report's page
    // settings.
    FreeQePrinter();
}

}  // namespace
