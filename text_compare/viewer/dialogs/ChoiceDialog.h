// A small fixed dialog of buttons, one per choice, stacked top to bottom and
// ended by Cancel: the shape of the viewer's "Copy to Clipboard" and
// "Differences Report" dialogs.
#pragma once

#include <QDialog>

#include <initializer_list>
#include <vector>

class QPushButton;

class TChoiceDialog : public QDialog {
    Q_OBJECT
public:
    // One button per caption, tagged 1, 2, ... in order, then Cancel (tag 0,
    // which answers Esc), centred on the screen.
    TChoiceDialog(QWidget* parent, const QString& caption, std::initializer_list<QString> choices);

    void FormShow();
    // Takes the pressed button's tag as the choice and closes with result 1.
    void BtnClick(QPushButton* sender);

    QPushButton* CancelBtn = nullptr;
    // 0 nothing chosen, else the tag of the button pressed.
    int Choice = 0;

protected:
    void showEvent(QShowEvent* e) override;
    std::vector<QPushButton*> FChoiceButtons;
};
