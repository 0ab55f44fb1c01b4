// The Oracle access layer on the embedded driver: log-on, the dictionary
// queries the comparers run, bind variables, session preferences, filters and
// the alias list.
#include "EmbeddedBuilder.h"
#include "OracleAccess.h"
#include "SqliteDriver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ora;

namespace {

// The prebuilt demo database, holding the DEVEL/devel and PROD/prod accounts that most tests here
// log on with.
const std::string kDemoDb = std::string(TAVREL_BINARY_DIR) + "/demo/tavrel_demo.db";

// Builds a path under the source tree, so the dictionary script is read from the sources rather
// than from the build directory.
std::string SourceFile(const char* Rel) { return std::string(TAVREL_SOURCE_DIR) + "/" + Rel; }

// A small dictionary made for one test: the real dictionary layout plus the
// rows a test needs.
std::string MakeFixture(const QTemporaryDir& Dir, const std::string& Rows) {
    // The fixture sits inside the caller's temporary directory, so it is removed together with
    // that directory when the test ends.
    std::string Path = QDir(Dir.path()).filePath("fixture.db").toStdString();
    TEmbeddedBuilder B(Path);
    // The dictionary script must run first: the row scripts insert into the tables it creates.
    B.ExecScript(ReadTextFile(SourceFile("demo/dictionary.sql")), "dictionary");
    // The stored value is computed in SQL by TAVREL_HASH from 's1' and the password, which makes
    // SCOTT/tiger the log-on every fixture test uses.
    B.ExecScript("INSERT INTO ACCOUNTS VALUES ('SCOTT', 's1', TAVREL_HASH('s1', 'tiger'));", "account");
    B.ExecScript(Rows, "rows");
    // Finish is called before the path is handed back, because callers open the file as soon as
    // they receive it.
    B.Finish();
    return Path;
}

// Sets the three log-on fields that TOracleSession::LogOn reads. Failures reach the caller as
// EOracleError, which the tests catch.
void LogOn(TOracleSession& S, const std::string& User, const std::string& Password, const std::string& Db) {
    S.LogonUsername = User;
    S.LogonPassword = Password;
    S.LogonDatabase = Db;
    S.LogOn();
}

// Reads rows until Eof, so the query is left at its end; a second call on the same query without a
// new Execute returns an empty list.
std::vector<std::string> Column(TOracleQuery& Q, const std::string& Name) {
    std::vector<std::string> Out;
    for (; !Q.Eof(); Q.Next()) Out.push_back(Q.Field(Name));
    return Out;
}

// An empty list also counts as ordered. That is why the dictionary test first checks that each
// query has rows before it checks the order.
bool ByteOrdered(const std::vector<std::string>& V) {
    // std::string compares as unsigned bytes through char_traits<char>::compare
    // (memcmp), which is the order the merge relies on.
    return std::is_sorted(V.begin(), V.end());
}

}  // namespace

// Each case pairs a user and a password with the expected outcome; a rejected log-on must also
// leave the session unconnected.
TEST(OracleLogOn, AcceptsOnlyTheRightPassword) {
    struct Case {
        const char* User;
        const char* Password;
        bool Ok;
    } Cases[] = {
        {"DEVEL", "devel", true}, {"PROD", "prod", true},   {"DEVEL", "prod", false},
        {"DEVEL", "", false},     {"NOBODY", "devel", false}, {"", "", false},
        {"devel", "devel", false},  // user names are stored in capitals, as Oracle keeps them
    };
    for (const Case& C : Cases) {
        // A new session for each case, so a failed attempt cannot carry a connection into the next
        // case.
        TOracleSession S;
        bool Ok = true;
        try {
            LogOn(S, C.User, C.Password, kDemoDb);
        } catch (const EOracleError&) {
            Ok = false;
        }
        EXPECT_EQ(Ok, C.Ok) << C.User << "/" << C.Password;
        // The connected state matches the outcome: a session that failed to log on reports no
        // connection.
        EXPECT_EQ(S.Connected(), C.Ok) << C.User;
    }
}

