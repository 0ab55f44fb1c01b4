/*
 * Tests of the main window on its own: its start-up state, hints, option boxes, panel sizes,
 * shortcuts, busy state, the viewer panel and the schema labels over the trees. Each test runs on
 * the fixture's shown window with scripted dialogs and message boxes. PressShortcut drives Alt
 * shortcuts through QtGui's shortcut map, and Settle lets layouts finish before sizes are read.
 * The busy state is entered through SetBusy or a TBusyGuard and read through ui::IsBusy.
 */
#include "main_window_fixture.h"
#include "ui/BusyState.h"

#include "widgets/FormPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QHelpEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>

#include <map>

// Exported by QtGui: runs a key press through the application's shortcut map
// the way a real key press does, without needing the QtTest module.
bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                  const QString& text, bool autorep, ushort count);

namespace {

// Sends Alt plus Key to the focus widget, or to the window when nothing has focus; each test
// expects true for every key it binds.
bool PressShortcut(QWidget* Window, int Key) {
    QWidget* Target = QApplication::focusWidget() ? QApplication::focusWidget() : Window;
    return qt_sendShortcutOverrideEvent(Target, 0, Key, Qt::AltModifier, QString(), false, 1);
}

// Handles events before the layout pass, so that pending resizes reach it, and again after it, so
// that the geometry changes it posts land before sizes are read.
void Settle(QWidget* W) {
    QApplication::processEvents();
    if (W->layout())
        W->layout()->activate();
    QApplication::processEvents();
}

}  // namespace

TEST_F(MainWindowTest, StartsWithEmptyTreesCollapsedViewerAndOnlyTheSafeButtonsEnabled) {
    EXPECT_EQ(Main->windowTitle(), "Tavrel");
    EXPECT_EQ(Main->TreeView1->topLevelItemCount(), 0);
    EXPECT_EQ(Main->TreeView2->topLevelItemCount(), 0);
    EXPECT_TRUE(Main->lblSchema1->text().isEmpty());
    EXPECT_TRUE(Main->lblSchema2->text().isEmpty());
    // The viewer panel starts collapsed at 6 pixels and disabled, while 200 is kept as the height
    // to open it to.
    EXPECT_EQ(Main->MemoPanelHeight(), 6);
    EXPECT_EQ(Main->pnlMemo->height(), 6);
    EXPECT_FALSE(Main->pnlMemo->isEnabled());
    EXPECT_EQ(Main->FMemoHeight, 200);
    EXPECT_TRUE(Main->pnlTop->isVisible());
    EXPECT_TRUE(Main->btnShowOptions->isChecked());
    const QList<QCheckBox*> Boxes = Main->pnlTop->findChildren<QCheckBox*>();
    // Twelve option boxes on the top panel, all unticked at start.
    EXPECT_EQ(Boxes.size(), 12);
    for (QCheckBox* B : Boxes)
        EXPECT_FALSE(B->isChecked()) << B->text().toStdString();

    // Only the commands that need no log-on and no comparison start enabled.
    const std::map<QWidget*, bool> Enabled = {
        {Main->btnCompare, false}, {Main->btnExpand, false}, {Main->btnDiff, false},
        {Main->btnReport, false},  {Main->btnClose, true},   {Main->btnAbout, true},
        {Main->btnShowOptions, true}, {Main->btnLogOn1, true}, {Main->btnLogOn2, true},
    };
    for (const auto& [W, E] : Enabled)
        EXPECT_EQ(W->isEnabled(), E) << W->objectName().toStdString();
    // The options button sits 36 pixels left of the button panel's right edge.
    EXPECT_EQ(Main->btnShowOptions->x(), Main->pnlButtons->width() - 36);
}

