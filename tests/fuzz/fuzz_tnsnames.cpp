// The alias list of the log-on dialog from a tnsnames.ora file: every name
// it gives is a name, given once, the text read in two chunks gives the same
// names, and the list read through TNS_ADMIN starts with the names of the
// text.
#include "FuzzSupport.h"

#include "OracleAccess.h"
#include "TnsNames.h"

#include <QDir>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static const bool Ready = [] {
        setenv("TNS_ADMIN", FuzzFolder().toLocal8Bit().constData(), 1);
        ora::SetDemoDirectory(QDir(FuzzFolder()).filePath(QStringLiteral("no-demo")).toStdString());
        return true;
    }();
    (void)Ready;
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    const std::vector<std::string> Names = ora::ParseTnsNames(Text);
    std::set<std::string> Seen;
    for (const std::string& N : Names) {
        if (N.empty()) FuzzFault("an empty alias");
        for (const char C : N)
            if (static_cast<unsigned char>(C) <= 0x20 || C == '(' || C == ')' || C == '=' || C == ',')
                FuzzFault("an alias with a separator in it: " + N);
        if (!Seen.insert(N).second) FuzzFault("an alias given twice: " + N);
    }
    const size_t Cut = Size ? Data[0] % (Size + 1) : 0;
    ora::TTnsNamesParser Chunks;
    Chunks.Feed(Text.data(), Cut);
    Chunks.Feed(Text.data() + Cut, Size - Cut);
    if (Chunks.Names() != Names) FuzzFault("the text in two chunks gives other names");
    WriteFuzzFile(QStringLiteral("tnsnames.ora"), Data, Size);
    const std::vector<std::string> Aliases = ora::DatabaseAliases();
    if (Aliases.size() < Names.size() || !std::equal(Names.begin(), Names.end(), Aliases.begin()))
        FuzzFault("the alias list differs from the file's names");
    return 0;
}
