// Two small accounts of a dictionary made for one test, logged on and
// compared in a main window with its viewer.
#pragma once

#include "EmbeddedBuilder.h"
#include "MainWindow.h"
#include "ResultTrees.h"
#include "ViewerForm.h"
#include "widgets/ScriptedUi.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <string>

// A dictionary of the accounts A/a and B/b with the rows given.
inline std::string MakeDb(const QTemporaryDir& Dir, const std::string& Rows) {
    const std::string Path = QFile::encodeName(QDir(Dir.path()).filePath("names.db")).toStdString();
    ora::TEmbeddedBuilder B(Path);
    B.ExecScript(ora::ReadTextFile(std::string(TAVREL_SOURCE_DIR) + "/demo/dictionary.sql"), "dictionary");
    B.ExecScript("INSERT INTO ACCOUNTS VALUES ('A', 's', TAVREL_HASH('s', 'a')), ('B', 's', TAVREL_HASH('s', 'b'));",
                 "accounts");
    B.ExecScript(Rows, "rows");
    B.Finish();
    return Path;
}

// The main window and the viewer, both schemas logged on to Db and compared.
struct Compared {
    ui::TScriptedUi Ui;
    TfmMain* Main;
    TViewerForm* Viewer;
    explicit Compared(const std::string& Db, bool Show = false) {
        fmMain = Main = new TfmMain;
        ViewerForm = Viewer = new TViewerForm;
        if (Show) Main->show();
        struct Side {
            ora::TOracleSession& S;
            QTreeWidget* Tree;
            QTreeWidgetItem*& Root;
            const char* User;
        } Sides[] = {{Main->OracleSession1, Main->TreeView1, Main->FRootNode1, "A"},
                     {Main->OracleSession2, Main->TreeView2, Main->FRootNode2, "B"}};
        for (Side& S : Sides) {
            S.S.LogonUsername = S.User;
            S.S.LogonPassword = S.User == std::string("A") ? "a" : "b";
            S.S.LogonDatabase = Db;
            S.S.LogOn();
            S.Root = AddChild(S.Tree, nullptr, QString::fromLatin1(S.User) + "@db");
            SetNodeImage(S.Root, 0);
        }
        for (QCheckBox* B : Main->findChildren<QCheckBox*>()) B->setChecked(true);
        Main->btnCompareClick();
    }
    ~Compared() {
        delete Main;  // takes the docked viewer with it
        fmMain = nullptr;
        ViewerForm = nullptr;
    }
};
