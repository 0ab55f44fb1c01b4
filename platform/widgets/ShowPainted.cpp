#include "widgets/ShowPainted.h"

#include "widgets/FirstFrame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace ui {

void ShowPainted(QWidget* Window, int MaxWaitMs) {
    // Mapped with its contents as its background, the window appears
    // painted whenever the window system maps it: nothing need wait for it.
    if (ShowWithContentsBackground(Window))
        return;
    Window->show();
    QWindow* Handle = Window->windowHandle();
    if (!Handle)
        return;
    // The window system maps the window in its own time and tells when it
    // is exposed; the window paints itself then. Waiting for events sleeps
    // until one comes, and the timer makes sure one does.
    QElapsedTimer Waited;
    Waited.start();
    QTimer Wake;
    Wake.start(5);
    while (!Handle->isExposed() && Waited.elapsed() < MaxWaitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (Handle->isExposed())
        Window->repaint();
}

}  // namespace ui
