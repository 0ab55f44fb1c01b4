// The desktop's own message boxes, modal dialogs and link opener behind the
// user-interface seam (ui/UiServices.h).
#pragma once

namespace ui {

// Makes Qt's message boxes, QDialog::exec and QDesktopServices the program's
// default services. The program calls it once at start-up; tests install
// scripted services instead.
void InstallDesktopServices();

}  // namespace ui
