/*
 * Asks for a line number and a side in a fixed dialog centred on the primary screen. Each key
 * typed into the number edit passes through eventFilter, which hands single characters to
 * LineNumberEditKeyPress and swallows those it clears to 0. OK first parses the edit into
 * LineNumber, then closes with result 1; Cancel closes with 2. The side lives in the two radio
 * buttons, with At Left checked at start.
 */
#include "GoToLineDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

TGoToLine::TGoToLine(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Go To Line"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(250, 113);

    Label1 = new QLabel(QStringLiteral("Line #:"), this);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setGeometry(8, 14, 60, 21);
    LineNumberEdit = new QLineEdit(this);
    LineNumberEdit->setGeometry(74, 14, 81, 21);
    // The dialog sees this edit's keys before the edit does.
    LineNumberEdit->installEventFilter(this);
    LeftSide = new QRadioButton(QStringLiteral("At &Left"), this);
    LeftSide->setGeometry(74, 44, 81, 17);
    LeftSide->setChecked(true);
    RightSide = new QRadioButton(QStringLiteral("At &Right"), this);
    RightSide->setGeometry(74, 64, 81, 17);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setGeometry(166, 12, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setGeometry(166, 44, 75, 25);
    // LineNumber is set before done(1), so it holds the parsed value once the dialog has ended.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        OKBtnClick();
        done(1);
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    setTabOrder(LineNumberEdit, LeftSide);
    setTabOrder(LeftSide, RightSide);
    setTabOrder(RightSide, OKBtn);
    setTabOrder(OKBtn, CancelBtn);

    if (QScreen* s = QApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void TGoToLine::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TGoToLine::FormShow() { LineNumberEdit->setFocus(); }

void TGoToLine::LineNumberEditKeyPress(char& key) {
    if ((key >= '0' && key <= '9') || key == 8) return;
    key = 0;
    QApplication::beep();
}

bool TGoToLine::eventFilter(QObject* watched, QEvent* e) {
    if (watched == LineNumberEdit && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QString text = k->text();
        // Enter and Escape belong to the dialog's buttons; keys without a
        // character (arrows, Delete) move within the edit.
        if (text.size() != 1 || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ||
            k->key() == Qt::Key_Escape)
            return QDialog::eventFilter(watched, e);
        const QChar c = text.at(0);
        // Non-ASCII characters become 1, which the key check rejects, so they beep and are dropped
        // too.
        char key = c.unicode() < 128 ? char(c.unicode()) : char(1);
        LineNumberEditKeyPress(key);
        // Returning true consumes the event, so the edit never inserts a rejected character.
        return key == 0;
    }
    return QDialog::eventFilter(watched, e);
}

void TGoToLine::OKBtnClick() {
    bool ok = false;
    const int n = LineNumberEdit->text().toInt(&ok);
    // Empty text or a number outside int range fails toInt and gives 0; "42" gives 42.
    LineNumber = ok ? n : 0;
}
