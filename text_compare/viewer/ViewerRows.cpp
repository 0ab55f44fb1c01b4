// The display rows: building them from the result, the gutter, the pane
// headers, painting a row and the status panels.
#include "ViewerForm.h"

#include "ProgressWindow.h"
#include "ViewerInternals.h"
#include "ui/BusyState.h"
#include "widgets/ShowPainted.h"

#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <climits>

using namespace viewer_internal;

// ---- display rows ----------------------------------------------------------

void TViewerForm::BuildDisplay(int topRow) {
    ui::TBusyGuard busy;
    // A close asked for meanwhile stops the build as its Cancel would.
    CancelRequested = ui::TBusyState::Instance().CancelPending();
    const int count = FComparison->Count();
    const bool withProgress = count > 2000;

    struct EndBuild {
        TViewerForm* form;
        bool withProgress;
        ~EndBuild() {
            form->FListBox->EndUpdate();
            if (withProgress) ShowProgress->hide();
        }
    };
    // The progress window's drains paint the form while the rows, frozen
    // until they are all built, keep what they last painted: the form is
    // painted whole first, so that every part of it shows the same state.
    if (withProgress) repaint();
    FListBox->BeginUpdate();
    int sections = 0;
    bool cancelled = false;
    {
        EndBuild end{this, withProgress};
        CalcGutterWidth();
        if (withProgress) {
            ShowProgress->setWindowTitle(QStringLiteral("Formatting Text for Display..."));
            ShowProgress->SetFileName(QString());
            ui::ShowPainted(ShowProgress);
            FEventPacer.Drain();
        }
        FListBox->Clear();
        FHorzShift = 0;
        bool inMatch = true;
        int lastPercent = -1;
        for (int i = 0; i < count; ++i) {
            const TLineKind kind = FComparison->LineKind(i);
            const bool blockStart = (kind == lkMatch) != inMatch;
            if (blockStart) {
                if (kind != lkMatch) ++sections;
                inMatch = !inMatch;
            }
            FListBox->AddLine(blockStart, i);
            // A row takes well under a microsecond: the window is told the
            // percentage and the event queue drains at display rate.
            if (withProgress && FEventPacer.Due()) {
                const int percent = int((int64_t(i) + 1) * 100 / count);
                if (percent != lastPercent) {
                    lastPercent = percent;
                    ShowProgress->SetFileName(QStringLiteral("%1 % complete").arg(percent));
                }
                FEventPacer.Drain();
            }
            if (CancelRequested) break;
        }
        cancelled = CancelRequested;
        if (cancelled) FSides[1].Editable = FSides[2].Editable = false;
    }
    FListBox->SetTopIndex(topRow);

    const int w = std::max(1, QFontMetrics(FListBox->font()).horizontalAdvance(u'T'));
    int maxShift = FMaxLineLength - (FListBox->viewport()->width() - 2 * FTextOffset) / (2 * w) + 1;
    if (maxShift < 50) maxShift = 50;
    {
        // A shrinking maximum pulls the bar's value down with it; the rows
        // start from the first column whatever the bar showed before.
        const QSignalBlocker quiet(ScrollBar);
        ScrollBar->setMaximum(maxShift);
        ScrollBar->setValue(FHorzShift);
    }

    // Rows of a comparison that did not run to its end (cancelled, cut off
    // at the line limit) are no verdict on the files, however alike. One
    // cut off at the line limit, or where the bytes held of a side stop,
    // keeps saying so once its warning is gone: its rows, all alike perhaps
    // or none at all, end where the comparison stopped, not where the texts
    // do.
    QString summary;
    if (!FResultComplete && count >= std::min(FComparison->MaxLines, FComparison->HeldRows))
        summary = QStringLiteral("Too many lines!");
    else if (!FComparison->OneSided && FResultComplete && !cancelled)
        summary = sections == 0 ? QStringLiteral("Files match") : QStringLiteral("%1 section(s) different").arg(sections);
    Summary->setText(summary);

    Header->update();
    FResultShown = true;
    FThumbnail->SetRange(count + 4);
    FThumbnail->update();
    LayoutStatusBar();
}

