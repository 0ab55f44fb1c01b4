// Showing a window that is painted when it appears.
#pragma once

class QWidget;

namespace ui {

// Shows Window so that its first frame on the screen is its contents. Work
// that runs on after showing its progress window would otherwise leave the
// window's first frames unpainted, with what lies under it showing
// through, until it next lets the event queue drain. Where the window
// system can fill the window with a picture of its contents as it maps it
// (X11), it returns at once; elsewhere it returns once the window is on
// the screen with its contents painted, or after MaxWaitMs when the window
// system does not expose it (a window of a minimised program).
void ShowPainted(QWidget* Window, int MaxWaitMs = 200);

}  // namespace ui
