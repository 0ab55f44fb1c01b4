// The "Differences Report" dialog: where the viewer's differences report goes.
#pragma once

#include "ChoiceDialog.h"

class TReportDlg : public TChoiceDialog {
    Q_OBJECT
public:
    explicit TReportDlg(QWidget* parent = nullptr);

    QPushButton* PrinterBtn;
    QPushButton* FileBtn;
    QPushButton* ClipboardBtn;
    // Choice: 0 nothing chosen, 1 printer, 2 file, 3 clipboard.
};
