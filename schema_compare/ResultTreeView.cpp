#include "ResultTreeView.h"

#include "ResultTrees.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

// Shows a label on its one row: its line breaks as marks, nothing elided.
class TLabelDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& Value, const QLocale& Locale) const override {
        if (Value.userType() == QMetaType::QString) return LabelOnOneLine(Value.toString());
        return QStyledItemDelegate::displayText(Value, Locale);
    }
};

// A tab in a row's text reaches the next tab stop, as far as this.
constexpr qreal TabStop = 80;

}  // namespace

TResultTreeView::TResultTreeView(QWidget* Parent) : QTreeWidget(Parent) {
    setItemDelegate(new TLabelDelegate(this));
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollMode(ScrollPerPixel);
    // The one column is as wide as the widest row, or as the view where that
    // is wider: the tree scrolls sideways as far as a row reaches.
    header()->setStretchLastSection(false);

    connect(this, &QTreeView::expanded, this, [this] { FRowsChanged = true; });
    connect(this, &QTreeView::collapsed, this, [this] { FRowsChanged = true; });
    connect(this, &QAbstractItemView::iconSizeChanged, this, [this] { ForgetMetrics(); });
    const QAbstractItemModel* Model = model();
    connect(Model, &QAbstractItemModel::rowsInserted, this, &TResultTreeView::RowsInserted);
    connect(Model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TResultTreeView::RowsGoing);
    connect(Model, &QAbstractItemModel::rowsRemoved, this, [this] { FRowsChanged = true; });
    connect(Model, &QAbstractItemModel::dataChanged, this, &TResultTreeView::LabelsChanged);
    connect(Model, &QAbstractItemModel::layoutChanged, this, [this] { FRowsChanged = true; });
    connect(Model, &QAbstractItemModel::modelReset, this, [this] {
        ForgetMaxBound();
        FRowsChanged = true;
    });
}

TResultTreeView::~TResultTreeView() {
    // The tree widget's base deletes its model after this part of the view
    // is gone, and the model signals its last rows and reset as it goes.
    if (const QAbstractItemModel* Model = model()) disconnect(Model, nullptr, this, nullptr);
}

void TResultTreeView::doItemsLayout() {
    FRowsChanged = true;
    QTreeWidget::doItemsLayout();
}

void TResultTreeView::updateGeometries() {
    if (FMetricsKnown && FIndentation != indentation()) ForgetMetrics();
    const int View = viewport()->width();
    if (FRowsChanged || View < FFloor) {
        // Rows a little narrower than the view count too, so that a scroll
        // bar coming or going calls for no second walk.
        const int Floor = std::max(0, View - 2 * style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
        if (!FMaxKnown) {
            FMaxBound = 0;
            FMaxNode = nullptr;
            FMaxKnown = true;
            QTreeWidgetItem* Top = invisibleRootItem();
            for (int Row = 0; Row < Top->childCount(); ++Row) BoundRows(Top->child(Row), 0);
        }
        FWidestRow = FMaxBound > Floor ? WidestRowPast(Floor) : 0;
        FFloor = Floor;
        FRowsChanged = false;
    }
    const int Width = std::max(FWidestRow, View);
    if (header()->count() > 0 && header()->sectionSize(0) != Width) header()->resizeSection(0, Width);
    QTreeWidget::updateGeometries();
    // The scroll area shows a scroll bar that a new range calls for, or hides
    // one, only at the next turn of the event loop; a row scrolled to at the
    // bottom of the view in the meantime would be covered by the bar that
    // comes. The bars are placed now instead, and the view is then as high
    // as it will stay.
    const auto Misplaced = [this](const QScrollBar* Bar) {
        return (Bar->maximum() > Bar->minimum()) != Bar->isVisibleTo(this);
    };
    if (isVisible() && !FPlacingBars && (Misplaced(horizontalScrollBar()) || Misplaced(verticalScrollBar()))) {
        FPlacingBars = true;
        QEvent Request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &Request);
        FPlacingBars = false;
    }
}

void TResultTreeView::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange) ForgetMetrics();
    QTreeWidget::changeEvent(Event);
}

