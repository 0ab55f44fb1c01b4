#include "Viewer.h"

#include "Progress.h"
#include "SyncProg.h"
#include "profile/ProfileFile.h"
#include "ui/UiServices.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

TViewerForm* ViewerForm = nullptr;
QImage CopyBitmaps[3];
bool FlatButtons = true;

namespace {

const QString SettingsFile = QStringLiteral("QUENBY.INI");
const QString ViewerSection = QStringLiteral("Quenby Viewer");
const QString WindowSection = QStringLiteral("Viewer Window");
const QString RulesSection = QStringLiteral("Rules");
const QString DirectorySection = QStringLiteral("Directory Window");
// Values are read with a buffer of 2048 characters, its end included.
constexpr int MaxValueLength = 2047;

// The screen cursor: the hourglass while long work runs, else the default.
void SetBusyCursor(bool busy) {
    if (busy) {
        if (QApplication::overrideCursor())
            QApplication::changeOverrideCursor(Qt::WaitCursor);
        else
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }
}

struct BusyCursor {
    BusyCursor() { SetBusyCursor(true); }
    ~BusyCursor() { SetBusyCursor(false); }
};

// An 8 x 8 arrow: red with a black outline on olive.
QImage MakeArrow(bool right) {
    static const char* const rows[8] = {
        "....K...", "....KK..", "KKKKKRK.", "KRRRRRRK", "KKKKKRK.", "....KK..", "....K...", "........",
    };
    QImage img(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const char c = rows[y][right ? x : 7 - x];
            img.setPixel(x, y, c == 'K' ? qRgb(0, 0, 0) : c == 'R' ? qRgb(255, 0, 0) : qRgb(128, 128, 0));
        }
    return img;
}

QRect LTRB(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

QString SegmentText(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

class THeaderBox : public QWidget {
public:
    explicit THeaderBox(TViewerForm* form) : QWidget(form), FForm(form) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        try {
            FForm->HeaderPaint(p);
        } catch (...) {
        }
    }
    void mouseDoubleClickEvent(QMouseEvent*) override { FForm->OpenFileClick(); }

private:
    TViewerForm* FForm;
};

QLabel* StatusPanel(QWidget* parent, int width, Qt::Alignment align) {
    auto* l = new QLabel(parent);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setLineWidth(1);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setGeometry(0, 1, width, 17);
    return l;
}

}  // namespace

TViewerForm::TViewerForm(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Quenby Viewer"));
    resize(615, 200);
    setFont(TFontSpec().ToQFont());
    setAttribute(Qt::WA_DeleteOnClose, false);

    // Form components.
    Header = new THeaderBox(this);
    Header->setFixedHeight(22);

    auto* middle = new QWidget(this);
    ThumbnailPanel = new QWidget(middle);
    ThumbnailPanel->setFixedWidth(28);
    CursorPtr = new QLabel(ThumbnailPanel);
    CursorPtr->setGeometry(0, 0, 9, 9);
    CursorPtr->hide();

    LineViewPanel = new QWidget(this);
    LineViewPanel->setFixedHeight(45);
    LDControlPanel = new QWidget(LineViewPanel);
    LDControlPanel->setFixedWidth(81);
    LDColumnDisplay = new QLabel(LDControlPanel);
    LDColumnDisplay->move(8, 16);
    LineViewHolder = new QFrame(LineViewPanel);
    LineViewHolder->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* lineViewLayout = new QHBoxLayout(LineViewPanel);
    lineViewLayout->setContentsMargins(0, 0, 0, 0);
    lineViewLayout->setSpacing(0);
    lineViewLayout->addWidget(LDControlPanel);
    lineViewLayout->addWidget(LineViewHolder, 1);

    StatusBar = new QWidget(this);
    StatusBar->setFixedHeight(18);
    LineNum1 = StatusPanel(StatusBar, 49, Qt::AlignLeft);
    Info1 = StatusPanel(StatusBar, 100, Qt::AlignLeft);
    Summary = StatusPanel(StatusBar, 147, Qt::AlignHCenter);
    LineNum2 = StatusPanel(StatusBar, 43, Qt::AlignLeft);
    Info2 = StatusPanel(StatusBar, 95, Qt::AlignLeft);
    ScrollBar = new QScrollBar(Qt::Horizontal, StatusBar);
    ScrollBar->setGeometry(0, 0, 149, 17);
    ScrollBar->setPageStep(8);
    ScrollBar->setFocusPolicy(Qt::NoFocus);
    connect(ScrollBar, &QScrollBar::valueChanged, this, [this](int pos) { ScrollBarScroll(pos); });

    // 1. The platform.
    DetectWindowsVersion();

    // 2. Thumbnail strip.
    FThumbnail = new TLongScroll(ThumbnailPanel);
    FThumbnail->setGeometry(0, 0, 43, ThumbnailPanel->height());

    // 3. Row list.
    FListBox = new TDblListBox(middle);
    FListBox->SetItemHeight(16);
    FListBox->OnDrawItem = [this](QPainter& p, int index, const QRect& rect, TOwnerDrawState state) {
        ListBoxDrawItem(p, index, rect, state);
    };
    auto* middleLayout = new QHBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->setSpacing(0);
    middleLayout->addWidget(ThumbnailPanel);
    middleLayout->addWidget(FListBox, 1);

    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);
    formLayout->addWidget(Header);
    formLayout->addWidget(middle, 1);
    formLayout->addWidget(LineViewPanel);
    formLayout->addWidget(StatusBar);

