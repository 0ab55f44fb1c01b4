// A shown main window with scripted message boxes and dialogs.
#pragma once

#include "AboutBox.h"
#include "LogOnDialog.h"
#include "MainWindow.h"
#include "ui/UiServices.h"
#include "widgets/ScriptedUi.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Ui = std::make_unique<ui::TScriptedUi>();
        Main = std::make_unique<TfmMain>();
        Main->show();
        Main->activateWindow();
        QApplication::setActiveWindow(Main.get());
        QApplication::processEvents();
    }
    void TearDown() override {
        Main.reset();
        Ui.reset();
    }

    // Answers the next log-on dialogs: fills the three fields and presses OK.
    void ScriptLogOn(const QString& Database, const QString& User, const QString& Password) {
        Ui->OnDialog = [=](QDialog& D) {
            auto* Dlg = qobject_cast<TdlgLogOn*>(&D);
            if (!Dlg)
                return int(QDialog::Rejected);
            Dlg->cboDatabase->setEditText(Database);
            Dlg->edtUsername->insert(User);  // as typed: through the validator
            Dlg->edtPassword->setText(Password);
            return int(QDialog::Accepted);
        };
    }

    std::unique_ptr<ui::TScriptedUi> Ui;
    std::unique_ptr<TfmMain> Main;
};
