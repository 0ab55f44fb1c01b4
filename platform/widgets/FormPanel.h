// A panel that hosts a whole top-level form inside itself: the form becomes a
// child of the panel, placed at its top left and sized with it, and is out of
// view while the panel is collapsed.
#pragma once

#include <QFrame>
#include <QPointer>

namespace ui {

class TFormPanel : public QFrame {
    Q_OBJECT
public:
    explicit TFormPanel(QWidget* Parent = nullptr);

    // Hosts Form (nullptr: nothing). The form is not shown here; showing it is
    // the caller's business. A form hosted before is handed back to the top
    // level, hidden.
    void SetHostedForm(QWidget* Form);
    QWidget* HostedForm() const { return FForm; }

    // A collapsed panel is a thin strip: the hosted form is out of view until
    // the panel is opened again. The form itself stays shown meanwhile, so
    // its own show handling does not run again when it comes back.
    void SetCollapsed(bool Collapsed);
    bool Collapsed() const { return FCollapsed; }

protected:
    void resizeEvent(QResizeEvent* Event) override;
    // The hosted form may move or size itself (a saved window position, say);
    // it is put back at the panel's top left at once.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void PlaceForm();
    // The form's parent, filling the panel; hiding it takes the form out of
    // view without hiding the form.
    QWidget* FHolder;
    QPointer<QWidget> FForm;
    bool FCollapsed = false;
};

}  // namespace ui