void TResultTreeView::scrollTo(const QModelIndex& Index, ScrollHint Hint) {
    // The base opens every collapsed node above the row, and tells that only
    // by its expanded signal, which is not heard while the tree's signals
    // are blocked (as a mirrored selection is made): the rows are new all
    // the same.
    for (QModelIndex Up = Index.parent(); Up.isValid(); Up = Up.parent())
        if (!isExpanded(Up)) {
            FRowsChanged = true;
            break;
        }
    QScrollBar* Bar = horizontalScrollBar();
    const int Left = Bar->value();
    QTreeWidget::scrollTo(Index, Hint);
    if (!Index.isValid()) return;
    Bar->setValue(Left);
    const QRect Cell = visualRect(Index);  // from the row's image to the column's end
    if (!Cell.isValid()) return;
    QStyleOptionViewItem Option;
    initViewItemOption(&Option);
    const int Right = Cell.left() + itemDelegate()->sizeHint(Option, Index).width();
    // Nothing of the row in view: its start (the branch mark, one indentation
    // left of the image) comes to the left edge.
    if (Right <= 0 || Cell.left() >= viewport()->width()) Bar->setValue(Left + Cell.left() - indentation());
}

// ---- row bounds -------------------------------------------------------------

void TResultTreeView::ForgetMetrics() {
    FMetricsKnown = false;
    ForgetMaxBound();
    FRowsChanged = true;
}

void TResultTreeView::ForgetMaxBound() {
    FMaxKnown = false;
    FMaxNode = nullptr;  // may be gone
}

void TResultTreeView::LearnMetrics() {
    const QFontMetricsF Metrics(font());
    for (int C = 0x20; C < 0x7F; ++C) FAsciiAdvance[C - 0x20] = Metrics.horizontalAdvance(QChar(C));
    FAdvance.clear();
    // Half of what a character beyond the basic plane may take.
    FEm = std::max(Metrics.height(), Metrics.maxWidth());
    // The image, the gap and the text's margins; the text's own width is
    // taken off at its least, so that no row with an image measures more
    // than this beside its text.
    QStyleOptionViewItem Option;
    initViewItemOption(&Option);
    Option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    Option.text = QStringLiteral("x");
    Option.icon = NodeImages().value(0);
    const int Row = style()->sizeFromContents(QStyle::CT_ItemViewItem, &Option, QSize(), this).width();
    FRowExtra = Row - int(std::floor(Metrics.horizontalAdvance(Option.text)));
    FIndentation = indentation();
    FMetricsKnown = true;
}

qreal TResultTreeView::Advance(QChar C) {
    if (C == u'\t') return TabStop;
    const auto It = FAdvance.constFind(C.unicode());
    if (It != FAdvance.constEnd()) return *It;
    const QFontMetricsF Metrics(font());
    qreal Width = Metrics.horizontalAdvance(C);
    // The font's advance of a single character takes every mark that
    // combines with a letter (Thai vowels and tones, combining accents) as
    // drawn over its letter, with no width of its own; where no font at hand
    // has the mark it is drawn apart, as wide as it is on its own in a text.
    if (C.isMark()) Width = std::max(Width, Metrics.horizontalAdvance(QString(C)));
    return *FAdvance.insert(C.unicode(), Width);
}

int TResultTreeView::TextBound(const QTreeWidgetItem* Node) {
    auto Bound = [](qreal Width, qsizetype Length) {
        // Kerning may move a pair of letters apart by a fraction of a pixel.
        return int(std::ceil(Width)) + int(Length / 8) + 2;
    };
    // Nearly every label is a dictionary name in plain ASCII, its advances
    // summed straight from its bytes.
    if (const std::string* Label = NamedNodeLabel(Node)) {
        qreal Width = 0;
        bool Plain = true;
        for (const char Byte : *Label) {
            const auto C = static_cast<unsigned char>(Byte);
            if (C < 0x20 || C >= 0x7F) {
                Plain = false;
                break;
            }
            Width += FAsciiAdvance[C - 0x20];
        }
        if (Plain) return Bound(Width, qsizetype(Label->size()));
    }
    // Any other text as the row shows it, each character as wide as on its
    // own: a letter shaped with its neighbours takes no more than that, give
    // or take, so a tenth more.
    const QString Text = LabelOnOneLine(Node->text(0));
    qreal Width = 0;
    bool Plain = true;
    for (const QChar C : Text) {
        const char16_t U = C.unicode();
        if (U >= 0x20 && U < 0x7F) {
            Width += FAsciiAdvance[U - 0x20];
            continue;
        }
        Plain = false;
        Width += C.isSurrogate() ? FEm : Advance(C);
    }
    return Bound(Plain ? Width : Width * 1.1, Text.size());
}

int TResultTreeView::RowBound(const QTreeWidgetItem* Node, int Level) {
    if (!FMetricsKnown) LearnMetrics();
    return (Level + (rootIsDecorated() ? 1 : 0)) * FIndentation + FRowExtra + TextBound(Node);
}

