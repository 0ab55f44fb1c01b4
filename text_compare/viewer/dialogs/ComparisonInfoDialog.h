// The "Comparison Info" box: how many rows match, differ or hold one side only.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TComparisonInfo : public QDialog {
    Q_OBJECT
public:
    explicit TComparisonInfo(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* MatchCount;
    QLabel* MismatchCount;
    QLabel* LeftOnlyCount;
    QLabel* RightOnlyCount;
    QPushButton* BitBtn1;
};
