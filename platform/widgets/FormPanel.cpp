#include "FormPanel.h"

#include <QEvent>

namespace ui {

TFormPanel::TFormPanel(QWidget* Parent) : QFrame(Parent) {}

void TFormPanel::SetHostedForm(QWidget* Form) {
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
        FForm->setParent(this, Qt::Widget);  // reparenting hides it
        FForm->installEventFilter(this);
        PlaceForm();
        if (WasVisible)
            FForm->show();
    }
}

void TFormPanel::PlaceForm() {
    if (FForm && FForm->geometry() != rect())
        FForm->setGeometry(rect());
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
