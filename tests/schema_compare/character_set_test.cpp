// Names and texts beyond ASCII: shown in the system's character set, matched
// by their bytes in the merges, the mirroring and the hand-off; quoted names
// that hold " ("; database files in folders whose names are not ASCII.
#include "compared_schemas.h"
#include "TreeSync.h"
#include "ViewerForm.h"
#include "charset_scope.h"
#include "main_window_fixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>

namespace {

const std::string kDemoDb = std::string(TAVREL_BINARY_DIR) + "/demo/tavrel_demo.db";
QString U(const char* Utf8) { return QString::fromUtf8(Utf8); }
const QString Bad(QChar(0xFFFD));

// The child of Parent made for the name Name (bytes).
QTreeWidgetItem* Named(QTreeWidgetItem* Parent, const std::string& Name) {
    for (int I = 0; Parent && I < Parent->childCount(); ++I)
        if (NodeName(Parent->child(I)) == Name) return Parent->child(I);
    return nullptr;
}

QTreeWidgetItem* Kind(QTreeWidgetItem* Root, const char* Text) { return Named(Root, Text); }

std::string StreamBytes(QIODevice* S) {
    S->seek(0);
    return S->readAll().toStdString();
}

}  // namespace

// Names in UTF-8 and names whose bytes are not UTF-8 (two of which show
// alike) each find their own counterpart: the trees, the source read for
// them, the mirrored selection and the texts handed to the viewer.
TEST(CharacterSet, NamesBeyondAsciiAreMergedMirroredAndHandedOffByTheirBytes) {
    const TCharsetScope Scope("UTF-8");
    QTemporaryDir Dir;
    const std::string Db = MakeDb(Dir, R"(
INSERT INTO SOURCE_TEXT VALUES
  ('A', 'CAFÉ', 'PROCEDURE', 'procedure "CAFÉ" is -- été A'),
  ('B', 'CAFÉ', 'PROCEDURE', 'procedure "CAFÉ" is -- été B'),
  ('A', 'CAF)" "\xC9" R"(', 'PROCEDURE', 'procedure C9 is -- )" "\xE9" R"(t)" "\xE9" R"( A'),
  ('B', 'CAF)" "\xC9" R"(', 'PROCEDURE', 'procedure C9 is -- )" "\xE9" R"(t)" "\xE9" R"( B'),
  ('A', 'CAF)" "\xCB" R"(', 'PROCEDURE', 'procedure CB is A'),
  ('B', 'CAF)" "\xCB" R"(', 'PROCEDURE', 'procedure CB is B'),
  ('A', 'ONLY_)" "\xC9" R"(', 'PROCEDURE', 'procedure o is');
INSERT INTO DBA_TABLES VALUES ('A', 'PERSONNE'), ('B', 'PERSONNE');
INSERT INTO DBA_TAB_COLUMNS VALUES
  ('A', 'PERSONNE', 'NOM)" "\xC9" R"(', 'VARCHAR2', 20, 1, 'Y'),
  ('B', 'PERSONNE', 'NOM)" "\xC9" R"(', 'VARCHAR2', 30, 1, 'Y'),
  ('A', 'PERSONNE', 'NOM)" "\xCB" R"(', 'VARCHAR2', 40, 2, 'Y'),
  ('B', 'PERSONNE', 'NOM)" "\xCB" R"(', 'VARCHAR2', 50, 2, 'Y'),
  ('A', 'PERSONNE', 'PRÉNOM', 'VARCHAR2', 20, 3, 'Y'),
  ('B', 'PERSONNE', 'PRÉNOM', 'VARCHAR2', 30, 3, 'Y');
)");
    Compared C(Db);
    ASSERT_TRUE(C.Ui.Messages.empty());

    // Shown as the character set reads them; damaged bytes visibly so.
    QTreeWidgetItem* Procs1 = Kind(C.Main->FRootNode1, "Procedures");
    QTreeWidgetItem* Procs2 = Kind(C.Main->FRootNode2, "Procedures");
    ASSERT_TRUE(Procs1 && Procs2);
    QStringList Shown1;
    for (int I = 0; I < Procs1->childCount(); ++I) Shown1 << Procs1->child(I)->text(0);
    EXPECT_EQ(Shown1, QStringList({U("CAFÉ"), "CAF" + Bad, "CAF" + Bad, "ONLY_" + Bad}));
    EXPECT_EQ(Procs2->childCount(), 3);

    // Each pair read its own source: the bytes of its name reached the query.
    struct Pair {
        std::string Name, Source1;
    } Pairs[] = {{"CAF\xC3\x89", "procedure \"CAF\xC3\x89\" is -- \xC3\xA9t\xC3\xA9 A"},
                 {"CAF\xC9", "procedure C9 is -- \xE9t\xE9 A"},
                 {"CAF\xCB", "procedure CB is A"}};
    for (const Pair& P : Pairs) {
        SCOPED_TRACE(P.Name);
        QTreeWidgetItem* N1 = Named(Procs1, P.Name);
        QTreeWidgetItem* N2 = Named(Procs2, P.Name);
        ASSERT_TRUE(N1 && N2);
        EXPECT_EQ(NodeImage(N1), 3);
        ASSERT_TRUE(NodeDiff(N1));
        EXPECT_EQ(NodeDiff(N1), NodeDiff(N2));
        EXPECT_NE(NodeDiff(N1)->Schema1Text.find(P.Source1), std::string::npos) << NodeDiff(N1)->Schema1Text;

        // Selecting it mirrors to the node of the same bytes and shows its texts.
        C.Main->TreeView1->setCurrentItem(N1);
        QCoreApplication::processEvents();
        EXPECT_EQ(C.Main->TreeView2->currentItem(), N2);
        std::unique_ptr<QIODevice> Right(MakeTextStream(NodeDiff(N1)->Schema1Text));
        EXPECT_EQ(StreamBytes(C.Viewer->FComparison->Stream2()), StreamBytes(Right.get()));
        // From the other tree likewise.
        C.Main->TreeView1->setCurrentItem(C.Main->FRootNode1);
        QCoreApplication::processEvents();
        C.Main->TreeView2->setCurrentItem(N2);
        QCoreApplication::processEvents();
        EXPECT_EQ(C.Main->TreeView1->currentItem(), N1);
    }

    // Columns: the detail appended to a name does not hide it, and two names
    // that show alike stay apart.
    QTreeWidgetItem* Table1 = Named(Kind(C.Main->FRootNode1, "Tables"), "PERSONNE");
    QTreeWidgetItem* Table2 = Named(Kind(C.Main->FRootNode2, "Tables"), "PERSONNE");
    ASSERT_TRUE(Table1 && Table2);
    QStringList Columns1;
    for (int I = 0; I < Table1->childCount(); ++I) Columns1 << Table1->child(I)->text(0);
    EXPECT_EQ(Columns1, QStringList({"NOM" + Bad + " (VARCHAR2, 20)", "NOM" + Bad + " (VARCHAR2, 40)",
                                     U("PRÉNOM (VARCHAR2, 20)")}));
    EXPECT_EQ(NodeLabel(Table1->child(2)), "PR\xC3\x89NOM (VARCHAR2, 20)");
    for (const char* Column : {"NOM\xC9", "NOM\xCB", "PR\xC3\x89NOM"}) {
        C.Main->TreeView1->setCurrentItem(Named(Table1, Column));
        QCoreApplication::processEvents();
        ASSERT_TRUE(C.Main->TreeView2->currentItem());
        EXPECT_EQ(C.Main->TreeView2->currentItem(), Named(Table2, Column)) << Column;
    }
    EXPECT_TRUE(C.Ui.Messages.empty());
}

