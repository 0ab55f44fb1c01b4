// The "Copy to Clipboard" dialog: which side of the selected rows to copy.
#pragma once

#include <QDialog>

class QPushButton;

class TClipboardDlg : public QDialog {
    Q_OBJECT
public:
    explicit TClipboardDlg(QWidget* parent = nullptr);

    void FormShow();
    // Takes the pressed button's tag as the choice and closes with result 1.
    void BtnClick(QPushButton* sender);

    QPushButton* JustLeftBtn;
    QPushButton* JustRightBtn;
    QPushButton* BothBtn;
    QPushButton* CancelBtn;

    // 0 nothing chosen, 1 left side, 2 right side, 3 both sides.
    int Choice = 0;

protected:
    void showEvent(QShowEvent* e) override;
};
