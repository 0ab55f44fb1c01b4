/*
 * Tests of the log-on dialog and of what each log-on outcome leaves in the main window: the label
 * over each tree, its root node, the Oracle session and the Compare and Report buttons. Dialogs
 * are answered by a scripted UI whose OnDialog callback fills in the dialog and returns its
 * result, and message boxes are recorded in Messages rather than shown. The fixture's ScriptLogOn
 * sets that callback before a Log On button is pressed, and an OnDialog of nullptr makes the next
 * dialog come back cancelled. Tests that need the demo database skip when it has not been built,
 * and TTnsAdmin points TNS_ADMIN at a temporary tnsnames.ora for the alias-list tests.
 */
#include "OracleAccess.h"
#include "main_window_fixture.h"
#include "pipe_watchdog.h"
#include "widgets/ScriptedUi.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <sys/stat.h>

#include <filesystem>
#include <vector>

namespace {

// The demo database as typed into the alias box; DemoAvailable looks for it under the build's demo
// folder.
const QString DemoDb = "tavrel_demo.db";
// The text of the error box for a log-on that cannot open its database, with the \r\n break the
// message carries.
const QString FailedText = "Unable to connect to Oracle\r\nwith specified parameters.";

// The next widget that Tab reaches.
QWidget* NextTab(QWidget* W) {
    // Steps along the focus chain the way Tab does, passing over widgets that take no Tab focus
    // and widgets that hand their focus on to a proxy.
    do
        W = W->nextInFocusChain();
    while (!(W->focusPolicy() & Qt::TabFocus) || W->focusProxy());
    return W;
}

// TAVREL_BINARY_DIR is joined to the literal at compile time, so the check is of a fixed path in
// the build tree.
bool DemoAvailable() { return std::filesystem::exists(TAVREL_BINARY_DIR "/demo/tavrel_demo.db"); }

// The text written after each alias: it begins with " = " and ends with a newline, so each name
// makes one entry line of its own.
const QString EntryValue = QStringLiteral(" = (DESCRIPTION = (ADDRESS = (HOST = h)(PORT = 1521)))\n");

// A tnsnames.ora of the given names in a folder of its own, which TNS_ADMIN
// names while it lives.
class TTnsAdmin {
public:
    // Writes each name followed by Value as Latin-1 into the temporary folder, which FDir creates
    // before the body runs; F closes when the constructor returns, so the file is complete before
    // any dialog reads it.
    explicit TTnsAdmin(const QStringList& Names, const QString& Value = EntryValue) {
        QFile F(QDir(FDir.path()).filePath(QStringLiteral("tnsnames.ora")));
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        QByteArray Text;
        for (const QString& N : Names) Text += (N + Value).toLatin1();
        F.write(Text);
        qputenv("TNS_ADMIN", FDir.path().toLocal8Bit());
    }
    // TNS_ADMIN is unset rather than restored; FDir and its file are removed after this body runs,
    // when the member is destroyed.
    ~TTnsAdmin() { qunsetenv("TNS_ADMIN"); }
    // The same path the constructor wrote, used by tests that read the file's size or expect it
    // named in a message.
    QString Path() const { return QDir(FDir.path()).filePath(QStringLiteral("tnsnames.ora")); }

private:
    QTemporaryDir FDir;
};

QStringList Numbered(int Count, const QString& Pattern) {
    QStringList Names;
    for (int I = 1; I <= Count; ++I) Names << Pattern.arg(I, 6, 10, QChar(u'0'));
    return Names;
}

}  // namespace

