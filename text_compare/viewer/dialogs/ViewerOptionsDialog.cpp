/*
 * Edits how the viewer paints its rows and how it selects the next difference, working on the
 * fields of one TViewerForm. Each showEvent runs FormShow, which copies the viewer's fields into
 * the controls. Each control change repaints a four-row sample list whose owner-drawn rows preview
 * the choices. ApplyOptions, shared by OK and Apply, writes the controls back into the viewer;
 * Cancel closes without writing. Until then the dialog keeps its own row font and height, and
 * keeps the chosen missing colour in the global SelectedMissingColor. An event filter on the
 * children turns Ctrl+Tab and Ctrl+Shift+Tab into page switches.
 */
#include "ViewerOptionsDialog.h"

#include "ViewerForm.h"
#include "ui/UiServices.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <functional>

// A colour box's item i stands for entry i of this table: ColorIndex maps a colour to its item,
// and ChosenColor maps an item back to its colour.
const TColor StandardColors[16] = {
    RGBColor(0, 0, 0),       RGBColor(128, 0, 0),   RGBColor(0, 128, 0),   RGBColor(128, 128, 0),
    RGBColor(0, 0, 128),     RGBColor(128, 0, 128), RGBColor(0, 128, 128), RGBColor(128, 128, 128),
    RGBColor(192, 192, 192), RGBColor(255, 0, 0),   RGBColor(0, 255, 0),   RGBColor(255, 255, 0),
    RGBColor(0, 0, 255),     RGBColor(255, 0, 255), RGBColor(0, 255, 255), RGBColor(255, 255, 255),
};

// FormShow overwrites this with the viewer's missing colour on every show. The colour dialog
// changes it, and only ApplyOptions copies it back into the viewer.
TColor SelectedMissingColor = RGBColor(192, 192, 192);

// A linear search, so the first match wins. A colour outside the table gives -1, and
// setCurrentIndex(-1) leaves the box with no item chosen.
int ColorIndex(TColor color) {
    for (int i = 0; i < 16; ++i)
        if (StandardColors[i] == color) return i;
    return -1;
}

namespace {

// The product name and the slogan of the sample's last row: they share a
// beginning and an ending when letter case is ignored.
const QString ProductName = QStringLiteral("Quenby Viewer");
const QString Slogan = QStringLiteral("Quick, clear viewer");

// Paints every item through a handler, each of one fixed height.
class TOwnerDrawDelegate : public QStyledItemDelegate {
public:
    // The two handlers are called at paint and layout time, not stored as values. A later change
    // to what they read, such as FSwatchItemHeight, therefore takes effect at the next layout.
    TOwnerDrawDelegate(QObject* parent, std::function<int()> height,
                       std::function<void(QPainter&, int, const QRect&, bool)> draw)
        : QStyledItemDelegate(parent), FHeight(std::move(height)), FDraw(std::move(draw)) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Saving and restoring keeps a handler's pen, font or clip changes out of the next item.
        // An exception from the handler is swallowed, so the item stays as far as it got painted
        // instead of the exception leaving the paint event.
        p->save();
        try {
            FDraw(*p, index.row(), option.rect, option.state & QStyle::State_Selected);
        } catch (...) {
        }
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The height is asked of the handler each time. After it changes, the view must lay out
        // its items again before rows resize, which SetSwatchFont does.
        return QSize(option.rect.width(), FHeight());
    }

private:
    std::function<int()> FHeight;
    std::function<void(QPainter&, int, const QRect&, bool)> FDraw;
};

// A colour box: its chosen item is painted by the same handler as the
// items of its list.
class TColorBox : public QComboBox {
public:
    TColorBox(QWidget* parent, int itemHeight, std::function<void(QPainter&, int, const QRect&)> draw)
        : QComboBox(parent), FDraw(std::move(draw)) {
        // The delegate's handler drops the selected flag, so a highlighted item in the drop-down
        // is painted exactly like any other.
        setItemDelegate(new TOwnerDrawDelegate(
            this, [itemHeight] { return itemHeight; },
            [this](QPainter& p, int index, const QRect& rect, bool) { FDraw(p, index, rect); }));
        setMaxVisibleItems(20);
        // The item texts are only numbers that are never shown. The count of 16 matches
        // StandardColors, so item i is painted in StandardColors[i].
        for (int i = 0; i < 16; ++i) addItem(QString::number(i));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // Clearing the text makes the style draw just the frame and the arrow. The handler then
        // paints the chosen colour's sample into the edit field.
        option.currentText.clear();
        p.drawComplexControl(QStyle::CC_ComboBox, option);
        // With no current item, for example after FormShow met a colour outside the table, only
        // the empty frame is drawn.
        if (currentIndex() < 0) return;
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        p.save();
        // The clip keeps the handler's background fill inside the edit field, off the frame and
        // the arrow.
        p.setClipRect(field);
        try {
            FDraw(p, currentIndex(), field);
        } catch (...) {
        }
        p.restore();
    }

private:
    std::function<void(QPainter&, int, const QRect&)> FDraw;
};