// Right after start, a key that presses the focused button (Space, Return,
// Enter) leaves the program running: the speed buttons take no focus, and
// the focus starts on the first Log On button, the first thing to press.
TEST_F(MainWindowTest, AKeyRightAfterStartLeavesTheWindowOpen) {
    // No speed button can take the focus, so a key meant for the focused button cannot land on one
    // of them.
    for (QToolButton* B : Main->pnlButtons->findChildren<QToolButton*>())
        EXPECT_EQ(B->focusPolicy(), Qt::NoFocus) << B->objectName().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), Main->btnLogOn1);
    for (int Key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        QWidget* Focus = QApplication::focusWidget();
        ASSERT_NE(Focus, nullptr);
        for (QEvent::Type Type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            // The key event carries the text the key types, a space or a carriage return.
            QKeyEvent E(Type, Key, Qt::NoModifier, Key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"));
            QApplication::sendEvent(Focus, &E);
        }
        QApplication::processEvents();
        EXPECT_TRUE(Main->isVisible()) << "key " << Key;
    }
    // Space pressed Log On: its dialog ran (and the script cancelled it).
    EXPECT_EQ(Ui->DialogTitles, std::vector<QString>{"Log On to First Schema"});
}

TEST_F(MainWindowTest, HintOfTheControlUnderTheMouseReplacesTheStatusText) {
    // A status is set first, so the hint can be seen to replace it.
    Main->SetStatusText("Complete");
    QEvent Enter(QEvent::Enter);
    QApplication::sendEvent(Main->btnClose, &Enter);
    // The hint includes the shortcut in brackets.
    EXPECT_EQ(Main->StatusText(), "Close and exit program.  (Alt+C)");
    QApplication::sendEvent(Main->btnLogOn2, &Enter);
    EXPECT_EQ(Main->StatusText(), "Log on 2nd schema to compare");
}

TEST_F(MainWindowTest, TablesAndViewsDriveColumnsWhileColumnsAloneChangesNothingElse) {
    struct Step {
        // A pointer to the member box, so each step names which box to click.
        QCheckBox* TfmMain::*Box;
        bool Tables, Views, Columns;  // states after the click
    };
    const std::vector<Step> Steps = {
        {&TfmMain::cbxTables, true, false, true},    // ticking Tables ticks Columns
        {&TfmMain::cbxViews, true, true, true},
        {&TfmMain::cbxTables, false, true, true},    // Views still ticked: Columns stays
        {&TfmMain::cbxColumns, false, true, false},  // by hand, while Views is ticked
        {&TfmMain::cbxColumns, false, true, true},
        {&TfmMain::cbxViews, false, false, false},   // both off: Columns off
        {&TfmMain::cbxColumns, false, false, true},  // Columns alone
        {&TfmMain::cbxIndexes, false, false, true},  // other boxes leave Columns alone
    };
    // After each click, all three boxes are checked against the step's expected states.
    for (size_t I = 0; I < Steps.size(); ++I) {
        (Main.get()->*Steps[I].Box)->click();
        EXPECT_EQ(Main->cbxTables->isChecked(), Steps[I].Tables) << "step " << I;
        EXPECT_EQ(Main->cbxViews->isChecked(), Steps[I].Views) << "step " << I;
        EXPECT_EQ(Main->cbxColumns->isChecked(), Steps[I].Columns) << "step " << I;
    }
}

TEST_F(MainWindowTest, TreePanelsSplitTheClientWidth) {
    // The left panel gets (Width - 2) / 2 and the right one the rest: 597 gives 297 and 300, 600
    // gives 299 and 301.
    for (int Width : {597, 598, 600, 800, 1001}) {
        Main->resize(Width, 446);
        Settle(Main.get());
        Settle(Main->pnlTrees);
        const int Left = (Width - 2) / 2;
        EXPECT_EQ(Main->pnlTree1->width(), Left) << Width;
        EXPECT_EQ(Main->pnlTree2->width(), Width - Left) << Width;
    }
    // Back to the first width after the wider ones, to show that shrinking gives the same split
    // again.
    Main->resize(597, 446);
    Settle(Main.get());
    Settle(Main->pnlTrees);
    EXPECT_EQ(Main->pnlTree1->width(), 297);
    EXPECT_EQ(Main->pnlTree2->width(), 300);
}

