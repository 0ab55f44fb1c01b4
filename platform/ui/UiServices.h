// User-interface services that tests must be able to replace: message boxes,
// modal dialogs and the shell's link opener. The seam itself needs no
// widgets, so that the alignment engine can raise its warning box through it
// while building on Qt Core alone.
//
// Production code never calls QMessageBox / QDialog::exec / QDesktopServices
// directly; it goes through ui::Services() so that a headless test can read
// the exact texts and script the dialogs.
#pragma once

#include <QString>

#include <exception>

class QDialog;
class QWidget;

namespace ui {

// ---- message boxes ----------------------------------------------------------

enum class TMsgIcon { None, Information, Warning, Error, Question };

enum TMsgButton : unsigned { mbOK = 1u, mbCancel = 2u, mbYes = 4u, mbNo = 8u };
using TMsgButtons = unsigned;  // an OR of TMsgButton

// What the user pressed; None when the box was closed otherwise.
enum class TMsgResult { None, OK, Cancel, Yes, No };

struct TMessage {
    QString Title;  // empty: the application's display name
    QString Text;
    TMsgIcon Icon = TMsgIcon::None;
    TMsgButtons Buttons = mbOK;
};

// ---- the replaceable services -------------------------------------------------

class IUiServices {
public:
    virtual ~IUiServices() = default;
    // Shows a modal message box and returns the button pressed.
    virtual TMsgResult MessageBox(QWidget* Parent, const TMessage& Msg) = 0;
    // Runs a dialog modally (QDialog::exec for the real thing) and returns its
    // result code (QDialog::Accepted / Rejected). Every modal dialog of the
    // program goes through here: our own forms as well as Qt's file, colour,
    // font and print dialogs, which are all QDialogs.
    virtual int ExecDialog(QDialog& Dialog) = 0;
    // Hands a URL ("mailto:...", "file:...") to the desktop. The result is
    // whatever the desktop reports.
    virtual bool OpenUrl(const QString& Url) = 0;
};

// The services in force: the ones installed with SetServices (a test's), else
// the program's defaults (the desktop's, see widgets/DesktopServices.h), else
// a headless fallback that writes message texts to standard error and
// answers every box and dialog with "closed".
IUiServices& Services();
// Installs S (not owned); nullptr falls back to the defaults.
void SetServices(IUiServices* S);
// The services installed with SetServices, or nullptr.
IUiServices* InstalledServices();
// The program's own services (not owned), used while none is installed.
void SetDefaultServices(IUiServices* S);

// Shorthands through Services().
TMsgResult ShowMessage(QWidget* Parent, const QString& Text, TMsgIcon Icon,
                       TMsgButtons Buttons = mbOK, const QString& Title = QString());
void ShowError(QWidget* Parent, const QString& Text);
int ExecDialog(QDialog& Dialog);
bool OpenUrl(const QString& Url);

// Default error handling of an event handler: shows the exception's text in an
// error box. Exceptions must never cross the Qt event loop, so every handler
// that can throw runs its body through Guarded.
void ShowException(QWidget* Parent, const std::exception& E);
void ShowUnknownException(QWidget* Parent);

template <class F>
void Guarded(QWidget* Parent, F&& Body) {
    try {
        Body();
    } catch (const std::exception& E) {
        ShowException(Parent, E);
    } catch (...) {
        ShowUnknownException(Parent);
    }
}

}  // namespace ui