    // 4. Line-details view.
    FLineView = new QAbstractScrollArea(LineViewHolder);
    FLineView->setFrameShape(QFrame::NoFrame);
    auto* holderLayout = new QHBoxLayout(LineViewHolder);
    holderLayout->setContentsMargins(4, 4, 4, 4);
    holderLayout->addWidget(FLineView);

    // 5. Copy arrows.
    CopyBitmaps[1] = MakeArrow(true);
    CopyBitmaps[2] = MakeArrow(false);

    // 6. The engine.
    FComparison = std::make_unique<TTextComparison>();
    FComparison->OnProgress = [this](TTextComparison* sender, int c1, int c2, int l1, int l2, int s1, int s2,
                                     int need, bool& abort) {
        ComparisonProgress(sender, c1, c2, l1, l2, s1, s2, need, abort);
    };

    // The progress windows live as long as the viewer.
    if (!SyncProgress) SyncProgress = new TSyncProgress(this);
    if (!ShowProgress) ShowProgress = new TShowProgress(this);

    // 7 to 9. Settings, gutter and strip, row height.
    {
        TProfileFile ini(SettingsFile);
        ReadSettings(ini);
        ShowGutterBtnClick();
        ThumbnailBtnClick();
    }
}

TViewerForm::~TViewerForm() {
    FreeAttachedStreams();
    for (int side = 1; side <= 2; ++side) {
        delete FSides[side].Stream;
        FSides[side].Stream = nullptr;
    }
    if (SyncProgress && SyncProgress->parent() == this) SyncProgress = nullptr;
    if (ShowProgress && ShowProgress->parent() == this) ShowProgress = nullptr;
    if (ViewerForm == this) ViewerForm = nullptr;
}

void TViewerForm::FreeAttachedStreams() {
    QIODevice* s1 = FComparison->Stream1();
    QIODevice* s2 = FComparison->Stream2();
    FComparison->LoadStream1(nullptr);
    FComparison->LoadStream2(nullptr);
    delete s1;
    if (s2 != s1) delete s2;
}

// ---- settings file ---------------------------------------------------------

void TViewerForm::ReadSettings(const TProfileFile& ini) {
    auto text = [&ini](const QString& section, const QString& key, const QString& def) {
        return ini.ReadString(section, key, def).left(MaxValueLength);
    };
    auto number = [&](const QString& section, const QString& key, int def) {
        int v = 0;
        return ParseProfileInteger(text(section, key, QString()), v) ? v : def;
    };

    FWindowPos = text(ViewerSection, QStringLiteral("WindowPos"), QString());
    TFontSpec font = FListFont;
    StringToFont(text(ViewerSection, QStringLiteral("Font"), QStringLiteral("Courier New;9")), font);
    SetListFont(font);
    FSimilarColor = number(ViewerSection, QStringLiteral("SimilarColor"), 0xFF0000);
    FDifferentColor = number(ViewerSection, QStringLiteral("DifferentColor"), 0x0000FF);
    FMissingColor = number(ViewerSection, QStringLiteral("MissingColor"), 0xC0C0C0);
    FMissingStyle = uint8_t(number(ViewerSection, QStringLiteral("MissingStyle"), 2));
    FHorizLines = number(ViewerSection, QStringLiteral("HorizLines"), 0) != 0;
    FDiffSelectStyle = number(ViewerSection, QStringLiteral("DiffSelectStyle"), 0);
    FReportFont1 = text(WindowSection, QStringLiteral("ReportFont1"), QStringLiteral("Arial;10"));
    FReportFont2 = text(WindowSection, QStringLiteral("ReportFont2"), QStringLiteral("Courier;10"));
    FReportStyle = number(WindowSection, QStringLiteral("ReportStyle"), 0);
    FComparison->Rules->LoadFromString(text(RulesSection, QStringLiteral("Default"), QString()).toLatin1().toStdString());
    // So that the rules dialog writes back the key read here.
    FComparison->Rules->Name = "Default";
    FlatButtons = number(DirectorySection, QStringLiteral("FlatButtons"), 1) != 0;
}

