/*
 * Shows a fixed-size dialog with three choice buttons and a Cancel button. Each choice button
 * stores its tag in Choice (1 left, 2 right, 3 both) and closes the dialog with result 1. Cancel
 * closes it with result 2. Every showing resets Choice to 0, so Cancel always reports that nothing
 * was chosen.
 */
#include "CopyDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>

namespace {
const char* const TagProperty = "tag";
}

TClipboardDlg::TClipboardDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Copy to Clipboard"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(212, 155);

    auto button = [this](const QString& caption, int tag, int top) {
        auto* b = new QPushButton(caption, this);
        b->setGeometry(28, top, 156, 25);
        b->setProperty(TagProperty, tag);
        // Cancel has tag 0 and gets no tag handler here; it is connected separately below, so it
        // closes with result 2 rather than 1.
        if (tag != 0) connect(b, &QPushButton::clicked, this, [this, b] { BtnClick(b); });
        return b;
    };
    JustLeftBtn = button(QStringLiteral("Just &Left Side"), 1, 10);
    JustRightBtn = button(QStringLiteral("Just &Right Side"), 2, 45);
    BothBtn = button(QStringLiteral("&Both Sides (w/Tab)"), 3, 80);
    CancelBtn = button(QStringLiteral("Cancel"), 0, 118);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });

    // Centres the dialog on the primary screen; if there is no screen, the dialog stays where it
    // was placed.
    if (QScreen* s = QApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void TClipboardDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

// Clears the result of any earlier showing, so a reused dialog cannot report a stale choice.
void TClipboardDlg::FormShow() { Choice = 0; }

void TClipboardDlg::BtnClick(QPushButton* sender) {
    Choice = sender->property(TagProperty).toInt();
    done(1);
}
