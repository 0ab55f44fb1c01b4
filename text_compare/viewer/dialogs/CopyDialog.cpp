/*
 * Fills the choice dialog with three copy options and names their buttons, whose tags 1 to 3
 * become Choice.
 */
#include "CopyDialog.h"

TClipboardDlg::TClipboardDlg(QWidget* parent)
    : TChoiceDialog(parent, QStringLiteral("Copy to Clipboard"),
                    {QStringLiteral("Just &Left Side"), QStringLiteral("Just &Right Side"),
                     QStringLiteral("&Both Sides (w/Tab)")}),
      JustLeftBtn(FChoiceButtons[0]),
      JustRightBtn(FChoiceButtons[1]),
      BothBtn(FChoiceButtons[2]) {}
