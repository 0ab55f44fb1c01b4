// The main window: button bar, menu, option panel, the two schema trees, the
// collapsible viewer panel and the status bar, with the handlers that keep
// that frame in shape. The comparison itself hangs off these controls.
#pragma once

#include "OracleAccess.h"
#include "ResultTrees.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPersistentModelIndex>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui {
class TFormPanel;
}

// The thin bar above the viewer panel: dragging it sets the panel's height.
class TSplitterBar : public QWidget {
    Q_OBJECT
public:
    explicit TSplitterBar(QWidget* Parent = nullptr);
    // Asked for the panel's height when a drag starts, told the new height
    // while the mouse moves.
    std::function<int()> CurrentHeight;
    std::function<void(int)> MoveTo;

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    bool FDragging = false;
    int FStartY = 0;
    int FStartHeight = 0;
};

class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    // Heights of the window's parts that the layout and the viewer panel's
    // fitting both go by.
    static constexpr int MemoMinHeight = 6;
    static constexpr int OptionPanelHeight = 55;
    static constexpr int SplitterHeight = 4;
    // 605 x 473 with the frame of the original platform: a client area of
    // 597 x 446 (menu included); the minimum 485 x 336 likewise.
    static constexpr int DefaultWidth = 597, DefaultHeight = 446;
    static constexpr int MinWidth = 477, MinHeight = 309;

    explicit TfmMain(QWidget* Parent = nullptr);
    ~TfmMain() override;

    // ---- state ----
    QTreeWidgetItem* FRootNode1 = nullptr;
    QTreeWidgetItem* FRootNode2 = nullptr;
    QTreeWidgetItem* FKindNode1 = nullptr;
    QTreeWidgetItem* FKindNode2 = nullptr;
    bool FBusy = false;
    int16_t FMemoHeight = 200;

    // Every TDiffRec made since start-up; the tree nodes only point into it.
    std::vector<std::unique_ptr<TDiffRec>> DiffList;

    // ---- button bar ----
    QWidget* pnlButtons;
    QToolButton* btnCompare;
    QToolButton* btnExpand;
    QToolButton* btnDiff;
    QToolButton* btnReport;
    QToolButton* btnClose;
    QToolButton* btnAbout;
    QToolButton* btnShowOptions;

    // ---- client area ----
    QWidget* pnlMiddle;
    QFrame* pnlTop;
    QCheckBox* cbxTables;
    QCheckBox* cbxColumns;
    QCheckBox* cbxIndexes;
    QCheckBox* cbxViews;
    QCheckBox* cbxFunctions;
    QCheckBox* cbxProcedures;
    QCheckBox* cbxTriggers;
    QCheckBox* cbxPackages;
    QCheckBox* cbxPackageBodies;
    QCheckBox* cbxColConstraints;
    QCheckBox* cbxPriKeys;
    QCheckBox* cbxForKeys;
    QWidget* pnlTrees;
    QFrame* pnlTree1;
    QFrame* pnlTree2;
    QWidget* Panel1;
    QWidget* Panel4;
    QLabel* lblSchema1;
    QLabel* lblSchema2;
    QPushButton* btnLogOn1;
    QPushButton* btnLogOn2;
    QTreeWidget* TreeView1;
    QTreeWidget* TreeView2;
    TSplitterBar* Splitter3;
    ui::TFormPanel* pnlMemo;
    QStatusBar* StatusBar1;

    // ---- non-visual ----
    ora::TOracleSession OracleSession1;
    ora::TOracleSession OracleSession2;
    ora::TOracleQuery Q1{&OracleSession1};
    ora::TOracleQuery Q2{&OracleSession2};
    ora::TOracleDataSet QCol1{&OracleSession1};
    ora::TOracleDataSet QCol2{&OracleSession2};
    QList<QIcon> ImageList1;

    // ---- menu and actions ----
    QMenuBar* MainMenu1;
    QAction* Logon1stschema1;
    QAction* Logon2ndschema1;
    QAction* Compareschemas1;
    QAction* Exit1;
    QAction* OpenCloseOptionPanel1;
    QAction* ExpandTrees1;
    QAction* Showschemadifferencesonly1;
    QAction* About1;
    // The keys live on the menu items alone: a key that two actions share is
    // ambiguous and fires neither. These run the same handlers.
    QAction* acOption;
    QAction* acCompare;
    QAction* acExpand;
    QAction* acDifference;
    QAction* acClose;

    // ---- handlers ----
    void FormCreate();
    void FormShow();
    void FormResize();
    void FormDestroy();
    void SetBusy(bool Busy);
    void DisplayHint(const QString& Hint);
    void btnShowOptionsClick();
    void acOptionExecute();
    void OpenCloseOptionPanel1Click();
    void lstOptionsClick(QObject* Sender);
    void pnlMemoResize();
    void btnCloseClick();
    void btnAboutClick();
    void btnLogOn1Click(QObject* Sender);
    void btnCompareClick();
    void btnDiffClick();
    void btnExpandClick();
    void btnReportClick();
    void TreeView1Change(QTreeWidgetItem* Node);
    void TreeView2Change(QTreeWidgetItem* Node);

    // ---- the comparison run and its comparers ----
    void ResetDataSets();
    void CompareTables();
    void CompareViews();
    void CompareColumns(QTreeWidgetItem* TableNode1, QTreeWidgetItem* TableNode2);
    void CompareProcs(const std::string& ObjType);
    void CompareSource(const std::string& ObjType, const std::string& Name, QTreeWidgetItem* Node1,
                       QTreeWidgetItem* Node2);
    void CompareTriggers();
    void CompareTriggerBody(const std::string& Name, QTreeWidgetItem* Node1, QTreeWidgetItem* Node2);
    void CompareConstraints(const std::string& ConsType, QTreeWidgetItem* KindNode1, QTreeWidgetItem* KindNode2);
    void CompareColConstraints(QTreeWidgetItem* KindNode1, QTreeWidgetItem* KindNode2);
    void CompareTableColConstraints(QTreeWidgetItem* TableNode1, QTreeWidgetItem* TableNode2);
    void CompareIndexes(QTreeWidgetItem* KindNode1, QTreeWidgetItem* KindNode2);
    void CompareIndexColumns(QTreeWidgetItem* IndexNode1, QTreeWidgetItem* IndexNode2);

    // ---- viewer panel height ----
    // The panel's height, as set through SetMemoHeight (at least 6).
    int MemoPanelHeight() const { return FMemoPanelHeight; }
    // Opens the panel to Height; runs pnlMemoResize while it is attached.
    void SetMemoHeight(int Height);
    // Sets the height with pnlMemoResize detached, so it is not remembered,
    // and takes the viewer out of view until the panel is opened again.
    void CollapseMemo(int Height);
    // The least height of the panel: that of the docked viewer, all its
    // parts in view, while the panel is open; else the collapsed strip's.
    int MemoFloor() const;
    // The most height the panel can take while the trees keep their minimum.
    int MemoRoom() const;

    // One line of text in the status bar (progress texts and hints).
    QString StatusText() const;
    void SetStatusText(const QString& Text);

