/*
 * Builds a fixed-size dialog of stacked choice buttons and reports which one closed it. Each
 * choice button carries its 1-based tag as a Qt property; its click goes through BtnClick, which
 * copies the tag into Choice and ends with result 1, while Cancel ends with result 2 and leaves
 * Choice at 0.
 */
#include "ChoiceDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>

namespace {
const char* const TagProperty = "tag";
}

TChoiceDialog::TChoiceDialog(QWidget* parent, const QString& caption, std::initializer_list<QString> choices)
    : QDialog(parent) {
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    int top = 10;
    int tag = 0;
    for (const QString& text : choices) {
        auto* b = new QPushButton(text, this);
        b->setGeometry(28, top, 156, 25);
        b->setProperty(TagProperty, ++tag);
        connect(b, &QPushButton::clicked, this, [this, b] { BtnClick(b); });
        FChoiceButtons.push_back(b);
        top += 35;
    }
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setGeometry(28, top + 3, 156, 25);
    CancelBtn->setProperty(TagProperty, 0);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    // Rows are 35 apart from 10: with three choices top ends at 115, so Cancel sits at 118 and the
    // height is 155.
    setFixedSize(212, top + 40);

    if (QScreen* s = QApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void TChoiceDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

// Reset on every show, so a reused dialog not closed by a choice reads 0.
void TChoiceDialog::FormShow() { Choice = 0; }

void TChoiceDialog::BtnClick(QPushButton* sender) {
    Choice = sender->property(TagProperty).toInt();
    done(1);
}
