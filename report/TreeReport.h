// The differences report of the two result trees: the k-th row of one tree
// beside the k-th row of the other, under the two schema names.
#pragma once

#include <QString>
#include <QStringList>

class QTreeWidget;
class TQeReport;
class TfrmPreview;

// Every node of the tree in tree order (each node followed by its
// descendants, collapsed or not), each with the prefix of its level and its
// text as the tree shows it.
QStringList TreeRowLines(const QTreeWidget& Tree);

// Fills "Detail1" and "Detail2" with one value per row position of the
// longer tree, a single blank standing for a missing row. X and Y follow the
// row position reached in each tree, -1 once that tree is exhausted.
void AddTreeRows(TQeReport& Report, const QStringList& Rows1, const QStringList& Rows2, qsizetype& X,
                 qsizetype& Y);

// Renders every page of Report into a new preview window and shows page 1.
// When the rendering fails, the error is told, the window is gone again and
// the result is nullptr.
TfrmPreview* PreviewReport(TQeReport& Report);

// Loads the definition FileName, fills its fields, renders every page into a
// new preview window and shows page 1. Returns the window, or nullptr when
// the definition could not be used or the pages not rendered (the user has
// been told).
TfrmPreview* RunDifferencesReport(const QString& FileName, const QString& Schema1, const QString& Schema2,
                                  const QTreeWidget& Tree1, const QTreeWidget& Tree2);