TEST(OracleLogOn, MissingFileFailsAndIsNotCreated) {
    QTemporaryDir Dir;
    const std::string Path = QDir(Dir.path()).filePath("nothing.db").toStdString();
    TOracleSession S;
    // Opening a missing embedded file fails; the check below also shows that the attempt leaves no
    // empty database behind.
    EXPECT_THROW(LogOn(S, "DEVEL", "devel", Path), EOracleError);
    EXPECT_FALSE(S.Connected());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path)));
}

TEST(OracleLogOn, DatabaseStringIsTrimmedAndBareNamesResolveInTheDemoFolder) {
    // The demo directory is global state that bare file names are resolved against, and it stays
    // set for later tests.
    SetDemoDirectory(std::string(TAVREL_BINARY_DIR) + "/demo");
    TOracleSession S;
    // Leading blanks and a tab, plus a trailing blank, are trimmed before the name is resolved, so
    // this reaches tavrel_demo.db in the demo folder.
    LogOn(S, "DEVEL", "devel", "  tavrel_demo.db \t");
    EXPECT_TRUE(S.Connected());
    S.LogOff();
    EXPECT_FALSE(S.Connected());
}

TEST(OracleLogOn, NonEmbeddedAliasGoesToTheClientLibrary) {
    // A global setting; it is reset below, after the try block, so the reset runs whether or not
    // the log-on threw.
    ClientParameters().OciDll = "/nonexistent/libclntsh.so";
    TOracleSession S;
    try {
        LogOn(S, "SCOTT", "tiger", "ORCL");
        ADD_FAILURE() << "log-on without a client library succeeded";
    } catch (const EOracleError& E) {
        // ClientLibraryError tells a library that could not be loaded apart from a server error,
        // and the message names the path that was tried.
        EXPECT_EQ(E.ErrorCode, ClientLibraryError);
        EXPECT_NE(std::string(E.what()).find("/nonexistent/libclntsh.so"), std::string::npos) << E.what();
    }
    ClientParameters() = {};
    EXPECT_FALSE(S.Connected());
}

TEST(OracleLogOn, EmbeddedFileStaysUnchanged) {
    QTemporaryDir Dir;
    std::string Path = MakeFixture(Dir, "");
    QFile F(QString::fromStdString(Path));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    // Takes the file's bytes before the session opens it, so that any write by the driver would
    // show in the comparison.
    QByteArray Before = F.readAll();
    F.close();
    {
        TOracleSession S;
        LogOn(S, "SCOTT", "tiger", Path);
        TOracleQuery Q(&S);
        Q.SQL = "INSERT INTO DBA_TABLES VALUES ('SCOTT', 'X')";
        EXPECT_THROW(Q.Execute(), EOracleError);  // read-only
        Q.SQL = "INSERT INTO SYS.DBA_TABLES VALUES ('SCOTT', 'X')";
        EXPECT_THROW(Q.Execute(), EOracleError);  // the SYS name is read-only too
    }
    // Reopened only after the session's scope has closed, so the comparison covers everything the
    // session did.
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_EQ(F.readAll(), Before);
}

