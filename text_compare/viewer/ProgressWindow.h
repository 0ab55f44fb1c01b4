// Progress of a long step shown as a line of text, with Cancel.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TShowProgress : public QDialog {
    Q_OBJECT
public:
    explicit TShowProgress(QWidget* parent = nullptr);

    // Shows s in the label, path-shortened to fit.
    void SetFileName(const QString& s);
    void CancelBtnClick();

    QLabel* DisplayLabel = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    // The window has no Esc and no close box: only its work hides it.
    void reject() override {}
    void closeEvent(QCloseEvent* e) override;
    // The arrow, not the hourglass of the work, so that Cancel can be pressed.
    void showEvent(QShowEvent* e) override;
};

extern TShowProgress* ShowProgress;