// Sets radio buttons of one group, none of them on when no value fits.
void SetRadios(std::initializer_list<std::pair<QRadioButton*, bool>> states) {
    // A checked button in an auto-exclusive group cannot be unchecked directly, so exclusivity is
    // switched off first. That lets every state be false, for example an FMissingStyle of 3 leaves
    // all three buttons off. Exclusivity is then restored so that user clicks stay exclusive.
    for (const auto& [button, on] : states) button->setAutoExclusive(false);
    for (const auto& [button, on] : states) button->setChecked(on);
    for (const auto& [button, on] : states) button->setAutoExclusive(true);
}

// Lengths of the beginning and the ending two texts share, letter case
// ignored; the two never overlap within either text.
void SharedEnds(const QString& a, const QString& b, int& head, int& tail) {
    // The tail may only use what the head left over, so head plus tail never exceeds the shorter
    // length. For "abab" and "ab", head is 2 and tail gets no room, so it is 0, not 2.
    const int shortest = int(std::min(a.size(), b.size()));
    head = 0;
    while (head < shortest && a[head].toLower() == b[head].toLower()) ++head;
    tail = 0;
    while (tail < shortest - head && a[a.size() - 1 - tail].toLower() == b[b.size() - 1 - tail].toLower()) ++tail;
}

// The font dialog lists the faces the machine has: it is opened on the face
// the rows are really drawn with (a named family the machine lacks is
// substituted, and a family's regular face may be called "Book"), or it picks
// some other family or style of its own.
QFont ToDialogFont(const TFontSpec& spec) {
    // QFontInfo reports the face that was actually matched. Family, style, weight and italic come
    // from that face, while the point size still comes from spec.Size, raised to at least 1.
    const QFontInfo drawn(spec.ToQFont());
    QFont f(drawn.family());
    f.setStyleName(drawn.styleName());
    f.setWeight(QFont::Weight(drawn.weight()));
    f.setItalic(drawn.italic());
    f.setPointSize(std::max(1, spec.Size));
    return f;
}

// The same face at the same size, as the font dialog names them.
bool SameDialogFont(const QFont& a, const QFont& b) {
    // Styles are compared by the style string the dialog shows, not by the weight and italic
    // flags, so two fonts that name the same face count as equal.
    return a.family() == b.family() && QFontDatabase::styleString(a) == QFontDatabase::styleString(b) &&
           a.pointSize() == b.pointSize();
}

}  // namespace

