// The names of tnsnames.ora files of any size: read whole in chunks, and
// what is left out past the bounds said.
#include "OracleAccess.h"
#include "TnsNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ora;

namespace {

// Count entries of fully qualified names, about 100 bytes each.
std::string Entries(int Count, const std::string& Domain = ".EXAMPLE.COM") {
    std::string S;
    for (int I = 0; I < Count; ++I) {
        char Name[32];
        std::snprintf(Name, sizeof Name, "ALIAS_%06d", I);
        S += std::string(Name) + Domain + " = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h)(PORT = 1521)))\n";
    }
    return S;
}

std::string WriteTns(const QTemporaryDir& Dir, const std::string& Text) {
    const QString Path = QDir(Dir.path()).filePath(QStringLiteral("tnsnames.ora"));
    QFile F(Path);
    EXPECT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Text.data(), qint64(Text.size()));
    return QFile::encodeName(Path).toStdString();
}

}  // namespace

// Files of tens of thousands of entries pass the 4 MB that were once read:
// every alias of the file is listed, the last ones too.
TEST(TnsNames, AFileOverFourMegabytesIsListedWhole) {
    QTemporaryDir Dir;
    const int Count = 50000;  // about 5 MB
    const std::string Text = Entries(Count);
    ASSERT_GT(Text.size(), 4u * 1024 * 1024);
    WriteTns(Dir, Text);
    qputenv("TNS_ADMIN", Dir.path().toLocal8Bit());
    SetDemoDirectory(QDir(Dir.path()).filePath(QStringLiteral("no-demo")).toStdString());
    const TDatabaseAliases Aliases = ReadDatabaseAliases();
    const std::vector<std::string> Names = DatabaseAliases();
    qunsetenv("TNS_ADMIN");
    SetDemoDirectory("");
    ASSERT_EQ(Names.size(), size_t(Count));
    EXPECT_EQ(Names.back(), "ALIAS_049999.EXAMPLE.COM");
    EXPECT_EQ(Aliases.Names, Names);
    EXPECT_EQ(Aliases.TnsCount, size_t(Count));
    EXPECT_TRUE(Aliases.TnsNames.Whole);
    EXPECT_EQ(Aliases.TnsNames.Listed, Text.size());
    EXPECT_EQ(Aliases.TnsNames.FileBytes, Text.size());
}

// The text fed in chunks, cut anywhere (in a name, a comment, a value, a
// comment in a value), gives the names of the whole text.
TEST(TnsNames, ChunksGiveTheNamesOfTheWholeText) {
    const char* Texts[] = {
        "ORCL = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = db1)(PORT = 1521))"
        "(CONNECT_DATA = (SERVICE_NAME = orcl)))\n# a comment = (x)\n"
        "TEST.WORLD, TEST2 =\n  (DESCRIPTION =\n    (ADDRESS_LIST = (ADDRESS = (HOST = h)))\n  )\n",
        "BROKEN = (DESCRIPTION = (ADDRESS = (HOST = h)\nNEXT = (DESCRIPTION = (x))",
        ")))) GOOD = (D = (x)) BAD = value OTHER = (y)",
        "A = (x # a ) in a comment\n ) B#c\n= (y) C,C,D=(z)#e\nE=(#(\n)",
        "A=(x)B=(y)A=(z)LONG_NAME.WITH.DOTS,X-1,$Y=((()))",
    };
    for (const char* T : Texts) {
        const std::string Text = T;
        const std::vector<std::string> Whole = ParseTnsNames(Text);
        ASSERT_FALSE(Whole.empty()) << Text;
        for (size_t Cut = 0; Cut <= Text.size(); ++Cut) {
            TTnsNamesParser P;
            P.Feed(Text.data(), Cut);
            P.Feed(Text.data() + Cut, Text.size() - Cut);
            EXPECT_EQ(P.Names(), Whole) << Text << " cut at " << Cut;
        }
        for (size_t Step = 1; Step <= 3; ++Step) {
            TTnsNamesParser P;
            for (size_t I = 0; I < Text.size(); I += Step) P.Feed(Text.data() + I, std::min(Step, Text.size() - I));
            EXPECT_EQ(P.Names(), Whole) << Text << " in chunks of " << Step;
        }
    }
}

// Past a bound, the names before it are given and the file says where they
// stop; a file that just fits is whole.
TEST(TnsNames, PastABoundTheNamesStopWhereTheFileSays) {
    const std::string Text = "A = (x)\nB, C = (y)\nD = (z)\n";  // the values start at 4, 15 and 23
    struct Case {
        const char* Name;
        uint64_t MaxBytes;
        size_t MaxNames;
        std::vector<std::string> Names;
        bool Whole;
        uint64_t Listed;
    } Cases[] = {
        {"no bound reached", 1000, 100, {"A", "B", "C", "D"}, true, Text.size()},
        {"exactly the file's bytes", Text.size(), 4, {"A", "B", "C", "D"}, true, Text.size()},
        {"bytes end within the third entry", 20, 100, {"A", "B", "C"}, false, 20},
        {"bytes end before the first value", 3, 100, {}, false, 3},
        {"names end within an entry of two", 1000, 2, {"A", "B"}, false, 15},
        {"names end after an entry", 1000, 3, {"A", "B", "C"}, false, 23},
        {"no names at all", 1000, 0, {}, false, 4},
    };
    QTemporaryDir Dir;
    const std::string Path = WriteTns(Dir, Text);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTnsNamesFile F;
        ASSERT_TRUE(ReadTnsNamesFile(Path, F, C.MaxBytes, C.MaxNames));
        EXPECT_EQ(F.Names, C.Names);
        EXPECT_EQ(F.Whole, C.Whole);
        EXPECT_EQ(F.Listed, C.Listed);
        EXPECT_EQ(F.FileBytes, Text.size());
        EXPECT_EQ(F.Path, Path);
    }
    TTnsNamesFile Missing;
    EXPECT_FALSE(ReadTnsNamesFile(Path + ".gone", Missing));
}