TEST_F(MainWindowTest, OptionPanelTogglesAndTheTreesTakeTheHeight) {
    Settle(Main.get());
    const int Before = Main->pnlTrees->height();
    Main->btnShowOptions->click();
    Settle(Main.get());
    Settle(Main->pnlMiddle);
    EXPECT_TRUE(Main->pnlTop->isHidden());
    EXPECT_FALSE(Main->btnShowOptions->isChecked());
    // Hiding the options gives their 55 pixels to the trees.
    EXPECT_EQ(Main->pnlTrees->height(), Before + 55);
    Main->OpenCloseOptionPanel1->trigger();
    EXPECT_FALSE(Main->pnlTop->isHidden());
    EXPECT_TRUE(Main->btnShowOptions->isChecked());
}

TEST_F(MainWindowTest, ViewerHeightIsRememberedOnlyAboveOneHundred) {
    Settle(Main.get());
    Settle(Main->pnlMiddle);
    // Presses inside Splitter3 and releases Up pixels higher; a negative Up drags down.
    auto Drag = [&](int Up) {
        const QPointF Local(10, 2);
        const QPointF Global = Main->Splitter3->mapToGlobal(Local);
        QMouseEvent Press(QEvent::MouseButtonPress, Local, Global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Main->Splitter3, &Press);
        const QPointF To = Global - QPointF(0, Up);
        QMouseEvent Release(QEvent::MouseButtonRelease, Local - QPointF(0, Up), To, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(Main->Splitter3, &Release);
    };
    Drag(94);  // 6 + 94 = 100: not remembered
    EXPECT_EQ(Main->MemoPanelHeight(), 100);
    EXPECT_EQ(Main->FMemoHeight, 200);
    Drag(50);  // 150
    EXPECT_EQ(Main->MemoPanelHeight(), 150);
    EXPECT_EQ(Main->FMemoHeight, 150);
    // 149 pixels down from 150 would reach 1, but the panel stops at its 6-pixel minimum, and the
    // 150 is still remembered.
    Drag(-149);  // down to the minimum
    EXPECT_EQ(Main->MemoPanelHeight(), 6);
    EXPECT_EQ(Main->FMemoHeight, 150);
    Main->CollapseMemo(180);  // a collapse is never remembered, whatever the height
    EXPECT_EQ(Main->FMemoHeight, 150);
    Main->CollapseMemo(2);
    EXPECT_EQ(Main->MemoPanelHeight(), 6);
}

TEST_F(MainWindowTest, EveryShortcutFiresItsCommandOnce) {
    // Set as the global about box so Alt+B runs it through the scripted UI; it is a child of Main,
    // and the global is cleared at the end of the test.
    auto* About = new TfmAboutBox(Main.get());
    fmAboutBox = About;
    // Focus on the window, so each key press goes there.
    Main->setFocus();

    EXPECT_TRUE(PressShortcut(Main.get(), Qt::Key_L));
    EXPECT_TRUE(PressShortcut(Main.get(), Qt::Key_N));
    EXPECT_TRUE(PressShortcut(Main.get(), Qt::Key_B));
    // Each dialog ran once, in the order of the keys.
    EXPECT_EQ(Ui->DialogTitles,
              (std::vector<QString>{"Log On to First Schema", "Log On to Second Schema", "About Tavrel"}));

    EXPECT_TRUE(PressShortcut(Main.get(), Qt::Key_O));
    EXPECT_TRUE(Main->pnlTop->isHidden());

    // Alt+X checks Expand over empty trees, and ending its work enables all four comparison
    // buttons.
    EXPECT_TRUE(PressShortcut(Main.get(), Qt::Key_X));  // expand over empty trees
    EXPECT_TRUE(Main->ExpandTrees1->isChecked());
    EXPECT_TRUE(Main->btnExpand->isChecked());
    for (QWidget* W : {static_cast<QWidget*>(Main->btnCompare), static_cast<QWidget*>(Main->btnExpand),
                       static_cast<QWidget*>(Main->btnDiff), static_cast<QWidget*>(Main->btnReport)})
        EXPECT_TRUE(W->isEnabled()) << W->objectName().toStdString();
    EXPECT_TRUE(PressShortcut(Main.get(), Qt::Key_X));
    EXPECT_FALSE(Main->ExpandTrees1->isChecked());

    int Compares = 0, Diffs = 0;
    // Counts triggers, to show that Alt+M and Alt+D each fire their action once.
    QObject::connect(Main->Compareschemas1, &QAction::triggered, [&] { ++Compares; });
    QObject::connect(Main->Showschemadifferencesonly1, &QAction::triggered, [&] { ++Diffs; });
    EXPECT_TRUE(PressShortcut(Main.get(), Qt::Key_M));
    EXPECT_TRUE(PressShortcut(Main.get(), Qt::Key_D));
    EXPECT_EQ(Compares, 1);
    EXPECT_EQ(Diffs, 1);

    // Compare over no log-on says so for both sides.
    ASSERT_EQ(Ui->Messages.size(), 2u);
    EXPECT_TRUE(Ui->Messages[0].Text.startsWith("First schema is not connected"));
    EXPECT_TRUE(Ui->Messages[1].Text.startsWith("Second schema is not connected"));

    // Alt+C closes the window without a further message.
    EXPECT_TRUE(PressShortcut(Main.get(), Qt::Key_C));
    EXPECT_FALSE(Main->isVisible());
    EXPECT_EQ(Ui->Messages.size(), 2u);
    fmAboutBox = nullptr;
}

TEST_F(MainWindowTest, BusyStateDisablesTheControlsAndItsEndEnablesThemAll) {
    // The widgets a busy state disables; the options button is not among them and stays enabled.
    const QList<QWidget*> Twelve = {Main->pnlMemo,   Main->pnlTop,    Main->btnLogOn1, Main->btnLogOn2,
                                    Main->btnCompare, Main->btnExpand, Main->btnDiff,   Main->btnReport,
                                    Main->btnClose,  Main->btnAbout,  Main->TreeView1, Main->TreeView2};
    // The viewer is opened to 150 first, so the test can see that the height is still remembered
    // after the busy state.
    Main->SetMemoHeight(150);
    Main->SetBusy(true);
    EXPECT_TRUE(ui::IsBusy());
    for (QWidget* W : Twelve)
        EXPECT_FALSE(W->isEnabled()) << W->objectName().toStdString();
    EXPECT_TRUE(Main->btnShowOptions->isEnabled());
    Main->SetBusy(false);
    EXPECT_FALSE(ui::IsBusy());
    for (QWidget* W : Twelve)
        EXPECT_TRUE(W->isEnabled()) << W->objectName().toStdString();
    EXPECT_EQ(Main->MemoPanelHeight(), 8);
    EXPECT_EQ(Main->FMemoHeight, 150);
}

TEST_F(MainWindowTest, CommandsAreIgnoredWhileBusyAndCloseWaitsForTheWork) {
    // Two roots by hand, and under the first a Tables node with two children showing images 1 and
    // 15, collapsed so an ignored expand can be seen.
    AddChild(Main->TreeView1, nullptr, "A@x.db");
    Main->FRootNode1 = Main->TreeView1->topLevelItem(0);
    Main->FRootNode2 = AddChild(Main->TreeView2, nullptr, "B@x.db");
    QTreeWidgetItem* Kind = AddChild(Main->TreeView1, Main->FRootNode1, "Tables");
    SetNodeImage(AddChild(Main->TreeView1, Kind, "EQUAL"), 1);
    SetNodeImage(AddChild(Main->TreeView1, Kind, "CHILD"), 15);
    Main->FRootNode1->setExpanded(false);
    {
        // While the guard lives every command must do nothing: no dialog, no change to the tree,
        // no checked Expand.
        ui::TBusyGuard Busy;  // e.g. an alignment of the viewer is running
        Main->Logon1stschema1->trigger();
        Main->Logon2ndschema1->trigger();
        Main->Showschemadifferencesonly1->trigger();
        Main->ExpandTrees1->trigger();
        Main->btnExpand->setEnabled(true);  // only a comparison disables the buttons
        Main->btnExpand->click();
        EXPECT_FALSE(Main->btnExpand->isChecked());
        // The click handler called directly is ignored too.
        Main->btnLogOn1Click(Main->btnLogOn1);
        EXPECT_TRUE(Ui->DialogTitles.empty());
        EXPECT_EQ(Kind->childCount(), 2);
        EXPECT_FALSE(Main->ExpandTrees1->isChecked());
        EXPECT_FALSE(Main->FRootNode1->isExpanded());
        EXPECT_EQ(Main->FRootNode1, Main->TreeView1->topLevelItem(0));

        // Close while busy leaves the window open; it closes only once the guard has gone and
        // events are handled.
        Main->Exit1->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(Main->isVisible());
    }
    QApplication::processEvents();
    EXPECT_FALSE(Main->isVisible());
}

TEST_F(MainWindowTest, ViewerPanelHostsTheFormAtItsTopLeft) {
    // A plain widget standing as the hosted form.
    QWidget Form;
    Main->pnlMemo->SetHostedForm(&Form);
    Main->SetMemoHeight(120);
    Form.show();
    Settle(Main->pnlMiddle);
    EXPECT_TRUE(Main->pnlMemo->isAncestorOf(&Form));
    EXPECT_EQ(Form.mapTo(Main->pnlMemo, QPoint(0, 0)), QPoint(0, 0));
    // The form fills the viewer panel from its top-left corner.
    EXPECT_EQ(Form.size(), Main->pnlMemo->size());
    // The form placing itself (as a restored window position does) is undone,
    // whether it is shown or about to be.
    Form.setGeometry(30, 40, 500, 20);
    EXPECT_EQ(Form.geometry(), Main->pnlMemo->rect());
    Form.hide();
    Form.move(10, 10);
    Form.show();
    EXPECT_EQ(Form.geometry(), Main->pnlMemo->rect());
    Main->pnlMemo->SetHostedForm(nullptr);
    // Once unhosted, the form is free to move.
    Form.move(10, 10);  // no longer hosted: left alone
    EXPECT_EQ(Form.pos(), QPoint(10, 10));
}

// In a narrow window a long schema name is cut with an ellipsis before its
// Log On button, not slid under it, and its tool tip holds the whole name;
// a name that fits shows whole, without a tip. The caption stays whole for
// the report.
TEST_F(MainWindowTest, ASchemaNameIsCutBeforeItsLogOnButtonWithTheWholeNameAsItsTip) {
    // Long enough to be cut at 485 pixels and to fit at 1400.
    const QString Long = QStringLiteral("APPLICATION_OWNER_WITH_A_LONG_NAME@SERVICE_NAME.EXAMPLE.COM");
    const struct Case {
        int Width;
        QString Text;
        bool Cut;
    } Cases[] = {
        {485, Long, true},
        {1400, Long, false},
        {485, QStringLiteral("A@db"), false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Width);
        SCOPED_TRACE(C.Text.toStdString());
        Main->resize(C.Width, 400);
        Main->lblSchema1->setText(C.Text);
        Main->lblSchema2->setText(C.Text);
        Settle(Main.get());
        Settle(Main->pnlTrees);
        // The same checks for each label and the Log On button beside it.
        for (auto [Label, Button] : {std::pair{Main->lblSchema1, Main->btnLogOn1}, {Main->lblSchema2, Main->btnLogOn2}}) {
            ASSERT_EQ(Label->parentWidget(), Button->parentWidget());
            EXPECT_LT(Label->geometry().right(), Button->x());
            EXPECT_EQ(Label->text(), C.Text);
            // Drawn as a plain label draws the text cut to the room before
            // the button: the whole text where it fits.
            const QString Expected =
                Label->fontMetrics().elidedText(C.Text, Qt::ElideRight, Button->x() - 4 - Label->x());
            EXPECT_EQ(Expected != C.Text, C.Cut);
            QLabel Plain(Expected, Label->parentWidget());
            Plain.setGeometry(Label->geometry());
            Plain.show();
            // Compared pixel for pixel with a plain label showing the cut text in the same place.
            EXPECT_EQ(Label->grab().toImage(), Plain.grab().toImage());
            QHelpEvent Help(QEvent::ToolTip, QPoint(2, 2), Label->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(Label, &Help);
            QTextDocument Tip;
            // The tip is read as rich text and compared as plain text: the whole name when cut,
            // empty otherwise.
            Tip.setHtml(Label->toolTip());
            EXPECT_EQ(Tip.toPlainText(), C.Cut ? C.Text : QString());
        }
    }
}
