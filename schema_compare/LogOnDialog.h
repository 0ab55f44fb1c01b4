// The log-on dialog of one schema: alias, user name and password.
#pragma once

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TdlgLogOn : public QDialog {
    Q_OBJECT
public:
    explicit TdlgLogOn(QWidget* Parent = nullptr);

    QFrame* Bevel1;
    QLabel* Label4;
    QComboBox* cboDatabase;
    QFrame* Bevel2;
    QLabel* Label3;
    QLineEdit* edtUsername;
    QLabel* Label1;
    QLineEdit* edtPassword;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

// Shows the dialog modally with Caption as its title and UserName as the
// initial user name. On OK replaces the three strings with the dialog's values
// (the user name in capitals) and returns true; otherwise leaves them alone.
bool ExecuteLogOn(const QString& Caption, QString& Database, QString& UserName, QString& Password);