void TViewerForm::WriteSettings(TProfileFile& ini) {
    ini.WriteString(ViewerSection, QStringLiteral("WindowPos"), WindowPosToString(this));
    ini.WriteString(ViewerSection, QStringLiteral("Font"), FontToString(FListFont));
    ini.WriteInteger(ViewerSection, QStringLiteral("SimilarColor"), FSimilarColor);
    ini.WriteInteger(ViewerSection, QStringLiteral("DifferentColor"), FDifferentColor);
    ini.WriteInteger(ViewerSection, QStringLiteral("MissingColor"), FMissingColor);
    ini.WriteInteger(ViewerSection, QStringLiteral("MissingStyle"), FMissingStyle);
    ini.WriteBool(ViewerSection, QStringLiteral("HorizLines"), FHorizLines);
    ini.WriteInteger(ViewerSection, QStringLiteral("DiffSelectStyle"), FDiffSelectStyle);
}

void TViewerForm::SetListFont(const TFontSpec& font) {
    FListFont = font;
    const QFont f = font.ToQFont();
    FListBox->setFont(f);
    QPalette pal = FListBox->palette();
    pal.setColor(QPalette::Text, ToQColor(font.Color));
    FListBox->setPalette(pal);
    // The row height always follows the list font.
    FListBox->SetItemHeight(f.pixelSize() + 4);
}

// ---- life cycle ------------------------------------------------------------

void TViewerForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Only a show of the form itself, not the reappearance of the panel it
    // is docked in.
    if (!FShowPending) return;
    FShowPending = false;
    ui::Guarded(this, [this] { FormShow(); });
}

void TViewerForm::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (isHidden()) FShowPending = true;
}

void TViewerForm::FormShow() {
    RestoreWindowPos(this, FWindowPos);
    FGutterWidth = 0;
    FTextOffset = 0;
    FVisibleRows = FListBox->viewport()->height() / FListBox->ItemHeight();
    FListBox->setFocus();
    LineNum1->clear();
    LineNum2->clear();
    FLinkAnchor1 = FLinkAnchor2 = -1;
    CurrentSide = 1;
    FDividerOffset = 0;
    FDraggingDivider = false;

    LDControlPanel->setFixedWidth(QFontMetrics(LDColumnDisplay->font()).horizontalAdvance(QStringLiteral("col=xxxxxx")) +
                                  LDColumnDisplay->x());

    repaint();
    {
        BusyCursor busy;
        LoadAndCompare();
    }

    FAppActivate = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) AppActivate();
    });
    setAcceptDrops(true);
    UpdateLineNumbers();
    UpdateEditState();
}

void TViewerForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FormResize();
}

void TViewerForm::FormResize() {
    FListBox->viewport()->update();
    const int tWidth = std::max(1, QFontMetrics(FListBox->font()).horizontalAdvance(u'T'));
    // A list too narrow for the formula still steps by one column.
    ScrollBar->setPageStep(std::max(1, (FListBox->viewport()->width() / 2) / tWidth - 4));
    FVisibleRows = FListBox->viewport()->height() / FListBox->ItemHeight();
    LayoutStatusBar();
    if (WindowsVersion >= 2 && WindowsVersion <= 4) {
        const int scrollExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        FThumbnail->resize(scrollExtent + 30, FThumbnail->height());
        ThumbnailPanel->setFixedWidth(FThumbnail->width() + 6);
        LineViewPanel->setFixedHeight(2 * (FListBox->ItemHeight() + 2) + 9 + scrollExtent);
    }
    FThumbnail->resize(FThumbnail->width(), ThumbnailPanel->height());
    SyncThumbnail();
}

void TViewerForm::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && isWindow() && (windowState() & Qt::WindowMinimized))
        WMSysCommand();
}

void TViewerForm::WMSysCommand() {
    if (FMinimizing) return;
    FMinimizing = true;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != this) w->showMinimized();
    FMinimizing = false;
}

void TViewerForm::closeEvent(QCloseEvent* e) {
    if (ui::IsBusy()) {
        // Work that drains the event queue is still using the engine: close
        // once it has ended.
        e->ignore();
        auto* conn = new QMetaObject::Connection;
        *conn = connect(&ui::TBusyState::Instance(), &ui::TBusyState::BusyChanged, this, [this, conn](bool busy) {
            if (busy) return;
            disconnect(*conn);
            delete conn;
            close();
        });
        return;
    }
    bool canClose = true;
    ui::Guarded(this, [&] { canClose = FormCloseQuery(); });
    if (!canClose) {
        e->ignore();
        return;
    }
    ui::Guarded(this, [this] { FormClose(); });
    e->accept();
}

bool TViewerForm::FormCloseQuery() { return true; }

