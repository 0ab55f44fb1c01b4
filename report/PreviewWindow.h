// The modeless preview window of a rendered report.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class tQePreview;

class TfrmPreview : public QWidget {
    Q_OBJECT
public:
    // Visible from its creation on; frees itself when closed.
    explicit TfrmPreview(QWidget* Parent = nullptr);

    QWidget* ToolPanel;
    QToolButton* btnPrintNow;
    QLabel* Label1;
    QComboBox* cbxScale;
    QToolButton* spbfirst;
    QToolButton* spbPrev;
    QToolButton* spbNext;
    QToolButton* spbLast;
    QLabel* Panel1;
    QPushButton* btnClose;
    tQePreview* Previewer;

    void ShowFirstPage();
    void btnPrintNowClick();
    void cbxScaleChange();
    void spbfirstClick();
    void spbPrevClick();
    void spbNextClick();
    void spbLastClick();
    void btnCloseClick();

protected:
    void closeEvent(QCloseEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
    bool eventFilter(QObject* Watched, QEvent* E) override;

private:
    bool FormKeyDown(int Key);
    void UpdatePageLabel();
    // The zoom box shows the zoom the page is shown at.
    void UpdateZoomBox();
};
