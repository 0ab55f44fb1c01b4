// The about box: picture, a short text about the program, and the mail link.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfmAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TfmAboutBox(QWidget* Parent = nullptr);

    QLabel* Image1;
    QPlainTextEdit* Memo1;
    QLabel* Label2;
    QPushButton* BitBtn1;

    void BitBtn1Click();
    void Label2Click();

    // The mail address of the link (a build setting).
    static QString MailAddress();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
};

// Created hidden at start-up and shown modally by the main window.
extern TfmAboutBox* fmAboutBox;