// The callback checks the dialog as it opens, then types into it and accepts; ExecuteLogOn hands
// the fields back through its out parameters.
TEST(LogOnDialog, OpensEmptyWithTheFocusInTheAliasBoxAndReturnsCapitals) {
    ui::TScriptedUi Ui;
    bool Checked = false;
    Ui.OnDialog = [&](QDialog& D) {
        auto& Dlg = dynamic_cast<TdlgLogOn&>(D);
        EXPECT_EQ(Dlg.windowTitle(), "Caption here");
        // The dialog opens at this fixed size.
        EXPECT_EQ(Dlg.size(), QSize(235, 136));
        EXPECT_TRUE(Dlg.cboDatabase->currentText().isEmpty());
        EXPECT_TRUE(Dlg.edtUsername->text().isEmpty());
        EXPECT_TRUE(Dlg.edtPassword->text().isEmpty());
        EXPECT_EQ(Dlg.edtPassword->echoMode(), QLineEdit::Password);
        EXPECT_EQ(Dlg.focusWidget(), Dlg.cboDatabase);
        EXPECT_TRUE(Dlg.OKBtn->isDefault());
        // The demo database is listed only when it has been built.
        if (DemoAvailable()) {
            EXPECT_GE(Dlg.cboDatabase->findText(DemoDb), 0);
        }
        // Tab order: user name, password, OK, Cancel, alias.
        EXPECT_EQ(NextTab(Dlg.edtUsername), Dlg.edtPassword);
        EXPECT_EQ(NextTab(Dlg.edtPassword), Dlg.OKBtn);
        EXPECT_EQ(NextTab(Dlg.OKBtn), Dlg.CancelBtn);
        EXPECT_EQ(NextTab(Dlg.CancelBtn), Dlg.cboDatabase);
        // The alias carries spaces on both sides, and it comes back with them.
        Dlg.cboDatabase->setEditText(" mydb ");
        // insert goes through the validator as typing does, which is why "scott" comes back as
        // "SCOTT".
        Dlg.edtUsername->insert("scott");
        // The password keeps its case.
        Dlg.edtPassword->setText("Tiger");
        Checked = true;
        return int(QDialog::Accepted);
    };
    QString Db, User, Pass;
    ASSERT_TRUE(ExecuteLogOn("Caption here", Db, User, Pass));
    EXPECT_TRUE(Checked);
    EXPECT_EQ(Db, " mydb ");
    EXPECT_EQ(User, "SCOTT");
    EXPECT_EQ(Pass, "Tiger");

    // A rejected dialog makes ExecuteLogOn return false and leaves all three out parameters as the
    // accepted run set them, even though the user name box was typed into.
    Ui.OnDialog = [](QDialog& D) {
        dynamic_cast<TdlgLogOn&>(D).edtUsername->insert("other");
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(ExecuteLogOn("Again", Db, User, Pass));
    EXPECT_EQ(Db, " mydb ");
    EXPECT_EQ(User, "SCOTT");
    EXPECT_EQ(Pass, "Tiger");
}

// Each label stands clear of its field, whatever font stands in for the
// form's; the fields stay within the frame around them.
TEST(LogOnDialog, LabelsStandClearOfTheirFields) {
    // Shown so the layout has placed each widget before any geometry is read.
    TdlgLogOn Dlg;
    Dlg.show();
    const struct {
        QLabel* Label;
        QWidget* Field;
    } Pairs[] = {{Dlg.Label4, Dlg.cboDatabase}, {Dlg.Label3, Dlg.edtUsername}, {Dlg.Label1, Dlg.edtPassword}};
    for (const auto& P : Pairs) {
        SCOPED_TRACE(P.Label->text().toStdString());
        // Where the label's text ends, measured with the label's own font rather than from the
        // label widget's width.
        const int TextRight = P.Label->x() + P.Label->fontMetrics().horizontalAdvance(P.Label->text());
        // At least 3 pixels between the end of the text and the start of its field.
        EXPECT_GE(P.Field->x() - TextRight, 3);
        // Each field ends at least 4 pixels inside the bevel's right edge, and all of them end
        // where the alias box ends.
        EXPECT_LE(P.Field->geometry().right(), Dlg.Bevel1->geometry().right() - 4);
        EXPECT_EQ(P.Field->geometry().right(), Dlg.cboDatabase->geometry().right());
        // Each field stays at least 120 pixels wide.
        EXPECT_GE(P.Field->width(), 120);
    }
}

TEST_F(MainWindowTest, FailedLogOnShowsTheMessageLeavesNoRootAndCompareDisabled) {
    // Set beforehand so the test can see that a failed log-on clears it.
    Main->lblSchema1->setText("OLD@label");
    // A database file that does not exist, so the log-on fails before any account is checked.
    ScriptLogOn("no_such_file.db", "scott", "tiger");
    Main->btnLogOn1->click();
    ASSERT_EQ(Ui->Messages.size(), 1u);
    EXPECT_EQ(Ui->Messages[0].Text, FailedText);
    EXPECT_EQ(Ui->Messages[0].Icon, ui::TMsgIcon::Error);
    EXPECT_EQ(Ui->Messages[0].Buttons, ui::TMsgButtons(ui::mbOK));
    EXPECT_EQ(Main->TreeView1->topLevelItemCount(), 0);
    EXPECT_EQ(Main->FRootNode1, nullptr);
    EXPECT_FALSE(Main->OracleSession1.Connected());
    EXPECT_FALSE(Main->btnCompare->isEnabled());
    EXPECT_FALSE(Main->btnReport->isEnabled());
    EXPECT_EQ(Main->lblSchema1->text(), "");  // no account to name
}

// An embedded database that is there but no regular file (here a pipe,
// which would hold the log-on up until something wrote into it) is told at
// once with its own text: the file and why.
TEST_F(MainWindowTest, DatabaseFileThatIsNoRegularFileIsToldWithItsReason) {
    QTemporaryDir Dir;
    const QString Pipe = Dir.filePath(QStringLiteral("schemas.db"));
    // A named pipe in place of the database file; opening a FIFO for reading blocks until
    // something opens it for writing.
    ASSERT_EQ(mkfifo(QFile::encodeName(Pipe).constData(), 0600), 0);
    ScriptLogOn(Pipe, "scott", "tiger");
    {
        // Lives for the click alone, so Fired can only tell about the log-on itself.
        const TPipeWatchdog Watchdog(Pipe);
        Main->btnLogOn1->click();
        EXPECT_FALSE(Watchdog.Fired()) << "the log-on waited for the pipe";
    }
    ASSERT_EQ(Ui->Messages.size(), 1u);
    // The message gives the path and the kind of file found there.
    EXPECT_EQ(Ui->Messages[0].Text, "Cannot open database " + Pipe + ": Not a regular file (named pipe)");
    EXPECT_EQ(Ui->Messages[0].Icon, ui::TMsgIcon::Error);
    EXPECT_EQ(Main->FRootNode1, nullptr);
    EXPECT_FALSE(Main->OracleSession1.Connected());
}

TEST_F(MainWindowTest, MissingClientLibraryIsToldWithItsOwnText) {
    // Points the client library at a path that does not exist, so loading it fails.
    ora::ClientParameters().OciDll = "/nonexistent/libclntsh.so";
    ScriptLogOn("ORCL", "scott", "tiger");
    Main->btnLogOn1->click();
    // Reset before the first ASSERT, so a failing assertion cannot return early and leave the bad
    // path in place for later tests.
    ora::ClientParameters() = {};
    ASSERT_EQ(Ui->Messages.size(), 1u);
    EXPECT_TRUE(Ui->Messages[0].Text.contains("Oracle client library")) << Ui->Messages[0].Text.toStdString();
    EXPECT_TRUE(Ui->Messages[0].Text.contains("/nonexistent/libclntsh.so"));
    EXPECT_EQ(Ui->Messages[0].Icon, ui::TMsgIcon::Error);
    EXPECT_EQ(Main->FRootNode1, nullptr);
    EXPECT_FALSE(Main->OracleSession1.Connected());
}

TEST_F(MainWindowTest, BothDemoAccountsGiveBothRootsAndOnlyThenCompare) {
    if (!DemoAvailable())
        GTEST_SKIP() << "demo database not built";
    // The alias with a space on each side, to show it is kept for display but trimmed for the
    // session.
    ScriptLogOn(" " + DemoDb + " ", "devel", "devel");
    // This time through the menu action rather than the button.
    Main->Logon1stschema1->trigger();
    ASSERT_TRUE(Ui->Messages.empty());
    ASSERT_NE(Main->FRootNode1, nullptr);
    EXPECT_EQ(Main->FRootNode1->text(0), "DEVEL@ " + DemoDb + " ");  // the alias as typed
    EXPECT_EQ(Main->lblSchema1->text(), Main->FRootNode1->text(0));
    // The root node shows image 0.
    EXPECT_EQ(NodeImage(Main->FRootNode1), 0);
    EXPECT_EQ(Main->OracleSession1.LogonDatabase, DemoDb.toStdString());  // trimmed for the session
    EXPECT_FALSE(Main->btnCompare->isEnabled());

    // Right user, wrong password: one error box, and Compare stays off since the second side still
    // has no root.
    ScriptLogOn(DemoDb, "prod", "wrong");
    Main->btnLogOn2->click();
    EXPECT_EQ(Ui->Messages.size(), 1u);
    EXPECT_FALSE(Main->btnCompare->isEnabled());

    ScriptLogOn(DemoDb, "prod", "prod");
    Main->btnLogOn2->click();
    ASSERT_NE(Main->FRootNode2, nullptr);
    EXPECT_EQ(Main->lblSchema2->text(), "PROD@" + DemoDb);
    EXPECT_TRUE(Main->btnCompare->isEnabled());
    EXPECT_EQ(Main->TreeView1->topLevelItemCount(), 1);  // the other side is untouched

    // Tables ticked so the comparison builds kind nodes under both roots.
    Main->cbxTables->setChecked(true);
    Main->btnCompareClick();
    ASSERT_NE(Main->FKindNode1, nullptr);
    QTreeWidgetItem* Kind2 = Main->FKindNode2;

    // A cancelled dialog of a connected side: the session stays, the root and
    // the label go, and Compare, which needs both roots, with them.
    Ui->OnDialog = nullptr;
    // OnDialog is nullptr here, so this dialog comes back cancelled.
    Main->btnLogOn1->click();
    EXPECT_EQ(Main->FRootNode1, nullptr);
    // The pointer is cleared along with the items the tree deleted, while the second side's kind
    // node is left where it was.
    EXPECT_EQ(Main->FKindNode1, nullptr);  // deleted with the tree
    EXPECT_EQ(Main->FKindNode2, Kind2);
    EXPECT_EQ(Kind2->parent(), Main->FRootNode2);
    EXPECT_EQ(Main->TreeView1->topLevelItemCount(), 0);
    EXPECT_TRUE(Main->OracleSession1.Connected());
    EXPECT_EQ(Main->lblSchema1->text(), "");
    EXPECT_FALSE(Main->btnCompare->isEnabled());
    EXPECT_FALSE(Main->btnReport->isEnabled());
}

// Whatever a log-on comes to, the label above each tree names the account
// that tree shows (empty without one), and Compare is enabled exactly when
// both trees have theirs: when a comparison can run.
TEST_F(MainWindowTest, LabelTreeAndCompareAgreeAfterEveryLogOnOutcome) {
    if (!DemoAvailable())
        GTEST_SKIP() << "demo database not built";
    // Each case runs its steps on a fresh window and then checks both labels, both trees and
    // Compare.
    enum TOutcome { Good, Failed, Cancelled };
    struct Step {
        int Side;
        TOutcome Outcome;
    };
    struct Case {
        const char* Name;
        std::vector<Step> Steps;
        QString Label1, Label2;
        bool Compare;
    };
    const QString Devel = "DEVEL@" + DemoDb, Prod = "PROD@" + DemoDb;
    const std::vector<Case> Cases = {
        {"both good", {{2, Good}, {1, Good}}, Devel, Prod, true},
        {"failed after a good one", {{2, Good}, {1, Good}, {1, Failed}}, "", Prod, false},
        {"cancelled after a good one", {{2, Good}, {1, Good}, {1, Cancelled}}, "", Prod, false},
        {"cancelled with none before", {{2, Good}, {1, Cancelled}}, "", Prod, false},
        {"failed with none before", {{2, Good}, {1, Failed}}, "", Prod, false},
        {"second side cancelled after both good", {{1, Good}, {2, Good}, {2, Cancelled}}, Devel, "", false},
        {"second side failed after both good", {{1, Good}, {2, Good}, {2, Failed}}, Devel, "", false},
        {"good again after a cancel", {{2, Good}, {1, Good}, {1, Cancelled}, {1, Good}}, Devel, Prod, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A new window per case, so no log-on carries over; the previous window is destroyed as it
        // is replaced.
        Main = std::make_unique<TfmMain>();
        Main->show();
        for (const Step& S : C.Steps) {
            const bool Second = S.Side == 2;
            if (S.Outcome == Cancelled)
                Ui->OnDialog = nullptr;
            else
                ScriptLogOn(DemoDb, Second ? "prod" : "devel",
                            S.Outcome == Failed ? "wrong" : Second ? "prod" : "devel");
            (Second ? Main->btnLogOn2 : Main->btnLogOn1)->click();
        }
        EXPECT_EQ(Main->lblSchema1->text(), C.Label1);
        EXPECT_EQ(Main->lblSchema2->text(), C.Label2);
        for (QTreeWidget* Tree : {Main->TreeView1, Main->TreeView2}) {
            const QString& Label = Tree == Main->TreeView1 ? C.Label1 : C.Label2;
            // A failing ASSERT here ends the whole test, not just this case.
            ASSERT_EQ(Tree->topLevelItemCount(), Label.isEmpty() ? 0 : 1) << Tree->objectName().toStdString();
            if (!Label.isEmpty()) {
                EXPECT_EQ(Tree->topLevelItem(0)->text(0), Label);
            }
        }
        EXPECT_EQ(Main->btnCompare->isEnabled(), C.Compare);
    }
}

TEST_F(MainWindowTest, CompareWithASideNotConnectedFocusesThatSidesLogOnButton) {
    if (!DemoAvailable())
        GTEST_SKIP() << "demo database not built";
    ScriptLogOn(DemoDb, "prod", "prod");
    Main->btnLogOn2->click();
    ASSERT_NE(Main->FRootNode2, nullptr);
    // A root added by hand for a side whose session never connected.
    Main->FRootNode1 = AddChild(Main->TreeView1, nullptr, "DEVEL@gone");  // its session is not connected
    // Focus is put elsewhere first, so the move to the first Log On button can be seen.
    Main->TreeView2->setFocus();
    Main->btnCompareClick();
    ASSERT_EQ(Ui->Messages.size(), 1u);
    EXPECT_EQ(Ui->Messages[0].Text, "First schema is not connected to Oracle\n\nPlease log on to Oracle.");
    // The status goes back to "Complete" after the refusal.
    EXPECT_EQ(Main->StatusText(), "Complete");
    EXPECT_TRUE(Main->btnLogOn1->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), Main->btnLogOn1);
}

// Leaving a busy state (an expand) enables Compare whatever the trees hold;
// a press with a side that has no tree then says which side to log on to
// instead of doing nothing.
TEST_F(MainWindowTest, CompareWithoutATreeSaysWhichSideToLogOnTo) {
    if (!DemoAvailable())
        GTEST_SKIP() << "demo database not built";
    const QString First = "First schema is not connected to Oracle\n\nPlease log on to Oracle.";
    const QString Second = "Second schema is not connected to Oracle\n\nPlease log on to Oracle.";
    struct Case {
        const char* Name;
        bool LogOn1, Cancel1, LogOn2;
        std::vector<QString> Messages;
        bool FocusOn2;
    };
    // Where both sides lack a tree, both messages come in turn, first then second, and the focus
    // ends on the second side's button.
    const std::vector<Case> Cases = {
        {"no log-on at all", false, false, false, {First, Second}, true},
        {"first cancelled after a good one", true, true, true, {First}, false},
        {"second never logged on", true, false, false, {Second}, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Main = std::make_unique<TfmMain>();
        Main->show();
        // Ui outlives each window, so its messages are cleared per case.
        Ui->Messages.clear();
        if (C.LogOn2) {
            ScriptLogOn(DemoDb, "prod", "prod");
            Main->btnLogOn2->click();
        }
        if (C.LogOn1) {
            ScriptLogOn(DemoDb, "devel", "devel");
            Main->btnLogOn1->click();
        }
        if (C.Cancel1) {
            Ui->OnDialog = nullptr;
            Main->btnLogOn1->click();
        }
        Main->btnExpandClick();  // as Alt+X does, over whatever the trees hold
        // After the expand ends its busy state, Compare is enabled even with a tree missing, which
        // is what lets the press happen at all.
        ASSERT_TRUE(Main->btnCompare->isEnabled());
        Main->btnCompare->click();
        ASSERT_EQ(Ui->Messages.size(), C.Messages.size());
        for (size_t I = 0; I < C.Messages.size(); ++I)
            EXPECT_EQ(Ui->Messages[I].Text, C.Messages[I]);
        EXPECT_EQ(QApplication::focusWidget(), C.FocusOn2 ? Main->btnLogOn2 : Main->btnLogOn1);
    }
}

// The password serves the log-on alone: the session keeps no copy of it,
// whether the log-on worked or not, on either side.
TEST_F(MainWindowTest, LogOnLeavesNoPasswordInTheSession) {
    if (!DemoAvailable())
        GTEST_SKIP() << "demo database not built";
    struct Case {
        QPushButton* Button;
        // A reference to the window's own session, so each case checks the side its button logs
        // on.
        ora::TOracleSession& Session;
        QString Database, User, Password;
        bool Ok;
    } Cases[] = {
        {Main->btnLogOn1, Main->OracleSession1, DemoDb, "devel", "devel", true},
        {Main->btnLogOn2, Main->OracleSession2, DemoDb, "prod", "wrong", false},
        {Main->btnLogOn2, Main->OracleSession2, DemoDb, "prod", "prod", true},
        {Main->btnLogOn1, Main->OracleSession1, "no_such_file.db", "devel", "devel", false},
        {Main->btnLogOn1, Main->OracleSession1, "ORCL", "scott", "tiger", false},
    };
    // Set for the whole loop: the ORCL case then fails on the missing library, while log-ons to
    // the demo file still succeed without it.
    ora::ClientParameters().OciDll = "/nonexistent/libclntsh.so";
    for (Case& C : Cases) {
        ScriptLogOn(C.Database, C.User, C.Password);
        C.Button->click();
        EXPECT_EQ(C.Session.Connected(), C.Ok) << C.User.toStdString() << "@" << C.Database.toStdString();
        EXPECT_EQ(C.Session.LogonPassword, "") << C.User.toStdString() << "@" << C.Database.toStdString();
        // The user name is kept, in capitals, whether the log-on worked or not.
        EXPECT_EQ(C.Session.LogonUsername, C.User.toUpper().toStdString());
    }
    ora::ClientParameters() = {};
    // One box for each failing case: the wrong password, the missing file and the missing library.
    EXPECT_EQ(Ui->Messages.size(), 3u);
}

// Fully qualified aliases differ before a long common domain: the drop-down
// list is as wide as its longest alias, so each reads whole and can be told
// from the others; an alias wider than the screen gets a list as wide as the
// screen and no wider. The closed box keeps its place in the dialog.
TEST(LogOnDialog, ConnectionListShowsEachAliasWhole) {
    struct Case {
        const char* Name;
        QStringList Aliases;
        bool WiderThanTheScreen;
    } Cases[] = {
        {"fifty fully qualified aliases", Numbered(50, QStringLiteral("ALIAS_%1.EXAMPLE.COM")), false},
        {"a few", {QStringLiteral("ORCL"), QStringLiteral("SALES_REPORTING_REPLICA.EU-WEST.CORP.EXAMPLE.COM")}, false},
        {"one wider than the screen", {QStringLiteral("ORCL"), QStringLiteral("LONG_") + QString(400, u'X')}, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Scoped to the case, so each case reads its own tnsnames.ora and TNS_ADMIN is unset after
        // it.
        const TTnsAdmin Tns(C.Aliases);
        ui::TScriptedUi Ui;
        bool Checked = false;
        Ui.OnDialog = [&](QDialog& D) {
            auto& Dlg = dynamic_cast<TdlgLogOn&>(D);
            Dlg.show();
            const QRect Closed = Dlg.cboDatabase->geometry();
            QComboBox& Box = *Dlg.cboDatabase;
            // At least as many rows as aliases, since the list can hold other entries too, such as
            // the demo database.
            EXPECT_GE(Box.count(), C.Aliases.size());
            Box.showPopup();
            QAbstractItemView* View = Box.view();
            const QWidget* Popup = View->window();
            EXPECT_TRUE(Popup->isVisible());
            // The popup must lie within the part of the screen the box is on.
            const QRect Screen = Box.screen()->availableGeometry();
            EXPECT_GE(Popup->geometry().left(), Screen.left());
            EXPECT_LE(Popup->geometry().right(), Screen.right());
            // The first rows are expected to be the aliases in file order, with any other entries
            // after them.
            for (int I = 0; I < C.Aliases.size(); ++I) {
                const QModelIndex Index = View->model()->index(I, Box.modelColumn());
                EXPECT_EQ(Index.data().toString(), C.Aliases[I]);
                // The width the row needs to show its alias whole, compared with the room the view
                // gives it.
                const int Needed = View->sizeHintForIndex(Index).width();
                // Only the 400-character alias needs more room than the screen gives.
                if (C.WiderThanTheScreen && C.Aliases[I].size() > 100)
                    EXPECT_GT(Needed, View->viewport()->width()) << "the screen is wider than the test thinks";
                else
                    EXPECT_LE(Needed, View->viewport()->width()) << C.Aliases[I].toStdString();
            }
            if (C.WiderThanTheScreen) {
                EXPECT_EQ(Popup->width(), Screen.width());
            }
            Box.hidePopup();
            // Opening and closing the list leaves the closed box where it was.
            EXPECT_EQ(Dlg.cboDatabase->geometry(), Closed);
            if (!C.WiderThanTheScreen) {
                // The list measures its aliases again once they change.
                const QString Longer = C.Aliases.last() + QStringLiteral(".AND.A.LONGER.DOMAIN.EXAMPLE.COM");
                // An alias longer than any before, added while the dialog is open.
                Box.addItem(Longer);
                Box.showPopup();
                const QModelIndex Index = View->model()->index(Box.count() - 1, Box.modelColumn());
                EXPECT_EQ(Index.data().toString(), Longer);
                EXPECT_LE(View->sizeHintForIndex(Index).width(), View->viewport()->width());
                Box.hidePopup();
            }
            Checked = true;
            // Rejected, so no log-on is tried and no message is expected.
            return int(QDialog::Rejected);
        };
        QString Db, User, Pass;
        ExecuteLogOn("Log On", Db, User, Pass);
        EXPECT_TRUE(Checked);
        EXPECT_TRUE(Ui.Messages.empty());
    }
}

// A tnsnames.ora past the bounds of what the list holds: the dialog still
// opens with the aliases before the bound and says what is left out.
TEST(LogOnDialog, ATnsNamesTooLargeToListWholeSaysWhatIsLeftOut) {
    // One name past the bound, so exactly the last name is left out.
    const QStringList Names = Numbered(int(ora::MaxTnsNames) + 1, QStringLiteral("A%1"));
    // A short value that keeps each entry small.
    const QString Value = QStringLiteral("=()\n");
    const TTnsAdmin Tns(Names, Value);
    ui::TScriptedUi Ui;
    int Listed = -1;
    Ui.OnDialog = [&](QDialog& D) {
        auto& Dlg = dynamic_cast<TdlgLogOn&>(D);
        // findText gives -1 when the name past the bound is not in the list.
        Listed = Dlg.cboDatabase->findText(Names.back());
        // The last name inside the bound sits at the last index the bound allows, so nothing comes
        // before the file's names.
        EXPECT_EQ(Dlg.cboDatabase->itemText(int(ora::MaxTnsNames) - 1), Names[int(ora::MaxTnsNames) - 1]);
        return int(QDialog::Rejected);
    };
    QString Db, User, Pass;
    ExecuteLogOn("Log On", Db, User, Pass);
    EXPECT_EQ(Listed, -1);
    ASSERT_EQ(Ui.Messages.size(), 1u);
    const QString& Text = Ui.Messages[0].Text;
    EXPECT_EQ(Ui.Messages[0].Icon, ui::TMsgIcon::Warning);
    // The numbers in the message are written in the system locale, so they are looked for in the
    // same form.
    const QLocale L = QLocale::system();
    const qulonglong Bytes = qulonglong(QFileInfo(Tns.Path()).size());
    // The one-based offset of the last entry's value. With two entries "A000001=()\n" and
    // "A000002=()\n", Bytes is 22 and Value is 4 long, so Before is 22 - 4 + 1 = 19, where that
    // entry's "=" stands.
    const qulonglong Before = Bytes - qulonglong(Value.size()) + 1;  // where the last entry's value starts
    // The warning must name the file, the bound, the offset where reading stopped and the file's
    // size.
    for (const QString& Expected :
         {Tns.Path(), L.toString(qulonglong(ora::MaxTnsNames)), L.toString(Before), L.toString(Bytes)})
        EXPECT_TRUE(Text.contains(Expected)) << Text.toStdString() << " lacks " << Expected.toStdString();
}
