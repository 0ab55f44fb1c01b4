#include "ImmutableOpen.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <memory>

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

namespace {

// What SQLite itself calls a hot journal, as far as the journal alone can
// tell: one whose header it has written. A journal whose header is zero
// (PERSIST mode after a commit, or one not yet synced before any page of
// the database changed) rolls nothing back.
bool IsHotJournal(const QString& Name) {
    QFile F(Name);
    char First = 0;
    // One that cannot be read is taken as hot: better no log-on than stale
    // schemas.
    return !F.open(QIODevice::ReadOnly) || F.read(&First, 1) != 1 || First != 0;
}

}  // namespace

std::string PendingJournalOf(const std::string& Path) {
    // SQLite keeps its journals beside the file a link leads to, not beside
    // the link.
    const std::unique_ptr<char, decltype(&std::free)> Real(realpath(Path.c_str(), nullptr), &std::free);
    const std::string File = Real ? Real.get() : Path;
    for (const char* Suffix : {"-wal", "-journal"}) {
        const std::string Name = File + Suffix;
        const QString Local = QFile::decodeName(QByteArray(Name.data(), qsizetype(Name.size())));
        const QFileInfo Info(Local);
        if (!Info.exists() || Info.size() == 0) continue;
        if (std::string(Suffix) == "-journal" && !IsHotJournal(Local)) continue;
        return Name;
    }
    return std::string();
}

}  // namespace ora
