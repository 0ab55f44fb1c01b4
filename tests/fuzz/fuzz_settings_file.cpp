// The settings file "QUENBY.INI" as the viewer reads it (window place, fonts,
// colours, the comparison rules), then written back by the viewer and by
// the profile module: every value written reads back as it was written.
#include "FuzzSupport.h"

#include "ViewerProcs.h"
#include "ViewerForm.h"
#include "settings/ProfileFile.h"
#include "ui/UiServices.h"
#include "widgets/ScriptedUi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static TViewerForm* Viewer = [] {
        SetProfileFolderOverride(FuzzFolder());
        new ui::TScriptedUi;  // messages and dialogs never wait for anyone
        return new TViewerForm;
    }();
    const QString Path = WriteFuzzFile(QStringLiteral("QUENBY.INI"), Data, Size);
    {
        const TProfileFile Ini = TProfileFile::AtPath(Path);
        Viewer->ReadSettings(Ini);
        RestoreWindowPos(Viewer, Viewer->FWindowPos);
    }
    TProfileFile Ini = TProfileFile::AtPath(Path);
    Viewer->WriteSettings(Ini);
    const QString Value = QStringLiteral("raw; value = kept");
    Ini.WriteString(QStringLiteral("Fuzz Section"), QStringLiteral("Fuzz Key"), Value);
    Ini.WriteInteger(QStringLiteral("Quenby Viewer"), QStringLiteral("SimilarColor"), -123);
    const TProfileFile Back = TProfileFile::AtPath(Path);
    if (Back.ReadString(QStringLiteral("fuzz section"), QStringLiteral("FUZZ KEY"), QString()) != Value)
        FuzzFault("a written value reads back differently");
    if (Back.ReadInteger(QStringLiteral("Quenby Viewer"), QStringLiteral("SimilarColor"), 0) != -123)
        FuzzFault("a written number reads back differently");
    if (Back.ReadString(QStringLiteral("Quenby Viewer"), QStringLiteral("Font"), QString()) !=
        FontToString(Viewer->FListFont))
        FuzzFault("the written font reads back differently");
    Viewer->ReadSettings(Back);
    return 0;
}
