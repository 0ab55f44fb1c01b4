// The "Go To Line" dialog: a line number and the side it belongs to.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TGoToLine : public QDialog {
    Q_OBJECT
public:
    explicit TGoToLine(QWidget* parent = nullptr);

    void FormShow();
    // Keeps digits and backspace; anything else is dropped (key := 0) with a beep.
    void LineNumberEditKeyPress(char& key);
    void OKBtnClick();

    QLabel* Label1;
    QLineEdit* LineNumberEdit;
    QRadioButton* LeftSide;
    QRadioButton* RightSide;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The number taken from the edit; 0 when it held none.
    int LineNumber = 0;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};
