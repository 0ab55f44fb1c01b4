#include "ImmutableOpen.h"

#include <QFile>
#include <QFileInfo>

namespace ora {

std::string ImmutableFileUri(const std::string& Path) {
    static const char Hex[] = "0123456789ABCDEF";
    // "file://" and an absolute path give an empty authority; a leading "//"
    // of the path then cannot be taken for one.
    std::string Uri = !Path.empty() && Path[0] == '/' ? "file://" : "file:";
    for (const unsigned char C : Path) {
        const bool Plain = (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') ||
                           C == '/' || C == '.' || C == '-' || C == '_' || C == '~';
        if (Plain) {
            Uri += char(C);
        } else {
            Uri += '%';
            Uri += Hex[C >> 4];
            Uri += Hex[C & 15];
        }
    }
    return Uri + "?immutable=1";
}

std::string PendingJournalOf(const std::string& Path) {
    for (const char* Suffix : {"-wal", "-journal"}) {
        const std::string Name = Path + Suffix;
        const QFileInfo Info(QFile::decodeName(QByteArray(Name.data(), qsizetype(Name.size()))));
        if (Info.exists() && Info.size() > 0) return Name;
    }
    return std::string();
}

}  // namespace ora
