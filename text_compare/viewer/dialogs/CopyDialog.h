// The "Copy to Clipboard" dialog: which side of the selected rows to copy.
#pragma once

#include "ChoiceDialog.h"

class TClipboardDlg : public TChoiceDialog {
    Q_OBJECT
public:
    explicit TClipboardDlg(QWidget* parent = nullptr);

    QPushButton* JustLeftBtn;
    QPushButton* JustRightBtn;
    QPushButton* BothBtn;
    // Choice: 0 nothing chosen, 1 left side, 2 right side, 3 both sides.
};