// When no viewer is given, the dialog reads and writes the global ViewerForm instead.
TViewerProperties::TViewerProperties(TViewerForm* viewer) : QDialog(viewer), FViewer(viewer ? viewer : ViewerForm) {
    setWindowTitle(QStringLiteral("Viewer Options"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(392, 448);

    Notebook = new QTabWidget(this);
    Notebook->setGeometry(4, 4, 384, 404);
    auto* page = new QWidget;
    Notebook->addTab(page, QStringLiteral("Appearance"));

    // The colour scheme.
    ColorScheme = new QGroupBox(QStringLiteral("Color Scheme"), page);
    ColorScheme->setGeometry(8, 6, 362, 150);
    auto colorBox = [this](int top, int itemHeight) {
        auto* box = new TColorBox(ColorScheme, itemHeight,
                                  [this](QPainter& p, int index, const QRect& rect) { ComboBoxDrawItem(p, index, rect); });
        box->setGeometry(124, top, 140, 22);
        // A colour change in any of the three boxes repaints the sample, by way of
        // MissingOptionClick.
        connect(box, &QComboBox::currentIndexChanged, this, [this] { MissingOptionClick(); });
        return box;
    };
    auto label = [this](const QString& caption, int top) {
        auto* l = new QLabel(caption, ColorScheme);
        l->setGeometry(12, top, 108, 22);
        return l;
    };
    ComboBox5 = colorBox(22, 15);
    ComboBox6 = colorBox(48, 16);
    ComboBox7 = colorBox(74, 16);
    MatchingLabel = label(QStringLiteral("&Matching Text:"), 22);
    SimilarLabel = label(QStringLiteral("&Similar Text:"), 48);
    DifferentLabel = label(QStringLiteral("&Different Text:"), 74);
    MissingLabel = label(QStringLiteral("Missing Text:"), 100);
    MatchingLabel->setBuddy(ComboBox5);
    SimilarLabel->setBuddy(ComboBox6);
    DifferentLabel->setBuddy(ComboBox7);
    auto radio = [this](const QString& caption, int left, int width) {
        auto* r = new QRadioButton(caption, ColorScheme);
        r->setGeometry(left, 100, width, 22);
        connect(r, &QRadioButton::toggled, this, [this] { MissingOptionClick(); });
        return r;
    };
    BlankOption = radio(QStringLiteral("&Blank"), 124, 64);
    CrosshatchOption = radio(QStringLiteral("C&rosshatch"), 190, 92);
    ColorOption = radio(QStringLiteral("C&olor"), 284, 70);
    SelectColorBtn = new QPushButton(QStringLiteral("Select &Color..."), ColorScheme);
    SelectColorBtn->setGeometry(124, 122, 110, 24);
    connect(SelectColorBtn, &QPushButton::clicked, this, [this] { ui::Guarded(this, [this] { SelectColorBtnClick(); }); });

    // The sample list.
    Swatch = new QListWidget(page);
    Swatch->setGeometry(8, 164, 362, 76);
    Swatch->setUniformItemSizes(true);
    Swatch->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row height is read from FSwatchItemHeight at each layout, so SetSwatchFont can change it
    // later.
    Swatch->setItemDelegate(new TOwnerDrawDelegate(
        Swatch, [this] { return FSwatchItemHeight; },
        [this](QPainter& p, int index, const QRect& rect, bool selected) { SwatchDrawItem(p, index, rect, selected); }));
    // SwatchDrawItem splits each text at the tab into a left and a right column. Row 0 is drawn as
    // matching, rows 1 and 2 as a block missing on the left, and row 3 as a similar pair.
    Swatch->addItem(QStringLiteral("Sample Viewer Display\tSample Viewer Display"));
    Swatch->addItem(QStringLiteral("\tThis block of text"));
    Swatch->addItem(QStringLiteral("\tis missing on left."));
    Swatch->addItem(ProductName + u'\t' + Slogan);

    HorizLinesOption = new QCheckBox(QStringLiteral("Horizontal &Lines Between Mismatches"), page);
    HorizLinesOption->setGeometry(8, 248, 260, 22);
    connect(HorizLinesOption, &QCheckBox::toggled, this, [this] { MissingOptionClick(); });
    Font2 = new QPushButton(QStringLiteral("&Font..."), page);
    Font2->setGeometry(290, 246, 80, 25);
    connect(Font2, &QPushButton::clicked, this, [this] { ui::Guarded(this, [this] { Font2Click(); }); });

    SelectionStyle = new QGroupBox(QStringLiteral("Find Next Difference"), page);
    SelectionStyle->setGeometry(8, 280, 362, 76);
    SelectionStyleItems[0] = new QRadioButton(QStringLiteral("Position Only (does not obscure color coding)"), SelectionStyle);
    SelectionStyleItems[0]->setGeometry(12, 22, 340, 22);
    SelectionStyleItems[1] = new QRadioButton(QStringLiteral("Normal Line Selection"), SelectionStyle);
    SelectionStyleItems[1]->setGeometry(12, 46, 340, 22);

    auto button = [this](const QString& caption, int left) {
        auto* b = new QPushButton(caption, this);
        b->setGeometry(left, 416, 75, 25);
        return b;
    };
    OKBtn = button(QStringLiteral("OK"), 148);
    CancelBtn = button(QStringLiteral("Cancel"), 229);
    ApplyBtn = button(QStringLiteral("&Apply"), 310);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { ui::Guarded(this, [this] { OKBtnClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    connect(ApplyBtn, &QPushButton::clicked, this, [this] { ui::Guarded(this, [this] { ApplyBtnClick(); }); });

    // The form sees the keys before its controls do.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    // Centres the dialog on the primary screen, if there is one.
    if (QScreen* s = QApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void TViewerProperties::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

bool TViewerProperties::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Shift+Tab arrives as Key_Backtab, so both directions are caught here, but only while
        // Control is held.
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && (k->modifiers() & Qt::ControlModifier)) {
            FormKeyDown(k->key(), k->modifiers());
            // The notebook would step once more on its own.
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// FormShow runs on every show, so reopening the dialog drops any control changes that were never
// applied, including the sample font.
void TViewerProperties::FormShow() {
    SetSelectionStyleIndex(FViewer->FDiffSelectStyle);
    // A viewer colour outside the table leaves the box empty. ApplyOptions then keeps the viewer's
    // own colour for it.
    ComboBox5->setCurrentIndex(ColorIndex(FViewer->FListFont.Color));
    ComboBox6->setCurrentIndex(ColorIndex(FViewer->FSimilarColor));
    ComboBox7->setCurrentIndex(ColorIndex(FViewer->FDifferentColor));
    SelectedMissingColor = FViewer->FMissingColor;
    // The crosshatch button is enabled only when WindowsVersion is 3. It is still checked from
    // FMissingStyle otherwise, so it can show as checked while disabled.
    CrosshatchOption->setEnabled(WindowsVersion == 3);
    // A style outside 0 to 2 leaves all three buttons off. ApplyOptions would then write 2, since
    // neither blank nor crosshatch is checked.
    SetRadios({{BlankOption, FViewer->FMissingStyle == 0},
               {CrosshatchOption, FViewer->FMissingStyle == 1},
               {ColorOption, FViewer->FMissingStyle == 2}});
    // The row height is the font's absolute Height plus 4. A font picked in the font dialog adds 5
    // instead.
    SetSwatchFont(FViewer->FListFont, std::abs(FViewer->FListFont.Height()) + 4);
    UpdateSample();
    HorizLinesOption->setChecked(FViewer->FHorizLines);
}

void TViewerProperties::SetSwatchFont(const TFontSpec& font, int itemHeight) {
    FSwatchFont = font;
    const QFont f = font.ToQFont();
    Swatch->setFont(f);
    // The colour boxes take the same font, so their "sample text" matches the sample rows.
    ComboBox5->setFont(f);
    ComboBox6->setFont(f);
    ComboBox7->setFont(f);
    // Clamped to at least 1 so that rows never collapse. doItemsLayout then asks the delegate for
    // the new size, so rows resize at once.
    FSwatchItemHeight = std::max(1, itemHeight);
    Swatch->doItemsLayout();
    Swatch->viewport()->update();
}

// A return of -1 happens only when neither button is checked, for example after
// SetSelectionStyleIndex got a value other than 0 or 1. ApplyOptions would then store -1.
int TViewerProperties::SelectionStyleIndex() const {
    for (int i = 0; i < 2; ++i)
        if (SelectionStyleItems[i]->isChecked()) return i;
    return -1;
}

void TViewerProperties::SetSelectionStyleIndex(int index) {
    SetRadios({{SelectionStyleItems[0], index == 0}, {SelectionStyleItems[1], index == 1}});
}

void TViewerProperties::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    if ((key != Qt::Key_Tab && key != Qt::Key_Backtab) || !(shift & Qt::ControlModifier)) return;
    const int count = Notebook->count();
    if (count == 0) return;
    // Other modifier flags, such as keypad or meta, are masked off. Only exactly Ctrl+Shift steps
    // back, and Ctrl+Alt+Tab steps forward.
    shift &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    const int step = shift == (Qt::ShiftModifier | Qt::ControlModifier) ? -1 : 1;
    // Adding count before the modulo keeps the index non-negative. With 1 page at index 0,
    // stepping back gives (0 - 1 + 1) % 1 = 0.
    Notebook->setCurrentIndex((Notebook->currentIndex() + step + count) % count);
}

void TViewerProperties::ComboBoxDrawItem(QPainter& p, int index, const QRect& rect) {
    // Each item is filled with the viewer list's base colour so the text sample shows on the
    // viewer's own background. An index outside 0 to 15 gets only the fill.
    p.fillRect(rect, FViewer->FListBox->palette().color(QPalette::Base));
    if (index < 0 || index >= 16) return;
    p.setPen(ToQColor(StandardColors[index]));
    p.drawText(QPoint(rect.left() + 2, rect.top() + 1 + QFontMetrics(p.font()).ascent()),
               QStringLiteral("sample text"));
}

TColor TViewerProperties::ChosenColor(const QComboBox* box, TColor current) const {
    const int index = box->currentIndex();
    // An index of -1, meaning no choice, returns current unchanged.
    return index >= 0 && index < 16 ? StandardColors[index] : current;
}

void TViewerProperties::SwatchDrawItem(QPainter& p, int index, const QRect& rect, bool selected) {
    const QPalette& pal = Swatch->palette();
    // R and B lie one past the row's right and bottom edges, so the lines below end at R - 1 and B
    // - 1.
    const int L = rect.left(), T = rect.top(), R = rect.left() + rect.width(), B = rect.top() + rect.height();
    p.setFont(Swatch->font());
    const QFontMetrics fm(p.font());

    // 1. The list's own brush.
    p.fillRect(rect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    // The divider and the right column start at R / 2, which is measured from the viewport's left
    // edge, not from L.
    const int half = R / 2;

    // 2. The two texts.
    const QString item = index >= 0 && index < Swatch->count() ? Swatch->item(index)->text() : QString();
    // A text without a tab goes wholly into the left column, and the right column is left empty.
    const qsizetype tab = item.indexOf(u'\t');
    const QString left = tab < 0 ? item : item.left(tab);
    const QString right = tab < 0 ? QString() : item.mid(tab + 1);

    // 3. The colour a box has chosen; without a choice, what the viewer
    // shows now, which is what applying keeps.
    QColor color = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
    const QColor different = ToQColor(ChosenColor(ComboBox7, FViewer->FDifferentColor));
    if (!selected) {
        if (index == 0) color = ToQColor(ChosenColor(ComboBox5, FViewer->FListFont.Color));
        if (index == 1 || index == 2) color = different;
        if (index == 3) color = ToQColor(ChosenColor(ComboBox6, FViewer->FSimilarColor));
    }

    // 4. The absent left side of the missing block.
    if (!BlankOption->isChecked() && (index == 1 || index == 2)) {
        const QRect absent(L, T, half - L, rect.height());
        if (CrosshatchOption->isChecked()) {
            const TColor window = ColorToRGB(clWindow);
            // Each component is subtracted from 255, with red in the low byte. A white window,
            // 0xFFFFFF, therefore gives a black hatch.
            const QColor inverse(255 - (window & 0xFF), 255 - ((window >> 8) & 0xFF), 255 - ((window >> 16) & 0xFF));
            p.fillRect(absent, QBrush(inverse, Qt::BDiagPattern));
        } else {
            p.fillRect(absent, ToQColor(SelectedMissingColor));
        }
    }

    // The baseline sits one pixel below the row top plus the ascent, the same placement
    // ComboBoxDrawItem uses.
    const int y = T + 1 + fm.ascent();
    auto draw = [&](const QString& text, int origin, int before) {
        if (!text.isEmpty()) p.drawText(QPoint(origin + before, y), text);
    };
    p.setPen(color);
    if (index == 3) {
        // 5. Shared beginning and ending in the similar colour, the
        // differing middles in the different colour.
        int head = 0, tail = 0;
        // For these two strings head is 2 and tail is 7, so the differing middles are 4 and 10
        // characters long.
        SharedEnds(ProductName, Slogan, head, tail);
        const QString* texts[2] = {&ProductName, &Slogan};
        const int origins[2] = {L + 3, L + half + 3};
        for (int s = 0; s < 2; ++s) {
            const QString& t = *texts[s];
            draw(t.left(head), origins[s], 0);
            // The ending is drawn after the advance of everything before it, so the three pieces
            // line up where the whole string would.
            draw(t.right(tail), origins[s], fm.horizontalAdvance(t.left(t.size() - tail)));
        }
        // A selected row keeps its highlight text pen for the middles too.
        if (!selected) p.setPen(different);
        for (int s = 0; s < 2; ++s) {
            const QString& t = *texts[s];
            draw(t.mid(head, t.size() - head - tail), origins[s], fm.horizontalAdvance(t.left(head)));
        }
    } else {
        // 6.
        draw(left, L + 3, 0);
        draw(right, L + half + 3, 0);
    }

    // 7. The divider, silver on a white dialog, else grey.
    const QColor formColor = palette().color(QPalette::Window);
    // A window colour equal to the list's base colour, or white, gets the lighter divider.
    p.setPen(formColor == pal.color(QPalette::Base) || formColor == QColor(Qt::white) ? QColor(192, 192, 192)
                                                                                       : QColor(128, 128, 128));
    p.drawLine(half, T, half, B - 1);

    // 8. The block starts of the sample.
    if (HorizLinesOption->isChecked() && (index == 1 || index == 3)) p.drawLine(L, T, R - 1, T);
}

void TViewerProperties::Font2Click() {
    const QFont offered = ToDialogFont(FSwatchFont);
    QFontDialog dialog(offered, this);
    // Cancelling the font dialog leaves the sample font as it was.
    if (ui::ExecDialog(dialog) != QDialog::Accepted) return;
    const QFont chosen = dialog.currentFont();
    TFontSpec font = FSwatchFont;
    // Confirmed as offered: the rows keep their font as it is named, not
    // the name of the face that stands in for it on this machine.
    if (SameDialogFont(chosen, offered)) {
        // An unchanged font also changes the row height here, from the +4 FormShow used to +5.
        SetSwatchFont(font, std::abs(font.Height()) + 5);
        return;
    }
    font.Name = chosen.family();
    // A dialog font given only in pixels is converted at 96 pixels per inch, for example 16 px
    // becomes 12 pt. A font with neither size keeps the old Size.
    if (chosen.pointSize() > 0)
        font.Size = chosen.pointSize();
    else if (chosen.pixelSize() > 0)
        font.Size = MulDiv(chosen.pixelSize(), 72, 96);
    // Only the family, size, bold and italic are copied into the spec. QFont::bold is true for
    // weights above Medium.
    font.Bold = chosen.bold();
    font.Italic = chosen.italic();
    // One pixel taller than the rows the dialog opened with.
    SetSwatchFont(font, std::abs(font.Height()) + 5);
}

void TViewerProperties::SelectColorBtnClick() {
    QColorDialog dialog(ToQColor(SelectedMissingColor), this);
    if (ui::ExecDialog(dialog) != QDialog::Accepted) return;
    const QColor c = dialog.currentColor();
    // Only red, green and blue are kept, so any alpha from the dialog is dropped.
    SelectedMissingColor = RGBColor(c.red(), c.green(), c.blue());
    UpdateSample();
}

void TViewerProperties::MissingOptionClick() { UpdateSample(); }

void TViewerProperties::UpdateSample() {
    // Select Color is usable only while the colour fill is chosen. The sample is repainted for
    // every option change.
    SelectColorBtn->setEnabled(ColorOption->isChecked());
    Swatch->viewport()->update();
}

void TViewerProperties::ApplyOptions() {
    TViewerForm& v = *FViewer;
    // Fields are written in place. The list font goes through SetListFont before RecalcFontMetrics
    // uses it.
    v.FDiffSelectStyle = SelectionStyleIndex();
    // A box without a choice (its colour was none of the sixteen and the
    // user chose none) leaves that colour as it is.
    TFontSpec font = FSwatchFont;
    font.Color = ChosenColor(ComboBox5, v.FListFont.Color);
    v.SetListFont(font);
    v.FSimilarColor = ChosenColor(ComboBox6, v.FSimilarColor);
    v.FDifferentColor = ChosenColor(ComboBox7, v.FDifferentColor);
    v.FMissingColor = SelectedMissingColor;
    // When no button is checked, this falls through to 2.
    v.FMissingStyle = BlankOption->isChecked() ? 0 : CrosshatchOption->isChecked() ? 1 : 2;
    v.FHorizLines = HorizLinesOption->isChecked();
    // The new font's sizes take effect now, not at the next resize.
    v.RecalcFontMetrics();
}

void TViewerProperties::OKBtnClick() {
    ApplyOptions();
    // Closes with 1, the value of QDialog::Accepted, after the options are written.
    done(1);
}

void TViewerProperties::ApplyBtnClick() {
    ApplyOptions();
    // repaint paints at once rather than queueing an update, so the viewer shows the applied
    // options while the dialog stays open.
    FViewer->FListBox->viewport()->repaint();
}