void TViewerForm::FormClose() {
    setAcceptDrops(false);
    disconnect(FAppActivate);
    {
        BusyCursor busy;
        FListBox->Clear();
        FreeAttachedStreams();
        FComparison->Clear();
    }
    FWindowPos = WindowPosToString(this);
    TProfileFile ini(SettingsFile);
    WriteSettings(ini);
    FListBox->Clear();
}

void TViewerForm::AppActivate() {}

// ---- loading and running ---------------------------------------------------

void TViewerForm::LoadAndCompare() {
    FSegments1 = TSegments();
    FSegments2 = TSegments();
    for (int side = 1; side <= 2; ++side) {
        FSides[side].ReadOnly = false;
        FSides[side].Editable = true;
    }
    FreeAttachedStreams();
    FComparison->LoadStream1(FSides[1].Stream);
    FComparison->LoadStream2(FSides[2].Stream);
    FSides[1].Stream = FSides[2].Stream = nullptr;
    RunComparison();
    FThumbnail->update();
    SyncThumbnail();
    UpdateModifiedStatus();
}

void TViewerForm::RunComparison() {
    ui::TBusyGuard busy;
    CancelRequested = false;
    int result = 0;
    // Rows painted while the alignment lets the event queue drain must not
    // make the engine's readers load other chunks under its feet.
    FEngineBusy = true;
    try {
        result = FComparison->Execute();
    } catch (...) {
        FEngineBusy = false;
        SyncProgress->hide();
        throw;
    }
    FEngineBusy = false;
    SyncProgress->hide();
    if (result == -1) FSides[1].Editable = FSides[2].Editable = false;
    FMaxLineLength = FComparison->MaxLineLength;
    FLineView->horizontalScrollBar()->setRange(
        0, QFontMetrics(FListBox->font()).horizontalAdvance(u't') * FMaxLineLength);
    BuildDisplay(0);
}

void TViewerForm::ComparisonProgress(TTextComparison*, int count1, int count2, int lastLine1, int lastLine2,
                                     int searchLine1, int searchLine2, int matchNeed, bool& abort) {
    // Small comparisons run without a window and cannot be cancelled.
    if (count1 + count2 < 500) return;
    SyncProgress->SetTotal1(count1);
    SyncProgress->SetTotal2(count2);
    SyncProgress->SetPosition1(lastLine1);
    SyncProgress->SetPosition2(lastLine2);
    SyncProgress->SetSearchFront1(searchLine1);
    SyncProgress->SetSearchFront2(searchLine2);
    SyncProgress->Need = matchNeed;
    SyncProgress->UpdateBars();
    if (!SyncProgress->isVisible()) {
        SyncProgress->show();
        SetBusyCursor(false);
    }
    QCoreApplication::processEvents();
    if (CancelRequested) abort = true;
}

// ---- display rows ----------------------------------------------------------

void TViewerForm::BuildDisplay(int topRow) {
    ui::TBusyGuard busy;
    CancelRequested = false;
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
    FListBox->BeginUpdate();
    int sections = 0;
    {
        EndBuild end{this, withProgress};
        CalcGutterWidth();
        if (withProgress) {
            ShowProgress->setWindowTitle(QStringLiteral("Formatting Text for Display..."));
            ShowProgress->SetFileName(QString());
            ShowProgress->show();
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
            if (withProgress) {
                const int percent = int((int64_t(i) + 1) * 100 / count);
                if (percent != lastPercent) {
                    lastPercent = percent;
                    ShowProgress->SetFileName(QStringLiteral("%1 % complete").arg(percent));
                    QCoreApplication::processEvents();
                }
            }
            if (CancelRequested) break;
        }
        if (CancelRequested) FSides[1].Editable = FSides[2].Editable = false;
    }
    FListBox->SetTopIndex(topRow);

    const int w = std::max(1, QFontMetrics(FListBox->font()).horizontalAdvance(u'T'));
    int maxShift = FMaxLineLength - (FListBox->viewport()->width() - 2 * FTextOffset) / (2 * w) + 1;
    if (maxShift < 50) maxShift = 50;
    ScrollBar->setMaximum(maxShift);
    ScrollBar->setValue(FHorzShift);

    QString summary;
    if (!FComparison->OneSided)
        summary = sections == 0 ? QStringLiteral("Files match") : QStringLiteral("%1 section(s) different").arg(sections);
    Summary->setText(summary);

    Header->update();
    FThumbnail->SetRange(FListBox->Count() + 4);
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
    const int startCol = rules.StartColumn();
    const int stopCol = rules.StopColumn() < startCol ? INT_MAX : rules.StopColumn();
    const int tabSize = rules.TabStop == 0 ? 1 : std::max(1, int(rules.TabStop));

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
    if (stopCol >= startCol && stopCol < INT_MAX) {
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
    FormatLinePair(text1, text2, kind, startCol, stopCol, FHorzShift, tabSize, ' ', ' ', seg1,
                   seg2, FMaxLineLength);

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
