// The thumbnail strip's control: a picture of Range pixel rows, shown from
// row Position on.
#pragma once

#include <QWidget>

#include <functional>

class TLongScroll : public QWidget {
    Q_OBJECT
public:
    explicit TLongScroll(QWidget* parent = nullptr) : QWidget(parent) { resize(42, 100); }

    int Range() const { return FRange; }
    void SetRange(int value) { FRange = value < 0 ? 2147483647 : value; }
    int Position() const { return FPosition; }
    void SetPosition(int value) { FPosition = value; }

    std::function<void()> OnPaint;

protected:
    void paintEvent(QPaintEvent*) override {
        if (OnPaint) OnPaint();
    }

private:
    int FRange = 1000;
    int FPosition = 0;
};
