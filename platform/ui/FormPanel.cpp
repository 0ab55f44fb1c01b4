/*
 * A frame that hosts one form widget at a time, reparenting it into itself and stretching it over
 * the whole frame on every resize.
 */
#include "FormPanel.h"

namespace ui {

TFormPanel::TFormPanel(QWidget* Parent) : QFrame(Parent) {}

void TFormPanel::SetHostedForm(QWidget* Form) {
    // Setting the same form again only fits it to the frame again.
    if (FForm == Form) {
        PlaceForm();
        return;
    }
    if (FForm) {
        FForm->hide();
        // The previous form is hidden and detached, not deleted.
        FForm->setParent(nullptr);
    }
    FForm = Form;
    if (FForm) {
        const bool WasVisible = FForm->isVisible();
        FForm->setParent(this, Qt::Widget);  // reparenting hides it
        PlaceForm();
        if (WasVisible)
            FForm->show();
    }
}

void TFormPanel::PlaceForm() {
    if (FForm)
        FForm->setGeometry(0, 0, width(), height());
}

void TFormPanel::resizeEvent(QResizeEvent* Event) {
    QFrame::resizeEvent(Event);
    PlaceForm();
}

}  // namespace ui