protected:
    bool event(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateLayout();
    void CreateMenu();
    QToolButton* MakeSpeedButton(int Left, const QString& Glyph, const QString& Hint);
    QCheckBox* MakeOptionBox(const QString& Caption, int Left, int Top, int Width = 97);
    // Places the log-on button at the header's right and gives the schema
    // label the width left before it: a long name is cut there, not slid
    // under the button.
    void PlaceHeader(QWidget* Header, QLabel* Label, QPushButton* LogOn);
    QFrame* MakeTreePanel(QWidget*& Header, QLabel*& Label, int LabelLeft, QPushButton*& LogOn,
                          const QString& LogOnCaption, const QString& LogOnName, const QString& LogOnHint,
                          QTreeWidget*& Tree);
    bool LogOnSide(int Side);
    // Sets the panel's height alone, within MemoFloor and MemoRoom; runs
    // pnlMemoResize while it is attached and the height is the one asked for.
    void ResizeMemo(int Height);
    // Keeps the window's minimum height and the open panel's height such
    // that the trees and the docked viewer stay whole.
    void FitMemo();
    bool FFitting = false;
    void TreeChange(QTreeWidget* Tree, QTreeWidget* Other, QTreeWidgetItem* Node, int CollapsedHeight);
    void QueueTreeChange(int Side);
    bool FTreeChangeQueued[2] = {false, false};
    // A selection the user makes while a hand-off drains the event queue:
    // the side (0 for none) and the node, handed off once the running one
    // has ended.
    bool FHandingOff = false;
    int FUserChangeSide = 0;
    QPersistentModelIndex FUserChangeNode;
    void HandOffUserChange(QWidget* HandedTree, QTreeWidgetItem* HandedNode);
    void CompareTablesOrViews(const char* Sql, const char* Fail1, const char* Fail2, const char* Status,
                              const char* Key, int PairIcon);
    // Gives both nodes Icon and one new record holding the two texts.
    void MarkTextPair(QTreeWidgetItem* Node1, QTreeWidgetItem* Node2, int Icon, std::string Text1,
                      std::string Text2);

    int FMemoPanelHeight = 6;
    bool FMemoResizeAttached = true;
    bool FShown = false;
    bool FCursorSet = false;
    bool FCloseRequested = false;
};

// The main window; with the viewer form (ViewerForm, ViewerForm.h) and the about
// box (fmAboutBox, AboutBox.h) alive from start-up to the end of the program.
extern TfmMain* fmMain;
