/*
 * Shows a small non-modal progress window: one centred line of text, shortened to fit the label,
 * and a Cancel button. Cancel only sets CancelRequested, and the running work must check that flag
 * to stop. Close requests are ignored, so only the code that owns the window can hide it.
 */
#include "ProgressWindow.h"

#include "ViewerProcs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

// Stays null until an instance is assigned to it.
TShowProgress* ShowProgress = nullptr;

TShowProgress::TShowProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Doing..."));
    setModal(false);
    setFixedSize(282, 83);

    DisplayLabel = new QLabel(QStringLiteral("%"), this);
    DisplayLabel->setGeometry(0, 24, 282, 13);
    DisplayLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setGeometry(104, 48, 73, 23);
    CancelBtn->setCursor(Qt::ArrowCursor);
    CancelBtn->setAutoDefault(false);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TShowProgress::SetFileName(const QString& s) {
    DisplayLabel->setText(MinimizeName(s, QFontMetrics(font()), DisplayLabel->width() - 2));
}

// Only records the request; nothing here stops the work or hides the window.
void TShowProgress::CancelBtnClick() { CancelRequested = true; }

// Ignoring the event keeps window-manager close requests from hiding the window.
void TShowProgress::closeEvent(QCloseEvent* e) { e->ignore(); }

void TShowProgress::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}