// Every list query of the comparers runs unchanged and returns byte order.
TEST(OracleDictionary, ComparerQueriesRunUnchangedInByteOrder) {
    // An empty Key means the order is not checked, because the query either sorts by a column
    // other than its first key or has no ORDER BY.
    struct Case {
        std::string Sql;
        std::string Key;
        TBindList Binds;
    } Cases[] = {
        {"SELECT TABLE_NAME FROM USER_TABLES ORDER BY TABLE_NAME", "TABLE_NAME", {}},
        {"SELECT VIEW_NAME, TEXT FROM USER_VIEWS ORDER BY VIEW_NAME", "VIEW_NAME", {}},
        {"SELECT DISTINCT NAME FROM USER_SOURCE WHERE TYPE = :PTYPE ORDER BY NAME", "NAME", {{"PTYPE", "PACKAGE BODY"}}},
        {"SELECT TRIGGER_NAME, TRIGGER_TYPE, TABLE_NAME, TRIGGER_BODY FROM USER_TRIGGERS ORDER BY TRIGGER_NAME",
         "TRIGGER_NAME", {}},
        {"SELECT CONSTRAINT_NAME, TABLE_NAME, R_CONSTRAINT_NAME, DELETE_RULE, STATUS FROM SYS.USER_CONSTRAINTS  "
         "WHERE CONSTRAINT_TYPE = :OBJTYPE ORDER BY CONSTRAINT_NAME",
         "CONSTRAINT_NAME", {{"OBJTYPE", "R"}}},
        {"SELECT CONSTRAINT_NAME, COLUMN_NAME FROM SYS.USER_CONS_COLUMNS  ORDER BY POSITION", "", {}},
        {"SELECT DISTINCT TABLE_NAME FROM SYS.USER_CONSTRAINTS  WHERE CONSTRAINT_TYPE = 'C'ORDER BY TABLE_NAME",
         "TABLE_NAME", {}},
        {"SELECT * FROM SYS.USER_CONSTRAINTS  WHERE CONSTRAINT_TYPE = 'C'", "", {}},
        {"SELECT INDEX_NAME, COLUMN_NAME, TABLE_NAME FROM USER_IND_COLUMNS ORDER BY "
         "TABLE_NAME,INDEX_NAME,COLUMN_POSITION ",
         "", {}},
        {"SELECT DISTINCT TABLE_NAME FROM SYS.USER_IND_COLUMNS ORDER BY TABLE_NAME", "TABLE_NAME", {}},
        {"SELECT DISTINCT INDEX_NAME FROM SYS.USER_IND_COLUMNS WHERE TABLE_NAME = :TABLENM ORDER BY INDEX_NAME",
         "INDEX_NAME", {{"TABLENM", "EMP"}}},
        {"SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH FROM USER_TAB_COLUMNS WHERE TABLE_NAME = :TABNAME "
         "ORDER BY COLUMN_NAME",
         "COLUMN_NAME", {{"TABNAME", "EMP"}}},
    };
    for (const char* User : {"DEVEL", "PROD"}) {
        TOracleSession S;
        // The password is picked from the user name: devel for DEVEL, prod for PROD.
        LogOn(S, User, User == std::string("DEVEL") ? "devel" : "prod", kDemoDb);
        for (const Case& C : Cases) {
            TOracleQuery Q(&S);
            Q.SQL = C.Sql;
            for (auto& B : C.Binds) Q.SetVariable(B.first, B.second);
            ASSERT_NO_THROW(Q.Execute()) << C.Sql;
            // Each query must return rows for both accounts, so the order check below cannot pass
            // on an empty result.
            EXPECT_FALSE(Q.Eof()) << User << ": " << C.Sql;
            if (!C.Key.empty()) {
                auto Keys = Column(Q, C.Key);
                EXPECT_TRUE(ByteOrdered(Keys)) << C.Sql;
            }
        }
    }
}

TEST(OracleDictionary, EachAccountSeesOnlyItsOwnRows) {
    TOracleSession Devel, Prod;
    LogOn(Devel, "DEVEL", "devel", kDemoDb);
    LogOn(Prod, "PROD", "prod", kDemoDb);
    TOracleQuery Q1(&Devel), Q2(&Prod);
    Q1.SQL = Q2.SQL = "SELECT TABLE_NAME FROM USER_TABLES ORDER BY TABLE_NAME";
    Q1.Execute();
    Q2.Execute();
    auto T1 = Column(Q1, "TABLE_NAME");
    auto T2 = Column(Q2, "TABLE_NAME");
    // EMP_AUDIT belongs to DEVEL only and BONUS to PROD, so each list shows that the other
    // account's rows are filtered out.
    EXPECT_NE(std::find(T1.begin(), T1.end(), "EMP_AUDIT"), T1.end());
    EXPECT_EQ(std::find(T2.begin(), T2.end(), "EMP_AUDIT"), T2.end());
    EXPECT_NE(std::find(T2.begin(), T2.end(), "BONUS"), T2.end());
    // Byte order puts "AZ" before "A_B" ('Z' is 0x5A, '_' is 0x5F).
    auto Az = std::find(T1.begin(), T1.end(), "AZ");
    auto Ab = std::find(T1.begin(), T1.end(), "A_B");
    ASSERT_NE(Az, T1.end());
    ASSERT_NE(Ab, T1.end());
    // Comparing iterators compares positions in the fetched list, which is in the server's ORDER
    // BY order.
    EXPECT_LT(Az, Ab);
}

