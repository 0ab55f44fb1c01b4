// A window whose first frame on the screen is its own contents.
#pragma once

class QWidget;

namespace ui {

// Before Window is shown: gives its native window its rendered contents as
// the background the window system fills it with, so that the contents are
// there the moment the window is mapped, before the program has painted it
// (an X server without a compositor otherwise shows what lay under the
// window until then). Also fills what another window uncovers until the
// program paints it again. Then shows Window and hands the request to the
// window system at once. False, with nothing done, where the window system
// offers no such background: the caller then shows the window itself.
bool ShowWithContentsBackground(QWidget* Window);

// The same background for a window about to be mapped, for one whose own
// show (a dialog's exec) maps it: called from its showEvent, once its size
// is final and before the window system is asked to map it. False where the
// window system offers no such background.
bool SetContentsBackground(QWidget* Window);

}  // namespace ui
