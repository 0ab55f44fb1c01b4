// User-interface services that tests must be able to replace: message boxes,
// modal dialogs and the shell's link opener, plus the one application-wide
// busy state that holds off commands while long work drains the event queue.
//
// Production code never calls QMessageBox / QDialog::exec / QDesktopServices
// directly; it goes through ui::Services() so that a headless test can read
// the exact texts and script the dialogs.
#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <vector>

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

// The services in force: Qt's own unless a test installed others.
IUiServices& Services();
// Installs S (not owned); nullptr restores Qt's own.
void SetServices(IUiServices* S);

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

// ---- a scripted stand-in for tests ------------------------------------------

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

// ---- the application-wide busy state ---------------------------------------

// While any long piece of work runs (a comparison, a tree filter, expand and
// collapse, a selection hand-off, an alignment, a display build, a manual
// link) the application is busy: such work lets the event queue drain, and
// every command that would change trees, sessions, streams or the engine must
// then be ignored (check ui::IsBusy() first). Nested work is counted.
class TBusyState : public QObject {
    Q_OBJECT
public:
    static TBusyState& Instance();
    bool IsBusy() const { return FDepth > 0; }
    void Enter();
    void Leave();

signals:
    // Emitted when the state flips (first Enter, last Leave). A window whose
    // close was held off while busy closes on BusyChanged(false).
    void BusyChanged(bool Busy);

private:
    TBusyState() = default;
    int FDepth = 0;
};

inline bool IsBusy() { return TBusyState::Instance().IsBusy(); }

// Enters the busy state for its lifetime, however the work ends.
class TBusyGuard {
public:
    TBusyGuard() { TBusyState::Instance().Enter(); }
    ~TBusyGuard() { TBusyState::Instance().Leave(); }
    TBusyGuard(const TBusyGuard&) = delete;
    TBusyGuard& operator=(const TBusyGuard&) = delete;
};

}  // namespace ui
