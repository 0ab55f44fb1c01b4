#include "UiServices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace ui {

namespace {

QString TitleOf(const TMessage& Msg) {
    if (!Msg.Title.isEmpty())
        return Msg.Title;
    return QGuiApplication::applicationDisplayName();
}

class TQtUi final : public IUiServices {
public:
    TMsgResult MessageBox(QWidget* Parent, const TMessage& Msg) override {
        QMessageBox Box(Parent);
        Box.setWindowTitle(TitleOf(Msg));
        Box.setText(Msg.Text);
        switch (Msg.Icon) {
            case TMsgIcon::None: Box.setIcon(QMessageBox::NoIcon); break;
            case TMsgIcon::Information: Box.setIcon(QMessageBox::Information); break;
            case TMsgIcon::Warning: Box.setIcon(QMessageBox::Warning); break;
            case TMsgIcon::Error: Box.setIcon(QMessageBox::Critical); break;
            case TMsgIcon::Question: Box.setIcon(QMessageBox::Question); break;
        }
        struct Map { TMsgButton B; QMessageBox::StandardButton Q; TMsgResult R; };
        static const Map Maps[] = {
            {mbOK, QMessageBox::Ok, TMsgResult::OK},
            {mbYes, QMessageBox::Yes, TMsgResult::Yes},
            {mbNo, QMessageBox::No, TMsgResult::No},
            {mbCancel, QMessageBox::Cancel, TMsgResult::Cancel},
        };
        QMessageBox::StandardButtons Buttons;
        for (const Map& M : Maps)
            if (Msg.Buttons & M.B)
                Buttons |= M.Q;
        if (!Buttons)
            Buttons = QMessageBox::Ok;
        Box.setStandardButtons(Buttons);
        const int Pressed = Box.exec();
        for (const Map& M : Maps)
            if (Pressed == M.Q)
                return M.R;
        return TMsgResult::None;
    }

    int ExecDialog(QDialog& Dialog) override { return Dialog.exec(); }

    bool OpenUrl(const QString& Url) override { return QDesktopServices::openUrl(QUrl(Url)); }
};

TQtUi& QtUi() {
    static TQtUi Instance;
    return Instance;
}

IUiServices* GCurrent = nullptr;

}  // namespace

IUiServices& Services() { return GCurrent ? *GCurrent : QtUi(); }

void SetServices(IUiServices* S) { GCurrent = S; }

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
    // Driver and file texts are 8-bit; show them as Latin-1 rather than
    // letting invalid UTF-8 turn into replacement characters.
    ShowError(Parent, QString::fromLatin1(E.what()));
}

void ShowUnknownException(QWidget* Parent) { ShowError(Parent, QStringLiteral("Unknown error")); }

// ---- TScriptedUi ------------------------------------------------------------

TScriptedUi::TScriptedUi() : FPrevious(GCurrent) { SetServices(this); }

TScriptedUi::~TScriptedUi() { SetServices(FPrevious); }

TMsgResult TScriptedUi::MessageBox(QWidget*, const TMessage& Msg) {
    Messages.push_back(Msg);
    if (Answer != TMsgResult::None)
        return Answer;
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

// ---- busy state -------------------------------------------------------------

TBusyState& TBusyState::Instance() {
    static TBusyState* State = new TBusyState;  // lives as long as the program
    return *State;
}

void TBusyState::Enter() {
    if (FDepth++ == 0)
        emit BusyChanged(true);
}

void TBusyState::Leave() {
    if (FDepth == 0)
        return;
    if (--FDepth == 0)
        emit BusyChanged(false);
}

}  // namespace ui
