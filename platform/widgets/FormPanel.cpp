/*
 * Holds one form in a holder child that fills the panel: SetHostedForm reparents the form into it
 * and filters the form's moves and resizes, and PlaceForm runs on rehosting, on panel resize and
 * on those events to put holder and form back at full size.
 */
#include "FormPanel.h"

#include <QEvent>

namespace ui {

TFormPanel::TFormPanel(QWidget* Parent) : QFrame(Parent), FHolder(new QWidget(this)) {
    FHolder->setObjectName(QStringLiteral("FormHolder"));
}

void TFormPanel::SetHostedForm(QWidget* Form) {
    // Hosting the same form again only places it.
    if (FForm == Form) {
        PlaceForm();
        return;
    }
    if (FForm) {
        FForm->removeEventFilter(this);
        FForm->hide();
        FForm->setParent(nullptr);
    }
    FForm = Form;
    if (FForm) {
        const bool WasVisible = FForm->isVisible();
        FForm->setParent(FHolder, Qt::Widget);  // reparenting hides it
        FForm->installEventFilter(this);
        PlaceForm();
        if (WasVisible)
            FForm->show();
    }
}

void TFormPanel::SetCollapsed(bool Collapsed) {
    FCollapsed = Collapsed;
    FHolder->setVisible(!Collapsed);
}

void TFormPanel::PlaceForm() {
    // Geometry is set only where it differs, so a placement that the form's own resize set off
    // finds nothing more to change.
    if (FHolder->geometry() != rect())
        FHolder->setGeometry(rect());
    if (FForm && FForm->geometry() != FHolder->rect())
        FForm->setGeometry(FHolder->rect());
}

bool TFormPanel::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FForm && (Event->type() == QEvent::Move || Event->type() == QEvent::Resize))
        PlaceForm();
    return QFrame::eventFilter(Watched, Event);
}

void TFormPanel::resizeEvent(QResizeEvent* Event) {
    QFrame::resizeEvent(Event);
    PlaceForm();
}

}  // namespace ui
