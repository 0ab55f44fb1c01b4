/*
 * Saves the services installed before, installs itself and puts those back on destruction,
 * recording each call in its public vectors.
 */
#include "widgets/ScriptedUi.h"

#include <QDialog>

namespace ui {

TScriptedUi::TScriptedUi() : FPrevious(InstalledServices()) { SetServices(this); }

TScriptedUi::~TScriptedUi() { SetServices(FPrevious); }

TMsgResult TScriptedUi::MessageBox(QWidget*, const TMessage& Msg) {
    Messages.push_back(Msg);
    if (Answer != TMsgResult::None)
        return Answer;
    // Without an Answer, the first of OK, Yes, No and Cancel offered wins: Yes|No gives Yes, and
    // no buttons gives OK.
    if (Msg.Buttons & mbOK) return TMsgResult::OK;
    if (Msg.Buttons & mbYes) return TMsgResult::Yes;
    if (Msg.Buttons & mbNo) return TMsgResult::No;
    if (Msg.Buttons & mbCancel) return TMsgResult::Cancel;
    return TMsgResult::OK;
}

int TScriptedUi::ExecDialog(QDialog& Dialog) {
    DialogTitles.push_back(Dialog.windowTitle());
    if (!OnDialog)
        return QDialog::Rejected;
    return OnDialog(Dialog);
}

bool TScriptedUi::OpenUrl(const QString& Url) {
    Urls.push_back(Url);
    return UrlResult;
}

}  // namespace ui
