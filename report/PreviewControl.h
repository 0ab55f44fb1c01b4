// The preview control: shows one recorded page at a time, zoomed, pages
// through its own page list and prints a range of it.
#pragma once

#include "PageTarget.h"

#include <QScrollArea>
#include <QWidget>

#include <functional>

class QPrinter;

// The white page box inside the preview.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    std::function<void(QPainter&)> OnPaint;
    std::function<void(Qt::MouseButton)> OnMouseDown;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* E) override;
};

class tQePreview : public QScrollArea {
    Q_OBJECT
public:
    explicit tQePreview(QWidget* Parent = nullptr);
    ~tQePreview() override;

    int FPageNo = 1;
    int FScale = 100;
    TPaintBox* FPaintBox;
    QString Title;
    bool FPrinting = false;
    tPages FPages;

    int PageNo() const { return FPageNo; }
    int Scale() const { return FScale; }
    void SetPageNo(int N);
    int GetPageCount() const { return FPages.Count(); }
    void SetScale(int Percent);
    void FirstPage();
    void LastPage();
    void NextPage();
    void PriorPage();
    // Prints pages FromPage..ToPage as one job on Printer.
    void Print(QPrinter& Printer, int FromPage, int ToPage);
    // Sizes the page box and has the current page painted.
    void PagePaint();
    void PageMouseDown(Qt::MouseButton Button);
    // Passed every mouse-down of the page box after the zoom step.
    std::function<void(Qt::MouseButton)> OnMouseDown;

private:
    QWidget* FSheet;  // the scrolled area: page box plus its margins
    void PaintPage(QPainter& P);
};
