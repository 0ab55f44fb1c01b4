#include "TreeReport.h"

#include "ReportComponents.h"
#include "PreviewControl.h"
#include "ui/UiServices.h"
#include "PreviewWindow.h"

#include <QApplication>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <memory>

namespace {

// A row prints as its tree shows it: a tree may show a text otherwise than
// it reads (the result trees show each line break as a mark on the row's
// one line), and the report wraps only where its column is too narrow, so
// the breaks that tell two labels apart stay marks on paper too.
QString ShownText(const QTreeWidget& Tree, const QModelIndex& Index) {
    if (const auto* Delegate = qobject_cast<const QStyledItemDelegate*>(Tree.itemDelegate()))
        return Delegate->displayText(Index.data(), QLocale());
    return Index.data().toString();
}

// Reached by index rather than by node, which looks its row up among its
// siblings, thousands of them below a kind node.
void AddRows(const QTreeWidget& Tree, const QModelIndex& Index, int Level, QStringList& Rows) {
    QString Prefix;
    if (Level == 2)
        Prefix = QStringLiteral("    +");
    else if (Level >= 3)
        Prefix = QStringLiteral("      |");
    Rows.append(Prefix + ShownText(Tree, Index));
    const QAbstractItemModel* Model = Tree.model();
    for (int I = 0, N = Model->rowCount(Index); I < N; ++I)
        AddRows(Tree, Model->index(I, 0, Index), Level + 1, Rows);
}

}  // namespace

QStringList TreeRowLines(const QTreeWidget& Tree) {
    QStringList Rows;
    const QAbstractItemModel* Model = Tree.model();
    for (int I = 0, N = Model->rowCount(); I < N; ++I)
        AddRows(Tree, Model->index(I, 0), 0, Rows);
    return Rows;
}

void AddTreeRows(TQeReport& Report, const QStringList& Rows1, const QStringList& Rows2, qsizetype& X,
                 qsizetype& Y) {
    const QString Blank = QStringLiteral(" ");
    for (qsizetype K = 0; K < Rows1.size() || K < Rows2.size(); ++K) {
        X = K < Rows1.size() ? K : -1;
        Y = K < Rows2.size() ? K : -1;
        Report.AddFieldValue(QStringLiteral("Detail1"), X >= 0 ? Rows1[K] : Blank);
        Report.AddFieldValue(QStringLiteral("Detail2"), Y >= 0 ? Rows2[K] : Blank);
    }
}

TfrmPreview* PreviewReport(TQeReport& Report) {
    QWidget* Parent = QApplication::activeWindow();
    // The window shows itself at once; should the rendering fail, it would
    // stay open and empty, so it goes before the error is told.
    std::unique_ptr<TfrmPreview> Preview(new TfrmPreview(nullptr));
    try {
        Report.BuildPages(Preview->Previewer->FPages);
    } catch (const std::exception& E) {
        Preview.reset();
        ui::ShowException(Parent, E);
        return nullptr;
    } catch (...) {
        Preview.reset();
        ui::ShowUnknownException(Parent);
        return nullptr;
    }
    Preview->ShowFirstPage();
    return Preview.release();
}

TfrmPreview* RunDifferencesReport(const QString& FileName, const QString& Schema1, const QString& Schema2,
                                  const QTreeWidget& Tree1, const QTreeWidget& Tree2) {
    QWidget* Parent = QApplication::activeWindow();
    TQeReport* Report = nullptr;
    std::unique_ptr<TReportForm> Form;
    if (!LoadReportForm(FileName, Report, Form)) {
        ui::ShowMessage(Parent,
                        QStringLiteral("Unable to run report.\nReport form %1 is missing.\n\n(See Help/About)")
                            .arg(FileName),
                        ui::TMsgIcon::Error, ui::mbOK);
        return nullptr;
    }
    Report->AddFieldValue(QStringLiteral("Schema1"), Schema1);
    Report->AddFieldValue(QStringLiteral("Schema2"), Schema2);
    // Positions reached in each tree, -1 once that tree is exhausted; an
    // error while the rows are gathered names them, and the report goes on
    // with what was filled.
    qsizetype X = 0, Y = 0;
    try {
        AddTreeRows(*Report, TreeRowLines(Tree1), TreeRowLines(Tree2), X, Y);
    } catch (const std::exception&) {
        ui::ShowMessage(Parent, QStringLiteral("X: %1,  Y: %2").arg(X).arg(Y), ui::TMsgIcon::Error, ui::mbOK);
    }
    return PreviewReport(*Report);
}