void TViewerForm::CalcGutterWidth() {
    int n = 0;
    const int count = FComparison->Count();
    for (int i = count - 1; i >= 0; --i)
        if (int v = FComparison->LineNumber1(i); v != 0) {
            n = v;
            break;
        }
    for (int i = count - 1; i >= 0; --i)
        if (int v = FComparison->LineNumber2(i); v != 0) {
            n = std::max(n, v);
            break;
        }
    int digits = 0;
    for (int v = n; v > 0; v /= 10) ++digits;
    FGutterWidth = QFontMetrics(FListBox->font()).horizontalAdvance(u'1') * (digits + 1);
    FTextOffset = FGutterWidth + 4;
}

void TViewerForm::ShowGutterBtnClick() {
    CalcGutterWidth();
    FListBox->viewport()->update();
}

void TViewerForm::ThumbnailBtnClick() {
    FListBox->viewport()->update();
    Header->update();
    LayoutStatusBar();
}

void TViewerForm::ScrollBarScroll(int scrollPos) {
    if (scrollPos == FHorzShift) return;
    FHorzShift = scrollPos;
    FListBox->viewport()->update();
}

void TViewerForm::HeaderPaint(QPainter& p) {
    const int left = FListBox->mapTo(this, QPoint(0, 0)).x();
    DrawPaneHeaders(Header, p, left, FListBox->viewport()->width(), FSides[1].FileName, FSides[2].FileName, true);
}

void TViewerForm::LayoutStatusBar() {
    const int l = FListBox->mapTo(this, QPoint(0, 0)).x();
    const int w = FListBox->viewport()->width();
    const int mid = w / 2 + l + 2;
    LineNum1->move(l, 1);
    Info1->setGeometry(LineNum1->geometry().right() + 1 + 1, 1, 100, 17);
    const int summaryLeft = Info1->geometry().right() + 1 + 2;
    Summary->setGeometry(summaryLeft, 1, std::max(0, mid - 2 - summaryLeft), 17);
    LineNum2->move(mid + 2, 1);
    Info2->setGeometry(LineNum2->geometry().right() + 1 + 1, 1, 100, 17);
    const int barLeft = Info2->geometry().right() + 1 + 2;
    ScrollBar->setGeometry(barLeft, 0, std::max(0, w + l - barLeft + 2), 17);
}

