/*
 * Fills the choice dialog with the report's three destinations and names their buttons in order,
 * tags 1 to 3.
 */
#include "ReportDialog.h"

TReportDlg::TReportDlg(QWidget* parent)
    : TChoiceDialog(parent, QStringLiteral("Differences Report"),
                    {QStringLiteral("Send to &Printer..."), QStringLiteral("Save As &File..."),
                     QStringLiteral("&Copy to Clipboard")}),
      PrinterBtn(FChoiceButtons[0]),
      FileBtn(FChoiceButtons[1]),
      ClipboardBtn(FChoiceButtons[2]) {}
