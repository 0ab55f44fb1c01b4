/*
 * Lays out the Comparison Info box at fixed positions. It holds four right-aligned captions beside
 * left-aligned count labels preset to "x", and a default OK button that closes with result 1. The
 * window is centred on the primary screen.
 */
#include "ComparisonInfoDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

TComparisonInfo::TComparisonInfo(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Comparison Info"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(189, 143);

    // Each row puts its caption at x 8 and its count at x 112, both 17 high; rows start at 12 and
    // step by 20.
    auto row = [this](const QString& caption, int top, QLabel*& label, QLabel*& count) {
        label = new QLabel(caption, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(8, top, 96, 17);
        count = new QLabel(QStringLiteral("x"), this);
        count->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        count->setGeometry(112, top, 69, 17);
    };
    row(QStringLiteral("Matches:"), 12, Label1, MatchCount);
    row(QStringLiteral("Mismatches:"), 32, Label2, MismatchCount);
    row(QStringLiteral("Left side only:"), 52, Label3, LeftOnlyCount);
    row(QStringLiteral("Right side only:"), 72, Label4, RightOnlyCount);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setGeometry(57, 104, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(1); });

    if (QScreen* s = QApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}
