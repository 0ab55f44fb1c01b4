// Showing a window that is painted when it appears.
#pragma once

class QWidget;

namespace ui {

// Shows Window and returns once it is on the screen with its contents
// painted, or after MaxWaitMs when the window system does not expose it
// (a window of a minimised program). Work that runs on after showing its
// progress window would otherwise leave the window's first frames
// unpainted, with what lies under it showing through, until it next lets
// the event queue drain.
void ShowPainted(QWidget* Window, int MaxWaitMs = 200);

}  // namespace ui
