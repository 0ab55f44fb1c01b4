// A scripted stand-in for the user-interface services, for tests.
#pragma once

#include "ui/UiServices.h"

#include <functional>
#include <vector>

namespace ui {

// Records every message box and link, answers message boxes with Answer (or
// the first button offered when Answer is None) and runs OnDialog for every
// modal dialog (rejecting it when OnDialog is empty). Installs itself on
// construction and restores the previous services on destruction.
class TScriptedUi : public IUiServices {
public:
    TScriptedUi();
    ~TScriptedUi() override;
    TScriptedUi(const TScriptedUi&) = delete;
    TScriptedUi& operator=(const TScriptedUi&) = delete;

    TMsgResult MessageBox(QWidget* Parent, const TMessage& Msg) override;
    int ExecDialog(QDialog& Dialog) override;
    bool OpenUrl(const QString& Url) override;

    std::vector<TMessage> Messages;
    std::vector<QString> Urls;
    std::vector<QString> DialogTitles;  // window titles of the dialogs run
    TMsgResult Answer = TMsgResult::None;
    std::function<int(QDialog&)> OnDialog;
    bool UrlResult = true;

private:
    IUiServices* FPrevious;
};

}  // namespace ui
