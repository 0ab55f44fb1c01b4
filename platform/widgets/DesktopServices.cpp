#include "widgets/DesktopServices.h"

#include "ui/UiServices.h"
#include "widgets/FirstFrame.h"

#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>

namespace ui {

namespace {

QString TitleOf(const TMessage& Msg) {
    if (!Msg.Title.isEmpty())
        return Msg.Title;
    return QGuiApplication::applicationDisplayName();
}

// A message box whose first frame on the screen is its contents. Without
// a compositor the X server shows what lies under a new window until the
// program paints it, which the first box of a run, whose style and icon
// are loaded then, does tens of milliseconds late.
class TPaintedMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* E) override {
        // The box takes its final size here; it is mapped right after.
        QMessageBox::showEvent(E);
        SetContentsBackground(this);
    }
};

class TQtUi final : public IUiServices {
public:
    TMsgResult MessageBox(QWidget* Parent, const TMessage& Msg) override {
        TPaintedMessageBox Box(Parent);
        Box.setWindowTitle(TitleOf(Msg));
        // Messages are plain text: a file name such as "R&D.txt" or
        // "<b>.txt" is shown exactly as it is called.
        Box.setTextFormat(Qt::PlainText);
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

}  // namespace

void InstallDesktopServices() {
    static TQtUi Instance;
    SetDefaultServices(&Instance);
}

}  // namespace ui