// An index column whose quoted name goes on with " (" is a column of its own,
// not the detail of another.
TEST(CharacterSet, AQuotedNameWithAParenthesisIsNoDetail) {
    QTemporaryDir Dir;
    const std::string Db = MakeDb(Dir, R"(
INSERT INTO DBA_IND_COLUMNS VALUES
  ('A', 'I_AMT', 'A', 'T', 'AMOUNT (USD)', 1, 22), ('A', 'I_AMT', 'A', 'T', 'AMOUNT', 2, 22),
  ('B', 'I_AMT', 'B', 'T', 'AMOUNT (USD)', 1, 22), ('B', 'I_AMT', 'B', 'T', 'AMOUNT', 2, 22);
INSERT INTO DBA_TABLES VALUES ('A', 'T'), ('B', 'T');
INSERT INTO DBA_TAB_COLUMNS VALUES
  ('A', 'T', 'AMOUNT', 'NUMBER', 22, 1, 'Y'), ('B', 'T', 'AMOUNT', 'NUMBER', 10, 1, 'Y'),
  ('A', 'T', 'AMOUNT (USD)', 'NUMBER', 22, 2, 'Y'), ('B', 'T', 'AMOUNT (USD)', 'NUMBER', 22, 2, 'Y');
)");
    Compared C(Db);
    ASSERT_TRUE(C.Ui.Messages.empty());
    for (QTreeWidgetItem* Root : {C.Main->FRootNode1, C.Main->FRootNode2}) {
        QTreeWidgetItem* Index = Named(Named(Kind(Root, "Indexes"), "T"), "I_AMT");
        ASSERT_TRUE(Index);
        ASSERT_EQ(Index->childCount(), 2);
        EXPECT_EQ(Index->child(0)->text(0), "AMOUNT (USD)");
        EXPECT_EQ(Index->child(1)->text(0), "AMOUNT");
        EXPECT_EQ(NodeImage(Index), 5);
    }
    // The table's quoted column is mirrored to itself, not to AMOUNT with its type.
    QTreeWidgetItem* T1 = Named(Kind(C.Main->FRootNode1, "Tables"), "T");
    QTreeWidgetItem* T2 = Named(Kind(C.Main->FRootNode2, "Tables"), "T");
    ASSERT_TRUE(T1 && T2);
    EXPECT_EQ(T2->child(0)->text(0), "AMOUNT (NUMBER, 10)");
    C.Main->TreeView1->setCurrentItem(Named(T1, "AMOUNT (USD)"));
    QCoreApplication::processEvents();
    EXPECT_EQ(C.Main->TreeView2->currentItem(), Named(T2, "AMOUNT (USD)"));
}