void TResultTreeView::BoundRows(QTreeWidgetItem* Node, int Level) {
    const int Bound = RowBound(Node, Level);
    if (Bound > FMaxBound) {
        FMaxBound = Bound;
        FMaxNode = Node;
    }
    for (int Row = 0, Rows = Node->childCount(); Row < Rows; ++Row) BoundRows(Node->child(Row), Level + 1);
}

void TResultTreeView::RowsInserted(const QModelIndex& Parent, int First, int Last) {
    FRowsChanged = true;
    if (!FMaxKnown) return;
    QTreeWidgetItem* Up = Parent.isValid() ? itemFromIndex(Parent) : invisibleRootItem();
    int Level = 0;
    if (Parent.isValid())
        for (const QTreeWidgetItem* N = Up; N; N = N->parent()) ++Level;
    // A row may come with rows below it (the filter puts back what it keeps).
    for (int Row = First; Row <= Last && Row < Up->childCount(); ++Row) BoundRows(Up->child(Row), Level);
}

void TResultTreeView::RowsGoing(const QModelIndex& Parent, int First, int Last) {
    if (!FMaxKnown || !FMaxNode) return;
    const QTreeWidgetItem* Up = Parent.isValid() ? itemFromIndex(Parent) : invisibleRootItem();
    // Does the row with the highest bound go, or a row above it?
    for (const QTreeWidgetItem* N = FMaxNode; N; N = N->parent()) {
        if ((N->parent() ? N->parent() : invisibleRootItem()) != Up) continue;
        const int Row = Up->indexOfChild(const_cast<QTreeWidgetItem*>(N));
        if (Row >= First && Row <= Last) ForgetMaxBound();
        return;
    }
}

void TResultTreeView::LabelsChanged(const QModelIndex& TopLeft, const QModelIndex& BottomRight) {
    FRowsChanged = true;
    if (!FMaxKnown || !TopLeft.isValid() || TopLeft.column() > 0) return;
    const QTreeWidgetItem* First = itemFromIndex(TopLeft);
    const QTreeWidgetItem* Up = First->parent() ? First->parent() : invisibleRootItem();
    int Level = 0;
    for (const QTreeWidgetItem* N = First->parent(); N; N = N->parent()) ++Level;
    for (int Row = TopLeft.row(); Row <= BottomRight.row() && Row < Up->childCount(); ++Row) {
        const QTreeWidgetItem* Node = Row == TopLeft.row() ? First : Up->child(Row);
        const int Bound = RowBound(Node, Level);
        if (Bound > FMaxBound) {
            FMaxBound = Bound;
            FMaxNode = Node;
        } else if (Node == FMaxNode && Bound < FMaxBound) {
            ForgetMaxBound();  // the highest may now be another row's
            return;
        }
    }
}

int TResultTreeView::WidestRowPast(int Floor) {
    // The rows shown, in the tree's own order: a walk down its laid-out rows
    // costs no look-up of which nodes are expanded.
    std::vector<std::tuple<int, int, QModelIndex>> Reaching;  // bound, level, row
    QVarLengthArray<const QTreeWidgetItem*, 8> Path;         // the row and the rows above it
    for (QModelIndex Index = model()->index(0, 0); Index.isValid(); Index = indexBelow(Index)) {
        const QTreeWidgetItem* Node = itemFromIndex(Index);
        while (!Path.isEmpty() && Path.back() != Node->parent()) Path.pop_back();
        const int Level = int(Path.size());
        Path.push_back(Node);
        const int Bound = RowBound(Node, Level);
        if (Bound > Floor) Reaching.emplace_back(Bound, Level, Index);
    }
    // Measured as the tree measures them, the highest bounds first, until no
    // bound left could beat the widest found: a heap, as few are taken.
    const auto Lower = [](const auto& A, const auto& B) { return std::get<0>(A) < std::get<0>(B); };
    std::make_heap(Reaching.begin(), Reaching.end(), Lower);
    QStyleOptionViewItem Option;
    initViewItemOption(&Option);
    int Widest = Floor;
    for (auto End = Reaching.end(); End != Reaching.begin() && std::get<0>(Reaching.front()) > Widest; --End) {
        std::pop_heap(Reaching.begin(), End, Lower);
        const int Level = std::get<1>(*(End - 1));
        const QModelIndex& Index = std::get<2>(*(End - 1));
        const int Start = (Level + (rootIsDecorated() ? 1 : 0)) * indentation();
        Widest = std::max(Widest, Start + itemDelegate()->sizeHint(Option, Index).width());
    }
    return Widest > Floor ? Widest : 0;
}
