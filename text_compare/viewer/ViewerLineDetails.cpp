// The line-details view under the rows: the current line pair one above the
// other, with its differing parts marked.
#include "ViewerForm.h"
#include "ViewerInternals.h"

#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <climits>

// ---- line details ----------------------------------------------------------

void TViewerForm::UpdateEditState() { UpdateLineDetails(); }

void TViewerForm::UpdateLineDetails() {
    FLineHeight = FListBox->ItemHeight() + 2;
    const int row = FListBox->ItemIndex();
    if (row < 0 || FListBox->Count() < 1) return;
    const int i = FListBox->LineIndex(row);
    // While the engine aligns, its result no longer matches the rows.
    if (FEngineBusy || i >= FComparison->Count()) return;
    FCurrentLine = i;
    FCurrentMark = FComparison->LineMark(i);
    FCurrentKind = FComparison->LineKind(i);
    FColumn = 0;
    LDColumnDisplay->clear();
    FDetailsFirstCol = 0;
    FormatLineDetails();
}

void TViewerForm::FormatLineDetails() {
    if (FDetailsFirstCol < 0 || FEngineBusy || FCurrentLine >= FComparison->Count()) return;
    const TRulesObject& rules = *FComparison->Rules;
    const auto [startCol, stopCol, tabSize] = viewer_internal::ShownColumns(rules);
    const char* text1 = FComparison->LineText1(FCurrentLine);
    const char* text2 = FComparison->LineText2(FCurrentLine);
    // Only the columns the view shows where it is scrolled, as many as fill
    // it widened to the screen, as the rows hold only theirs: a line of two
    // billion columns costs no more than a short one.
    const int cw = std::max(1, QFontMetrics(FListBox->font()).horizontalAdvance(u't'));
    const QScreen* screen = FLineView->screen();
    const int viewWidth = std::max(FLineView->viewport()->width(), screen ? screen->geometry().width() : 0);
    FDetailsFirstCol = FLineView->horizontalScrollBar()->value() / cw;
    FormatLinePair(text1, text2, FCurrentKind, startCol, stopCol, FDetailsFirstCol, tabSize, ' ', ' ', FSegments1,
                   FSegments2, FMaxLineLength, viewWidth / cw + 2);
    FLineView->viewport()->update();
}

void TViewerForm::SetLineViewRange() {
    // The longest line may be two billion columns: its width in pixels is
    // measured in 64 bits and held to what a scroll bar takes.
    const int64_t cw = QFontMetrics(FListBox->font()).horizontalAdvance(u't');
    FLineView->SetHorzRange(int(std::min<int64_t>(INT_MAX, cw * FMaxLineLength)));
}

void TViewerForm::LineViewPaint(QPainter& canvas) {
    const int hpos = FLineView->horizontalScrollBar()->value();
    const int h = FLineHeight;
    canvas.setFont(FListBox->font());
    const int cw = QFontMetrics(canvas.font()).horizontalAdvance(u't');
    canvas.setBrush(ToQColor(clBtnHighlight));

    QColor lineColor = FListBox->palette().color(QPalette::Text);
    if (FCurrentKind == lkMinor || FCurrentKind == lkDifferent) lineColor = ToQColor(FSimilarColor);
    if (FCurrentKind == lkOnly1 || FCurrentKind == lkOnly2) lineColor = ToQColor(FDifferentColor);
    const QColor diffColor = ToQColor(FDifferentColor);

    // The segments start at the first column shown, which lies at most one
    // column left of the view's edge.
    QRect r = FLineView->viewport()->rect();
    r.setLeft(r.left() + int(int64_t(std::max(0, FDetailsFirstCol)) * cw - hpos) + 1);
    {
        // A line replaced by the other side's shows that side's text.
        const bool replaced = FCurrentMark == emCopyToLeft;
        DrawSegments(canvas, replaced ? FSegments2 : FSegments1, r, true, !replaced && FCurrentLine == FLinkAnchor1,
                     false, FCurrentMark == emDelete1, replaced, FCurrentMark == emEdited1, lineColor, diffColor,
                     lineColor);
    }
    r.setTop(r.top() + h);
    {
        const bool replaced = FCurrentMark == emCopyToRight;
        DrawSegments(canvas, replaced ? FSegments1 : FSegments2, r, true, !replaced && FCurrentLine == FLinkAnchor2,
                     false, FCurrentMark == emDelete2, replaced, FCurrentMark == emEdited2, lineColor, diffColor,
                     lineColor);
    }

    const QColor shadow = ToQColor(clBtnShadow);
    canvas.setBrush(Qt::NoBrush);
    if (FColumn != 0) {
        const int x0 = (FColumn - 1) * cw - hpos, x1 = FColumn * cw - hpos;
        canvas.setPen(shadow);
        canvas.drawLine(x1, 0, x1, 2 * h - 1);
        canvas.drawLine(x1, 2 * h - 1, x0, 2 * h - 1);
        canvas.drawLine(x0, 2 * h - 1, x0, 0);
        canvas.drawLine(x0, 0, x1, 0);
    }
    canvas.setPen(shadow);
    canvas.drawLine(0, h, FLineView->viewport()->width(), h);
}

void TViewerForm::LineViewMouseDown(int x, int y) {
    const int hpos = FLineView->horizontalScrollBar()->value();
    const int cw = std::max(1, QFontMetrics(FListBox->font()).horizontalAdvance(u't'));
    FColumn = (x + hpos) / cw + 1;
    FEditSide = y > FLineHeight ? 2 : 1;
    FLineView->viewport()->update();
    LDColumnDisplay->setText(QStringLiteral("col=%1").arg(FColumn));
    LDColumnDisplay->adjustSize();
}

void TViewerForm::BeginLineEdit() {
    if ((FEditSide == 1 && !FSides[1].Editable) || (FEditSide == 2 && !FSides[2].Editable)) return;
    // No line editor follows: the column display goes for good.
    FColumn = 0;
    LDColumnDisplay->hide();
    LDColumnDisplay->clear();
}

void TViewerForm::LineViewDblClick() { BeginLineEdit(); }

void TViewerForm::EditLeftClick() {
    FEditSide = 1;
    BeginLineEdit();
}

void TViewerForm::EditRightClick() {
    FEditSide = 2;
    BeginLineEdit();
}

void TViewerForm::LineDetailsBtnClick() { UpdateEditState(); }

void TViewerForm::LineDetails1Click() { LineDetailsBtnClick(); }