// A demo database copied into a folder whose name is not ASCII logs on; a
// demo file whose name is not ASCII shows as written in the Connection list.
TEST_F(MainWindowTest, DatabaseFilesKeepTheirNamesFromTheDialogToTheDriver) {
    if (!std::filesystem::exists(kDemoDb)) GTEST_SKIP() << "demo database not built";
    QTemporaryDir Dir;
    const QString Folder = Dir.filePath(U("café"));
    ASSERT_TRUE(QDir().mkpath(Folder));
    const QString Copy = Folder + U("/démo.db");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(kDemoDb), Copy));

    for (const char* Codeset : {"UTF-8", "ISO-8859-1"}) {
        SCOPED_TRACE(Codeset);
        const TCharsetScope Scope(Codeset);
        Ui->Messages.clear();
        ScriptLogOn(Copy, "devel", "devel");
        Main->btnLogOn1->click();
        ASSERT_TRUE(Ui->Messages.empty()) << Ui->Messages[0].Text.toStdString();
        ASSERT_NE(Main->FRootNode1, nullptr);
        EXPECT_EQ(Main->OracleSession1.LogonDatabase, QFile::encodeName(Copy).toStdString());
        EXPECT_EQ(Main->lblSchema1->text(), "DEVEL@" + Copy);
    }

    // The same file as a demo database of the program's demo folder.
    ora::SetDemoDirectory(QFile::encodeName(Folder).toStdString());
    int Listed = -1;
    Ui->OnDialog = [&](QDialog& D) {
        auto* Dlg = qobject_cast<TdlgLogOn*>(&D);
        if (!Dlg) return int(QDialog::Rejected);
        Listed = Dlg->cboDatabase->findText(U("démo.db"));
        Dlg->cboDatabase->setCurrentIndex(Listed);
        Dlg->edtUsername->insert("prod");
        Dlg->edtPassword->setText("prod");
        return int(QDialog::Accepted);
    };
    Main->btnLogOn2->click();
    ora::SetDemoDirectory(std::string());
    EXPECT_GE(Listed, 0);
    ASSERT_TRUE(Ui->Messages.empty()) << Ui->Messages[0].Text.toStdString();
    ASSERT_NE(Main->FRootNode2, nullptr);
    EXPECT_EQ(Main->lblSchema2->text(), U("PROD@démo.db"));
}

// A single-byte character set shows one character per byte, as the program
// always did (Windows-1252 gives 0x80 its euro sign), and text typed at the
// log-on reaches the driver in the system's character set.
TEST_F(MainWindowTest, TypedTextAndNamesFollowTheCharacterSet) {
    struct Case {
        const char* Codeset;
        QString Shown;           // of the name bytes "CAF\xC9!\x80"
        std::string UserBytes;   // of the typed user name "josé"
    } Cases[] = {
        {"CP1252", U("CAFÉ!€"), "JOS\xC9"},
        {"ISO-8859-1", U("CAFÉ!") + QChar(0x80), "JOS\xC9"},
        {"UTF-8", "CAF" + Bad + "!" + Bad, "JOS\xC3\x89"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Codeset);
        const TCharsetScope Scope(C.Codeset);
        std::unique_ptr<QTreeWidgetItem> Node(NewNameNode("CAF\xC9!\x80"));
        EXPECT_EQ(Node->text(0), C.Shown);
        EXPECT_EQ(NodeName(Node.get()), "CAF\xC9!\x80");
        Ui->Messages.clear();
        ScriptLogOn("no_such_file.db", U("josé"), "secret");
        Main->btnLogOn1->click();
        EXPECT_EQ(Main->OracleSession1.LogonUsername, C.UserBytes);
    }
}
