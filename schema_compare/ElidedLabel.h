// A one-line label that shows as much of its text as its width holds.
#pragma once

#include <QLabel>

// Where the text does not fit, it is cut with an ellipsis and the whole text
// is the label's tool tip; text() is always the whole text.
class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The text as shown at the label's present width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool event(QEvent* Event) override;
};
