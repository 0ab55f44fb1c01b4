/*
 * Checks the about dialog as the program builds it: its title, fixed size, read-only version text,
 * a non-empty picture and the mail label. A mouse release on that label must hand exactly one
 * mailto URL to the scripted UI. Escape and Return must close the box with reject and accept. The
 * window flags must give a dialog border with a title and a close button only.
 */
#include "AboutBox.h"
#include "ui/UiServices.h"
#include "widgets/ScriptedUi.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(AboutBox, LayoutTextAndMailLink) {
    ui::TScriptedUi Ui;
    TfmAboutBox Box;
    EXPECT_EQ(Box.windowTitle(), "About Tavrel");
    EXPECT_EQ(Box.size(), QSize(301, 211));
    EXPECT_TRUE(Box.Memo1->toPlainText().startsWith("Version 1.01 beta\nTavrel\n\n"));
    EXPECT_TRUE(Box.Memo1->isReadOnly());
    EXPECT_FALSE(Box.Image1->pixmap().isNull());
    EXPECT_FALSE(TfmAboutBox::MailAddress().isEmpty());
    EXPECT_EQ(Box.Label2->text(), TfmAboutBox::MailAddress());

    Box.show();
    const QPointF P(5, 5);
    // Only a release is sent, with no press before it, and that alone must make the label open the
    // URL. The scripted UI records the URL instead of the desktop opening it.
    QMouseEvent Release(QEvent::MouseButtonRelease, P, Box.Label2->mapToGlobal(P), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(Box.Label2, &Release);
    ASSERT_EQ(Ui.Urls.size(), 1u);
    EXPECT_EQ(Ui.Urls[0], "mailto:" + TfmAboutBox::MailAddress());
    EXPECT_TRUE(Box.isVisible());  // whatever the desktop answered
}

TEST(AboutBox, EscapeAndEnterBothClose) {
    // Each key gets a fresh box, since the first key closes it. Return must end in Accepted and
    // Escape in Rejected.
    for (int Key : {Qt::Key_Escape, Qt::Key_Return}) {
        TfmAboutBox Box;
        Box.show();
        QApplication::processEvents();
        QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier);
        QApplication::sendEvent(&Box, &Press);
        EXPECT_FALSE(Box.isVisible()) << Key;
        EXPECT_EQ(Box.result(), Key == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected);
    }
}

// A dialog border: a title and a close button, neither minimise nor maximise.
// Asking for no title-bar button at all is not enough: the window manager
// then gets no list of allowed functions and offers every button.
TEST(AboutBox, DialogBorderWithoutMinimiseOrMaximise) {
    TfmAboutBox Box;
    const Qt::WindowFlags Flags = Box.windowFlags();
    EXPECT_EQ(Flags & Qt::WindowType_Mask, Qt::Dialog);
    struct Case {
        Qt::WindowType Hint;
        bool Wanted;
    } Cases[] = {
        {Qt::CustomizeWindowHint, true},       {Qt::WindowTitleHint, true},
        {Qt::WindowCloseButtonHint, true},     {Qt::WindowMinimizeButtonHint, false},
        {Qt::WindowMaximizeButtonHint, false},
    };
    for (const Case& C : Cases) EXPECT_EQ(Flags.testFlag(C.Hint), C.Wanted) << std::hex << int(C.Hint);
    // Equal minimum and maximum sizes keep the box from being resized.
    EXPECT_EQ(Box.minimumSize(), Box.maximumSize());
}
