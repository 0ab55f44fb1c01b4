// Progress of an alignment: one bar per side, with Cancel.
#pragma once

#include <QDialog>

class QPainter;
class QPushButton;
class QFrame;

class TSyncProgress : public QDialog {
    Q_OBJECT
public:
    explicit TSyncProgress(QWidget* parent = nullptr);

    void SetTotal1(int value);
    void SetTotal2(int value);
    void SetPosition1(int value);
    void SetPosition2(int value);
    void SetSearchFront1(int value);
    void SetSearchFront2(int value);
    // Asks for the repaint of the bar columns that changed.
    void UpdateBars();

    void CancelBtnClick();
    void BarPaint(QPainter& p);

    QPushButton* CancelBtn = nullptr;
    QFrame* Panel = nullptr;
    QWidget* Bar = nullptr;

    int Total1 = 0, Total2 = 0;
    int Position1 = 0, Position2 = 0;
    int SearchFront1 = 0, SearchFront2 = 0;
    int Scale1 = 1, Scale2 = 1;
    int RepaintFrom1 = 0, RepaintFrom2 = 0;
    int PositionPixel1 = 0, PositionPixel2 = 0;
    int SearchPixel1 = 0, SearchPixel2 = 0;
    bool Changed = false;
    int Need = 0;

protected:
    // Esc presses Cancel; the window itself stays until the work hides it.
    void reject() override;
    void closeEvent(QCloseEvent* e) override;
    // The arrow, not the hourglass of the work, so that Cancel can be pressed.
    void showEvent(QShowEvent* e) override;

private:
    void SetTotal(int value, int& total, int& scale, int& repaintFrom);
    void SetPosition(int value, int& position, int scale, int& pixel, int& repaintFrom);
    void SetSearchFront(int value, int& front, int scale, int& pixel, int& repaintFrom);
};

// Made with the viewer; lives as long as it does.
extern TSyncProgress* SyncProgress;
