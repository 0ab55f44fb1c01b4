// The two progress windows of the viewer.
#include "ProgressWindow.h"
#include "SyncProgressWindow.h"
#include "ViewerProcs.h"

#include <QKeyEvent>
#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

// The pixel is the position divided by the scale, so 999 / 4 gives 249. A zero total still gets a
// scale of 1 and pixel 0.
TEST(ViewerProgress, SyncBarScalesToTheNearestWholeLinesPerPixel) {
    struct Case {
        int total, scale, position, pixel;
    } cases[] = {
        {1000, 4, 999, 249},
        {100, 1, 99, 99},
        {383, 1, 300, 300},  // past the bar's right edge; clipped when painted
        {0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        TSyncProgress w;
        w.SetTotal1(c.total);
        w.SetTotal2(c.total);
        w.SetPosition2(c.position);
        EXPECT_EQ(w.Scale1, c.scale) << c.total;
        EXPECT_EQ(w.PositionPixel2, c.pixel) << c.total;
    }
}

// With a scale of 4, position 400 maps to pixel 100 and search front 800 to pixel 200. After
// UpdateBars, repainting starts at the search pixel.
TEST(ViewerProgress, SyncBarRepaintsOnlyFromWhatChanged) {
    TSyncProgress w;
    w.SetTotal1(1000);
    w.SetPosition1(400);       // pixel 100
    w.SetSearchFront1(800);    // pixel 200
    EXPECT_TRUE(w.Changed);
    w.UpdateBars();
    EXPECT_FALSE(w.Changed);
    EXPECT_EQ(w.RepaintFrom1, 200);

    // The same values again change nothing.
    w.SetTotal1(1000);
    w.SetPosition1(400);
    w.SetSearchFront1(800);
    w.SetPosition1(401);  // same pixel
    EXPECT_FALSE(w.Changed);

    // Moving the position from pixel 100 to 150 makes repainting start at the smaller, old pixel.
    w.SetPosition1(600);  // pixel 150: repaint from the old position pixel
    EXPECT_TRUE(w.Changed);
    EXPECT_EQ(w.RepaintFrom1, 100);
    // The search front at 1000 is pixel 250, and RepaintFrom1 stays at min(100, 200).
    w.SetSearchFront1(1000);  // the smaller of that and the old search pixel
    EXPECT_EQ(w.RepaintFrom1, 100);
    EXPECT_EQ(w.SearchPixel1, 250);
    w.UpdateBars();
    EXPECT_EQ(w.RepaintFrom1, 250);
}

// Esc cancels the sync window but not the show window, whose Cancel button is needed instead. In
// both cases the window stays open.
TEST(ViewerProgress, CancelAndEscSetTheFlagAndKeepTheWindow) {
    TSyncProgress sync;
    EXPECT_EQ(sync.windowTitle(), QStringLiteral("Synchronizing Text..."));
    sync.show();
    CancelRequested = false;
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&sync, &esc);
    EXPECT_TRUE(CancelRequested);
    EXPECT_TRUE(sync.isVisible());

    TShowProgress show;
    EXPECT_EQ(show.windowTitle(), QStringLiteral("Doing..."));
    show.show();
    CancelRequested = false;
    QApplication::sendEvent(&show, &esc);
    EXPECT_FALSE(CancelRequested);
    show.CancelBtn->click();
    EXPECT_TRUE(CancelRequested);
    EXPECT_TRUE(show.isVisible());
    show.SetFileName(QStringLiteral("42 % complete"));
    EXPECT_EQ(show.DisplayLabel->text(), QStringLiteral("42 % complete"));
    // CancelRequested is global, so it is cleared for the tests that follow.
    CancelRequested = false;
}