void TViewerForm::ListBoxDrawItem(QPainter& p, int index, const QRect& rect, TOwnerDrawState state) {
    const int L = rect.left(), T = rect.top(), R = rect.left() + rect.width(), B = rect.top() + rect.height();
    const QPalette& pal = FListBox->palette();
    const QFontMetrics fm(p.font());

    // 1. The rules' columns.
    const TRulesObject& rules = *FComparison->Rules;
    const auto [startCol, stopCol, tabSize] = ShownColumns(rules);

    // 2. Background.
    const QColor background = state.Selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
    p.fillRect(rect, background);
    const QColor selectedColor = state.Selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);

    // 3. The row's result line.
    const int line = index < FListBox->Count() ? FListBox->LineIndex(index) : -1;
    if (FEngineBusy || line < 0 || line >= FComparison->Count()) return;
    const uint8_t mark = FComparison->LineMark(line);
    const TLineKind kind = FComparison->LineKind(line);
    // Each side has its own reader, so the first text stays valid while the
    // second is fetched.
    const char* text1 = FComparison->LineText1(line);
    const char* text2 = FComparison->LineText2(line);
    const bool has1 = text1 != nullptr, has2 = text2 != nullptr;

    // 4. Where the halves meet.
    const int mid = R / 2 + FDividerOffset;

    // 5. Gutters.
    QColor brush = background;
    if (FGutterWidth > 0) {
        brush = ToQColor(clBtnFace);
        p.setPen(ToQColor(clBtnText));
        auto gutter = [&](int left, int number) {
            const QRect g = LTRB(left, T, left + FGutterWidth, B);
            p.fillRect(g, brush);
            const QString s = QString::number(number);
            p.save();
            p.setClipRect(g);
            p.drawText(QPoint(left + FGutterWidth - 4 - fm.horizontalAdvance(s), T + 1 + fm.ascent()), s);
            p.restore();
        };
        gutter(L, FComparison->LineNumber1(line));
        gutter(mid + 2, FComparison->LineNumber2(line));
    }

    // 6. Absent sides.
    const bool leftAbsent = mark == emCopyToLeft ? !has2 : !has1;
    const bool rightAbsent = mark == emCopyToRight ? !has1 : !has2;
    auto fillAbsent = [&](const QRect& r) {
        if (FMissingStyle == 1) {
            const TColor window = ColorToRGB(clWindow);
            const QColor inverse(255 - (window & 0xFF), 255 - ((window >> 8) & 0xFF), 255 - ((window >> 16) & 0xFF));
            p.fillRect(r, QBrush(inverse, Qt::BDiagPattern));
        } else if (FMissingStyle == 2) {
            p.fillRect(r, ToQColor(FMissingColor));
        } else {
            p.fillRect(r, brush);
        }
    };
    if (leftAbsent) fillAbsent(LTRB(L, T, mid - 3, B));
    if (rightAbsent) fillAbsent(LTRB(mid + 2, T, R, B));

    // 7. Lines in grey, or silver on a white form.
    const QColor formColor = palette().color(QPalette::Window);
    const QColor lineColor = formColor == pal.color(QPalette::Base) || formColor == QColor(Qt::white)
                                 ? QColor(192, 192, 192)
                                 : QColor(128, 128, 128);
    p.setPen(lineColor);

    // 8. Block starts.
    if (FHorizLines && FListBox->IsBlockStart(index)) p.drawLine(L, T, R - 1, T);

    // 9. The rules' column markers.
    const int tw = fm.horizontalAdvance(u'T');
    if (startCol - 1 > FHorzShift) {
        const int x = FTextOffset - 1 + (startCol - 1 - FHorzShift) * tw;
        p.drawLine(x, T, x, B - 1);
        p.drawLine(mid + 2 + x, T, mid + 2 + x, B - 1);
    }
    if (stopCol >= startCol && stopCol < INT_MAX && int64_t(stopCol - FHorzShift) * tw > -int64_t(R)) {
        const int x = FTextOffset - 1 + (stopCol - FHorzShift) * tw;
        if (x < mid) p.drawLine(x, T, x, B - 1);
        if (x > 0) p.drawLine(mid + 2 + x, T, mid + 2 + x, B - 1);
    }

    // 10. The focused row when it is not selected.
    if (state.Focused && !state.Selected) {
        p.setPen(pal.color(QPalette::Highlight));
        p.drawLine(L, T + 1, R - 1, T + 1);
        p.drawLine(L, B - 1, R - 1, B - 1);
    }

    // 11. Segments.
    TSegments seg1, seg2;
    // A column is at least a pixel wide: no more columns than the row has
    // pixels can show, whatever the tab stop.
    FormatLinePair(text1, text2, kind, startCol, stopCol, FHorzShift, tabSize, ' ', ' ', seg1,
                   seg2, FMaxLineLength, std::max(0, R - L) + 1);

    // 12. Colours by kind.
    QColor kindColor = pal.color(QPalette::Text);
    if (kind == lkMinor || kind == lkDifferent) kindColor = ToQColor(FSimilarColor);
    if (kind == lkOnly1 || kind == lkOnly2) kindColor = ToQColor(FDifferentColor);
    const QColor diffColor = ToQColor(FDifferentColor);

    // 13 and 14. The halves.
    {
        const bool replaced = mark == emCopyToLeft;
        DrawSegments(p, replaced ? seg2 : seg1, LTRB(L + FTextOffset, T, mid - 3, B), false,
                     !replaced && line == FLinkAnchor1, state.Selected, mark == emDelete1, replaced, mark == emEdited1,
                     kindColor, diffColor, selectedColor);
    }
    {
        const bool replaced = mark == emCopyToRight;
        DrawSegments(p, replaced ? seg1 : seg2, LTRB(mid + 2 + FTextOffset, T, R, B), false,
                     !replaced && line == FLinkAnchor2, state.Selected, mark == emDelete2, replaced, mark == emEdited2,
                     kindColor, diffColor, selectedColor);
    }

    // 15. The divider, through the empty area below the last row.
    const int dividerBottom = index == FListBox->Count() - 1 ? std::max(B, FListBox->viewport()->height()) : B;
    if (dividerBottom > B) p.fillRect(LTRB(L, B, R, dividerBottom), pal.color(QPalette::Base));
    const TColor dividerColors[6] = {clBtnFace, clBtnHighlight, clBtnFace, clBtnFace, clBtnShadow, clWindowFrame};
    for (int k = 0; k < 6; ++k) {
        p.setPen(ToQColor(dividerColors[k]));
        p.drawLine(mid - 3 + k, T, mid - 3 + k, dividerBottom - 1);
    }

    // 16. Copy arrows.
    if (mark == emCopyToRight || mark == emCopyToLeft) {
        QImage arrow = CopyBitmaps[mark].copy();
        const QRgb transparent = arrow.pixel(0, arrow.height() - 1);
        for (int y = 0; y < arrow.height(); ++y)
            for (int x = 0; x < arrow.width(); ++x)
                if (arrow.pixel(x, y) == transparent) arrow.setPixel(x, y, background.rgb());
        p.drawImage(QPoint(mid - 4, B - 4 - arrow.height()), arrow);
    }
}