TEST(OracleDictionary, SourceUnionQueryWithRepeatedBinds) {
    TOracleSession S;
    LogOn(S, "DEVEL", "devel", kDemoDb);
    TOracleDataSet D(&S);
    // OBJTYPE and OBJNAME each appear twice in the SQL; one SetVariable per name binds every
    // occurrence.
    D.SQL =
        "SELECT NAME, TYPE, LINE, TEXT, 0 LINES FROM USER_SOURCE WHERE TYPE = :OBJTYPE AND NAME = :OBJNAME "
        "UNION SELECT :OBJNAME, 'LINE COUNT', 0, '', MAX(LINE) FROM USER_SOURCE "
        "WHERE TYPE = :OBJTYPE AND NAME = :OBJNAME ORDER BY LINE";
    D.SetVariable("OBJTYPE", "PROCEDURE");
    D.SetVariable("OBJNAME", "FIRE_EMP");
    D.Open();
    ASSERT_EQ(D.RecordCount(), 5);
    EXPECT_EQ(D.FieldByName("TYPE"), "LINE COUNT");
    EXPECT_EQ(D.FieldByName("LINES"), "4");
    D.Next();
    EXPECT_EQ(D.FieldByName("TEXT"), "procedure fire_emp(p_empno in number) is");
}

TEST(OracleBinds, QuoteInValueIsData) {
    QTemporaryDir Dir;
    std::string Path = MakeFixture(Dir,
                                   "INSERT INTO DBA_TAB_COLUMNS VALUES "
                                   "('SCOTT', 'O''NEIL', 'ID', 'NUMBER', 22, 1, 'N'),"
                                   "('SCOTT', 'X', 'SECRET', 'NUMBER', 22, 1, 'N');");
    TOracleSession S;
    LogOn(S, "SCOTT", "tiger", Path);
    TOracleQuery Q(&S);
    Q.SQL = "SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME = :T ORDER BY COLUMN_NAME";
    // Each value is bound as data: "' OR '1'='1" matches no table instead of widening the WHERE
    // clause, and "X' --" does not comment out the rest of the SQL.
    for (auto& [Value, Expected] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"O'NEIL", {"ID"}},
             {"' OR '1'='1", {}},
             {"X' --", {}},
             {"X", {"SECRET"}},
         }) {
        // The same query is executed again with a new value; each pass gets different rows, so
        // SetVariable replaces the earlier binding.
        Q.SetVariable("T", Value);
        Q.Execute();
        EXPECT_EQ(Column(Q, "COLUMN_NAME"), Expected) << Value;
    }
    // With T removed, :T is an undeclared variable, and Execute raises an error instead of binding
    // NULL.
    Q.DeleteVariables();
    EXPECT_THROW(Q.Execute(), EOracleError);  // an undeclared variable is an error, not NULL
}

TEST(OraclePreferences, TrimAndLineEndsFollowTheColumnKind) {
    QTemporaryDir Dir;
    std::string Path = MakeFixture(Dir,
                                   "INSERT INTO DBA_SOURCE VALUES ('SCOTT', 'P', 'PROCEDURE', 1, 'begin  ' || char(10));"
                                   "INSERT INTO DBA_TRIGGERS VALUES ('SCOTT', 'T', 'X', 'INSERT', 'EMP', 'ENABLED ',"
                                   " 'a' || char(10) || 'b' || char(13) || char(10) || 'c  ' || char(10));");
    // Expected values per setting. TEXT is trimmed like a string, so 'begin  ' plus LF becomes
    // "begin". The LONG TRIGGER_BODY keeps "c  ". STATUS loses its trailing blank only when Trim
    // is set.
    struct Case {
        bool Trim, Crlf;
        const char* Source;
        const char* Body;
        const char* Status;
    } Cases[] = {
        {true, true, "begin", "a\r\nb\r\nc  \r\n", "ENABLED"},
        {true, false, "begin", "a\nb\r\nc  \n", "ENABLED"},
        {false, true, "begin  \r\n", "a\r\nb\r\nc  \r\n", "ENABLED "},
        {false, false, "begin  \n", "a\nb\r\nc  \n", "ENABLED "},
    };
    for (const Case& C : Cases) {
        TOracleSession S;
        // Preferences are set before LogOn, and each case uses its own session.
        S.TrimStringFields = C.Trim;
        S.ConvertCRLF = C.Crlf;
        LogOn(S, "SCOTT", "tiger", Path);
        TOracleQuery Q(&S);
        Q.SQL = "SELECT TEXT FROM USER_SOURCE";
        Q.Execute();
        EXPECT_EQ(Q.Field("TEXT"), C.Source);
        TOracleDataSet D(&S);
        D.SQL = "SELECT TRIGGER_BODY, STATUS FROM USER_TRIGGERS";
        D.Open();
        EXPECT_EQ(D.FieldByName("TRIGGER_BODY"), C.Body);
        EXPECT_EQ(D.FieldByName("STATUS"), C.Status);
    }
}

