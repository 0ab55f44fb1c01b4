#include "ui/UiServices.h"

#include "charset/SystemCharset.h"

#include <cstdio>

namespace ui {

namespace {

// Without a desktop (the engine's tests, a tool) a box has nobody to answer
// it: its text goes to standard error and it counts as closed.
class THeadlessUi final : public IUiServices {
public:
    TMsgResult MessageBox(QWidget*, const TMessage& Msg) override {
        std::fprintf(stderr, "%s\n", Msg.Text.toLocal8Bit().constData());
        return TMsgResult::None;
    }
    int ExecDialog(QDialog&) override { return 0; }
    bool OpenUrl(const QString&) override { return false; }
};

IUiServices* GCurrent = nullptr;
IUiServices* GDefault = nullptr;

}  // namespace

IUiServices& Services() {
    static THeadlessUi Headless;
    return GCurrent ? *GCurrent : GDefault ? *GDefault : Headless;
}

void SetServices(IUiServices* S) { GCurrent = S; }

IUiServices* InstalledServices() { return GCurrent; }

void SetDefaultServices(IUiServices* S) { GDefault = S; }

TMsgResult ShowMessage(QWidget* Parent, const QString& Text, TMsgIcon Icon, TMsgButtons Buttons,
                       const QString& Title) {
    TMessage Msg;
    Msg.Title = Title;
    Msg.Text = Text;
    Msg.Icon = Icon;
    Msg.Buttons = Buttons;
    return Services().MessageBox(Parent, Msg);
}

void ShowError(QWidget* Parent, const QString& Text) { ShowMessage(Parent, Text, TMsgIcon::Error, mbOK); }

int ExecDialog(QDialog& Dialog) { return Services().ExecDialog(Dialog); }

bool OpenUrl(const QString& Url) { return Services().OpenUrl(Url); }

void ShowException(QWidget* Parent, const std::exception& E) {
    // Driver and file texts are bytes in the system's character set (an
    // Oracle client speaks the one it was asked for); a damaged byte shows.
    ShowError(Parent, charset::Decode(E.what()));
}

void ShowUnknownException(QWidget* Parent) { ShowError(Parent, QStringLiteral("Unknown error")); }

}  // namespace ui
