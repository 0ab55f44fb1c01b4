// The paints that follow the first drops of a session, timed in a program
// of their own: a fresh process meets every cost that a paint pays once.
#pragma once

#include <QString>

#include <vector>

struct TDropPaint {
    double DropMs = 0;   // the drop, up to its rows built
    double PaintMs = 0;  // the viewer's paint that follows it
    double RowsMs = 0;   // of which the rows
};

// Runs in the child: a shown viewer (offscreen) gets the same pair dropped
// Drops times; prints a line per drop. Returns the exit status.
int RunDropPaints(const QString& ProfileDir, const QString& A, const QString& B, int Drops);

// In the parent: runs this program again as that child and reads its
// figures; empty when the child failed.
std::vector<TDropPaint> FreshProcessDropPaints(const QString& ProfileDir, const QString& A, const QString& B,
                                               int Drops);

// The child's command-line switch.
inline constexpr const char* kDropPaintsSwitch = "--drop-paints";