void TViewerForm::DrawSegments(QPainter& p, const TSegments& segments, QRect rect, bool fill, bool anchor,
                               bool selected, bool deleted, bool replaced, bool edited, const QColor& lineColor,
                               const QColor& diffColor, const QColor& selectedColor) {
    QColor color = lineColor;
    if (anchor)
        color = QColor(0, 255, 0);
    else if (selected)
        color = selectedColor;
    else if (deleted)
        color = QColor(128, 128, 128);
    else if (replaced)
        color = QColor(0, 128, 128);
    else if (edited)
        color = QColor(0, 128, 0);
    const bool emphasised = anchor || selected || deleted || replaced || edited;

    p.save();
    QFont f = p.font();
    f.setStrikeOut(deleted);
    p.setFont(f);
    const QFontMetrics fm(f);
    QString text[5];
    int widths[5];
    int total = 0;
    for (int k = 0; k < 5; ++k) {
        text[k] = SegmentText(segments.Seg[k]);
        widths[k] = fm.horizontalAdvance(text[k]);
        total += widths[k];
    }
    int x = rect.left();
    const int y = rect.top() + 1;
    if (fill) {
        rect = QRect(rect.left(), rect.top(), total, FListBox->ItemHeight());
        p.fillRect(rect, ToQColor(clBtnHighlight));
    }
    p.setClipRect(rect, Qt::IntersectClip);
    const QColor grey(128, 128, 128);
    for (int k = 0; k < 5; ++k) {
        if (text[k].isEmpty()) continue;
        QColor c = color;
        if (!emphasised) {
            if (k == 0 || k == 4)
                c = grey;
            else if (k == 2)
                c = diffColor;
        }
        p.setPen(c);
        p.drawText(QPoint(x, y + fm.ascent()), text[k]);
        x += widths[k];
    }
    p.restore();
}

// ---- status panels ---------------------------------------------------------

void TViewerForm::UpdateModifiedStatus() {
    FSides[1].Modified = FSides[2].Modified = false;
    const int count = FComparison->Count();
    for (int i = 0; i < count; ++i) {
        const int m = FComparison->LineMark(i) & 127;
        if (m == 2 || m == 3 || m == 7) FSides[1].Modified = true;
        if (m == 1 || m == 4 || m == 8) FSides[2].Modified = true;
    }
    auto state = [](const TViewerSide& side) {
        if (side.ReadOnly) return QStringLiteral("Read-only");
        if (side.Modified) return QStringLiteral("Modified");
        return QString();
    };
    Info1->setText(state(FSides[1]));
    Info2->setText(state(FSides[2]));
}

void TViewerForm::UpdateLineNumbers() {
    const int row = FListBox->ItemIndex();
    if (row < 0 || FListBox->Count() < 1) return;
    const int i = FListBox->LineIndex(row);
    if (FEngineBusy || i >= FComparison->Count()) return;
    SyncThumbnail();
    auto lineNumberText = [](int n) { return n == 0 ? QString() : QString::number(n); };
    LineNum1->setText(lineNumberText(FComparison->LineNumber1(i)));
    LineNum2->setText(lineNumberText(FComparison->LineNumber2(i)));
}
