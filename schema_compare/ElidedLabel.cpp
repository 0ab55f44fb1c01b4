#include "ElidedLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

QString TElidedLabel::ShownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void TElidedLabel::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    style()->drawItemText(&Painter, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          ShownText(), foregroundRole());
}

bool TElidedLabel::event(QEvent* Event) {
    // The tip is taken when asked for, so that it answers for the width and
    // the text of that moment, however either changed. Marked up, so that
    // nothing in the text is read as markup itself, and on one line, as the
    // label shows it.
    if (Event->type() == QEvent::ToolTip) {
        const QString Tip = ShownText() != text() ? QStringLiteral("<p style=\"white-space:pre\">") +
                                                          text().toHtmlEscaped() + QStringLiteral("</p>")
                                                    : QString();
        if (toolTip() != Tip) setToolTip(Tip);
    }
    return QLabel::event(Event);
}
