// Entry point: the main window, the viewer form and the about box, created in
// that order and alive until the main window closes.
#include "About.h"
#include "OracleAccess.h"
#include "uMain.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrel"));
    ora::ParseClientParameters(argc, argv);

    fmMain = new TfmMain;
    // Stands in for the viewer form until that form exists; it stays hidden
    // until a text pair is shown.
    QPointer<QWidget> Viewer = new QWidget;
    ViewerForm = Viewer;
    fmAboutBox = new TfmAboutBox;

    fmMain->show();
    const int Result = App.exec();

    delete fmAboutBox;
    fmAboutBox = nullptr;
    delete fmMain;  // takes a docked viewer with it
    fmMain = nullptr;
    delete Viewer;
    ViewerForm = nullptr;
    return Result;
}
