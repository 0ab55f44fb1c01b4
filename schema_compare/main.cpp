// Entry point: the main window, the viewer form and the about box, created in
// that order and alive until the main window closes.
#include "AboutBox.h"
#include "OracleAccess.h"
#include "ViewerForm.h"
#include "MainWindow.h"
#include "widgets/DesktopServices.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrel"));
    ora::ParseClientParameters(argc, argv);
    ui::InstallDesktopServices();

    // The main window is created while the viewer form does not exist yet:
    // its viewer panel starts out hosting nothing.
    fmMain = new TfmMain;
    // Hidden until the main window docks it to show a text pair.
    QPointer<QWidget> Viewer = ViewerForm = new TViewerForm;
    fmAboutBox = new TfmAboutBox;

    fmMain->show();
    const int Result = App.exec();

    delete fmAboutBox;
    fmAboutBox = nullptr;
    delete fmMain;  // takes a docked viewer with it
    fmMain = nullptr;
    delete Viewer;
    return Result;
}