// A body stored with CR LF line ends must not gain a CR per line: CR CR LF
// reads as two line ends, a blank line after every line.
TEST(OraclePreferences, LineEndsThatAreAlreadyCrLfStayOneLineEnd) {
    // Only an LF without a CR before it gains a CR. For example, "a\r\r\nb" stays unchanged, and a
    // lone "\r" is left as it is.
    struct Case {
        const char* Value;
        const char* Converted;
    } Cases[] = {
        {"a\nb", "a\r\nb"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\r\n\nb", "a\r\n\r\nb"},
        {"\n\r\n\n", "\r\n\r\n\r\n"},
        {"a\r\r\nb", "a\r\r\nb"},
        {"a\rb\n\r", "a\rb\r\n\r"},
        {"\r", "\r"},
    };
    TOracleSession S;
    // Trimming is off so that a trailing line end of the String kind survives; this lets both
    // kinds be checked against one expected value.
    S.TrimStringFields = false;
    for (const Case& C : Cases)
        for (TFieldKind Kind : {TFieldKind::String, TFieldKind::Long})
            EXPECT_EQ(S.ApplyPreferences(C.Value, Kind), C.Converted) << C.Value;
    // Trimming goes back on for the fetch. TRIGGER_BODY is a LONG and is not trimmed, so its final
    // CR LF stays.
    S.TrimStringFields = true;

    // The same through a fetch of a trigger body written on a system whose
    // lines end in CR LF.
    QTemporaryDir Dir;
    std::string Path = MakeFixture(Dir,
                                   "INSERT INTO DBA_TRIGGERS VALUES ('SCOTT', 'T', 'X', 'INSERT', 'EMP', 'ENABLED',"
                                   " 'begin' || char(13) || char(10) || '  null;' || char(13) || char(10) ||"
                                   " 'end;' || char(13) || char(10));");
    LogOn(S, "SCOTT", "tiger", Path);
    TOracleDataSet D(&S);
    D.SQL = "SELECT TRIGGER_BODY FROM USER_TRIGGERS";
    D.Open();
    EXPECT_EQ(D.FieldByName("TRIGGER_BODY"), "begin\r\n  null;\r\nend;\r\n");
}

TEST(OracleDataSet, FilterIsExactAndQuotesAreDoubled) {
    QTemporaryDir Dir;
    // Four rows: 'PK' at positions 1 and 2 (A, D), lower-case 'pk' (B) and P'K (C). The letters in
    // COLUMN_NAME show which rows stay visible.
    std::string Path = MakeFixture(Dir,
                                   "INSERT INTO DBA_CONS_COLUMNS VALUES "
                                   "('SCOTT', 'PK', 'T', 'A', 1), ('SCOTT', 'pk', 'T', 'B', 1),"
                                   "('SCOTT', 'P''K', 'T', 'C', 1), ('SCOTT', 'PK', 'T', 'D', 2);");
    TOracleSession S;
    LogOn(S, "SCOTT", "tiger", Path);
    TOracleDataSet D(&S);
    D.SQL = "SELECT CONSTRAINT_NAME, COLUMN_NAME FROM SYS.USER_CONS_COLUMNS  ORDER BY POSITION";
    D.Open();
    EXPECT_EQ(D.RecordCount(), 4);
    // Starts again from First on every call, so each filter is applied to the whole result, in
    // ORDER BY POSITION order.
    auto Visible = [&] {
        std::string Out;
        for (D.First(); !D.Eof(); D.Next()) Out += D.FieldByName("COLUMN_NAME");
        return Out;
    };
    // Values compare case-sensitively ('PK' against 'pk'), the column name matches in any case,
    // and a doubled quote inside the literal stands for one quote.
    struct Case {
        const char* Filter;
        const char* Columns;
    } Cases[] = {
        {"CONSTRAINT_NAME = 'PK'", "AD"},
        {"CONSTRAINT_NAME = 'pk'", "B"},
        {"constraint_name='P''K'", "C"},
        {"CONSTRAINT_NAME = 'NONE'", ""},
        {"CONSTRAINT_NAME = 'PK' AND COLUMN_NAME = 'D'", "D"},
    };
    // Filtering is switched on before each SetFilter, and the new filter applies at once to the
    // next walk.
    D.SetFiltered(true);
    for (const Case& C : Cases) {
        D.SetFilter(C.Filter);
        EXPECT_EQ(Visible(), C.Columns) << C.Filter;
    }
    // With filtering off, all four rows show even though a filter text is still set.
    D.SetFiltered(false);
    EXPECT_EQ(Visible(), "ABCD");
    // These are rejected by SetFilter itself while filtering is off: an unquoted value, a missing
    // column, an unterminated quote, and OR.
    for (const char* Bad : {"CONSTRAINT_NAME = PK", "= 'x'", "CONSTRAINT_NAME = 'open", "A = 'x' OR B = 'y'"})
        EXPECT_THROW(D.SetFilter(Bad), EOracleError) << Bad;
    D.SetFiltered(true);
    // An unknown column name is rejected when the filter is set.
    EXPECT_THROW(D.SetFilter("NO_SUCH_COLUMN = 'x'"), EOracleError);
    D.Close();
    EXPECT_TRUE(D.Eof());
}

// Fields by index give what fields by name give, row for row, filtered or
// not; names match in any letter case; past the last row a field is empty.
TEST(OracleDataSet, FieldsByIndexAndByNameAgree) {
    QTemporaryDir Dir;
    std::string Path = MakeFixture(Dir,
                                   "INSERT INTO DBA_CONS_COLUMNS VALUES "
                                   "('SCOTT', 'PK', 'T', 'A', 1), ('SCOTT', 'FK', 'T', 'B', 2),"
                                   "('SCOTT', 'PK', 'T', 'C', 3);");
    TOracleSession S;
    LogOn(S, "SCOTT", "tiger", Path);
    TOracleDataSet D(&S);
    // Reading a field before Open raises an error instead of returning empty text.
    EXPECT_THROW(D.FieldValue(0), EOracleError);  // not open
    D.SQL = "SELECT CONSTRAINT_NAME, COLUMN_NAME FROM SYS.USER_CONS_COLUMNS  ORDER BY POSITION";
    D.Open();
    // FieldIndex matches names in any letter case, and the index follows the order of the SELECT
    // list.
    const int Name = D.FieldIndex("constraint_name"), Column = D.FieldIndex("Column_Name");
    ASSERT_EQ(Name, 0);
    ASSERT_EQ(Column, 1);
    // Only exact names match; a longer or shorter name gives -1.
    EXPECT_EQ(D.FieldIndex("COLUMN_NAMES"), -1);
    EXPECT_EQ(D.FieldIndex("COLUMN_NAM"), -1);
    for (const bool Filtered : {false, true}) {
        // The filter text is set on both passes, but it only hides FK/B on the pass where
        // filtering is on.
        D.SetFilter("CONSTRAINT_NAME = 'PK'");
        D.SetFiltered(Filtered);
        std::string ByName, ByIndex;
        for (D.First(); !D.Eof(); D.Next()) {
            ByName += D.FieldByName("CONSTRAINT_NAME") + D.FieldByName("COLUMN_NAME") + ";";
            ByIndex += D.FieldValue(Name) + D.FieldValue(Column) + ";";
        }
        EXPECT_EQ(ByIndex, ByName);
        EXPECT_EQ(ByIndex, Filtered ? "PKA;PKC;" : "PKA;FKB;PKC;");
        // After the loop the data set stands past its last row, where any field reads as empty.
        EXPECT_EQ(D.FieldValue(Column), "");
    }
    // With two columns, only 0 and 1 are valid; 2 and -1 both raise an error.
    EXPECT_THROW(D.FieldValue(2), EOracleError);
    EXPECT_THROW(D.FieldValue(-1), EOracleError);
}

TEST(OracleAliases, TnsNamesParsing) {
    // A name before '=' counts only if a parenthesised block follows. "BAD = value" is skipped,
    // stray ')' are ignored, and a comma lists two names for one block. An unclosed block swallows
    // NEXT, and a '(' inside a comment opens nothing.
    struct Case {
        const char* Text;
        std::vector<std::string> Names;
    } Cases[] = {
        {"ORCL = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = db1)(PORT = 1521))"
         "(CONNECT_DATA = (SERVICE_NAME = orcl)))\n"
         "# a comment = (x)\n"
         "TEST.WORLD, TEST2 =\n  (DESCRIPTION =\n    (ADDRESS_LIST = (ADDRESS = (HOST = h)))\n  )\n",
         {"ORCL", "TEST.WORLD", "TEST2"}},
        {"", {}},
        {"BROKEN = (DESCRIPTION = (ADDRESS = (HOST = h)\nNEXT = (DESCRIPTION = (x))", {"BROKEN"}},
        {")))) GOOD = (D = (x)) BAD = value OTHER = (y)", {"GOOD", "OTHER"}},
        {"NOEQUALS (DESCRIPTION = (x)) LAST = (z)", {"LAST"}},
        {"A = (x) # trailing comment (\nB = (y)", {"A", "B"}},
        {"\x01\xff\xfe = = = ((((", {}},
    };
    // ParseTnsNames returns the names in file order, which is why the expected lists are compared
    // as vectors.
    for (const Case& C : Cases) EXPECT_EQ(ParseTnsNames(C.Text), C.Names) << C.Text;
}

TEST(OracleAliases, TnsAliasesComeBeforeTheDemoDatabases) {
    QTemporaryDir Tns;
    QFile F(QDir(Tns.path()).filePath("tnsnames.ora"));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("PROD_DB = (DESCRIPTION = (ADDRESS = (HOST = h)))\n");
    F.close();
    // TNS_ADMIN names the folder that holds tnsnames.ora. It is unset right after DatabaseAliases
    // so later tests are not affected, though an assertion failure before that line would leave it
    // set.
    qputenv("TNS_ADMIN", Tns.path().toLocal8Bit());
    SetDemoDirectory(std::string(TAVREL_BINARY_DIR) + "/demo");
    auto Aliases = DatabaseAliases();
    qunsetenv("TNS_ADMIN");
    ASSERT_GE(Aliases.size(), 2u);
    // Aliases from tnsnames.ora come first; the demo database appears by its file name.
    EXPECT_EQ(Aliases[0], "PROD_DB");
    EXPECT_NE(std::find(Aliases.begin(), Aliases.end(), "tavrel_demo.db"), Aliases.end());
}

TEST(OracleAccess, ClientParametersFromTheCommandLine) {
    // The keys match in any letter case ("ocidll", "ORACLEHOME"), while "other" and "X=1" are
    // ignored. Argument 0 is the program name.
    const char* Argv[] = {"tavrel", "ocidll=/opt/oracle/libclntsh.so", "other", "ORACLEHOME=/opt/oracle", "X=1"};
    ParseClientParameters(5, const_cast<char**>(Argv));
    EXPECT_EQ(ClientParameters().OciDll, "/opt/oracle/libclntsh.so");
    EXPECT_EQ(ClientParameters().OracleHome, "/opt/oracle");
    // Resets the global parameters so later tests start from the defaults.
    ClientParameters() = {};
}
