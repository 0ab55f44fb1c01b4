// The Oracle client driver against what a real client does and the stand-in
// of tests/oci_standin imitates: statements that belong to their session, a
// connection that is lost, pings answered with a warning or by an old server,
// LONG RAW and LONG values in pieces, a callback that runs out of memory,
// multi-byte client character sets, columns no text can be made of, and the
// client installed as Oracle's Instant Client is.
#include "FailingAllocations.h"
#include "OciStandinControls.h"
#include "OracleAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace ora;

namespace {

const std::string kDemoDb = std::string(TAVREL_BINARY_DIR) + "/demo/tavrel_demo.db";
const char* const kStatementFrees = "OCIHandleFree(OCI_HTYPE_STMT)";

using TValues = std::vector<std::optional<std::string>>;

// Every row of a query as the driver fetches it, NULL as nullopt.
std::vector<TValues> Fetch(TOracleSession& S, const std::string& Sql) {
    auto Cursor = S.Connection().Execute(Sql, {});
    std::vector<TValues> Rows;
    TRawRow Row;
    while (Cursor->Fetch(Row)) Rows.push_back(Row);
    return Rows;
}

std::string Hex(const std::string& Bytes) {
    std::string Text;
    for (unsigned char B : Bytes) {
        Text.push_back("0123456789ABCDEF"[B >> 4]);
        Text.push_back("0123456789ABCDEF"[B & 15]);
    }
    return Text;
}

class OciClient : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Standin.Lib) << dlerror();
        Saved = ClientParameters();
        ClientParameters().OciDll = TAVREL_OCI_STANDIN;
        ClientParameters().OracleHome.clear();
        Standin.Reset();
        Standin.AddLogin("SCOTT", "tiger");
    }
    void TearDown() override {
        ClientParameters() = Saved;
        EXPECT_EQ(Standin.LiveHandles(), 0);
        EXPECT_STREQ(Standin.Misuse(), "");
    }

    // Serves, as the alias FIXTURE, a database made by Script, then by
    // Insert run once for each of Values bound as ?1 (as a blob when Blob).
    void Serve(const std::string& Script, const std::string& Insert = {}, const TValues& Values = {},
               bool Blob = false) {
        std::string Path = QDir(Dir.path()).filePath("fixture.db").toStdString();
        QFile::remove(QString::fromStdString(Path));
        sqlite3* Db = nullptr;
        ASSERT_EQ(sqlite3_open(Path.c_str(), &Db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(Db, Script.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(Db);
        for (const auto& V : Values) {
            sqlite3_stmt* St = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(Db, Insert.c_str(), -1, &St, nullptr), SQLITE_OK) << sqlite3_errmsg(Db);
            if (!V)
                sqlite3_bind_null(St, 1);
            else if (Blob)
                sqlite3_bind_blob(St, 1, V->data(), int(V->size()), SQLITE_STATIC);
            else
                sqlite3_bind_text(St, 1, V->data(), int(V->size()), SQLITE_STATIC);
            EXPECT_EQ(sqlite3_step(St), SQLITE_DONE) << sqlite3_errmsg(Db);
            sqlite3_finalize(St);
        }
        sqlite3_close(Db);
        Standin.Serve("FIXTURE", Path.c_str());
    }

    // A table L of the numbers 1 to Count, more than one fetch array holds.
    void ServeNumbers(int Count) {
        Serve("CREATE TABLE L (N INTEGER); WITH RECURSIVE C(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM C WHERE I < " +
              std::to_string(Count) + ") INSERT INTO L SELECT I FROM C;");
    }

    TStandin Standin;
    TClientParameters Saved;
    QTemporaryDir Dir;
};

}  // namespace

// However a session ends while a query still has rows to fetch, the session
// frees the query's statement before it ends, and the query, failing from
// then on, frees nothing: the client has released it with the session.
TEST_F(OciClient, StatementsAreClosedBeforeTheSessionEnds) {
    ServeNumbers(1000);
    enum class TEnd { LogOff, LogOnAgain, SessionDestroyed };
    for (TEnd End : {TEnd::LogOff, TEnd::LogOnAgain, TEnd::SessionDestroyed}) {
        auto S = std::make_unique<TOracleSession>();
        LogOn(*S, "SCOTT", "tiger", "FIXTURE");
        TOracleQuery Q(S.get());
        Q.SQL = "SELECT N FROM L ORDER BY N";
        Q.Execute();
        const int Freed = Standin.Calls(kStatementFrees);
        switch (End) {
        case TEnd::LogOff:
            S->LogOff();
            break;
        case TEnd::LogOnAgain:
            LogOn(*S, "SCOTT", "tiger", "FIXTURE");
            break;
        case TEnd::SessionDestroyed:
            S.reset();
            break;
        }
        EXPECT_EQ(Standin.Calls(kStatementFrees) - Freed, End == TEnd::LogOnAgain ? 2 : 1) << int(End);
        // Nothing of the old session is left; a new one holds its
        // environment, error handle and service context.
        EXPECT_EQ(Standin.LiveHandles(), End == TEnd::LogOnAgain ? 3 : 0) << int(End);
        int Rows = 0;
        try {
            for (; !Q.Eof(); Q.Next()) ++Rows;
            ADD_FAILURE() << "the query went on without its session";
        } catch (const EOracleError& E) {
            EXPECT_STREQ(E.what(), "Not logged on");
        }
        EXPECT_LT(Rows, 1000);
        Q.Close();
        EXPECT_EQ(Standin.Calls(kStatementFrees) - Freed, End == TEnd::LogOnAgain ? 2 : 1) << int(End);
        EXPECT_STREQ(Standin.Misuse(), "") << int(End);
    }
}

// After ORA-03113, whether a fetch or the connected check meets it, the open
// statements are not freed one by one: they go with the environment.
TEST_F(OciClient, LostConnectionFreesNoStatementOneByOne) {
    ServeNumbers(1000);
    for (bool SeenByFetch : {true, false}) {
        TOracleSession S;
        LogOn(S, "SCOTT", "tiger", "FIXTURE");
        TOracleQuery Q(&S), Other(&S);
        Q.SQL = Other.SQL = "SELECT N FROM L ORDER BY N";
        Q.Execute();
        Other.Execute();
        Standin.KillSessions();
        const int Freed = Standin.Calls(kStatementFrees);
        if (SeenByFetch) {
            try {
                for (; !Q.Eof(); Q.Next()) {
                }
                ADD_FAILURE() << "the lost connection went unnoticed";
            } catch (const EOracleError& E) {
                EXPECT_EQ(E.ErrorCode, 3113) << E.what();
            }
            Q.Close();
        }
        EXPECT_FALSE(S.Connected());
        S.LogOff();
        EXPECT_EQ(Standin.Calls(kStatementFrees), Freed) << SeenByFetch;
        EXPECT_EQ(Standin.LiveHandles(), 0) << SeenByFetch;
        Q.Close();
        Other.Close();
        EXPECT_EQ(Standin.Calls(kStatementFrees), Freed) << SeenByFetch;
    }
}

// A ping answered with a warning, or refused by a server older than 10.2 that
// does not know it, still shows a live session.
TEST_F(OciClient, PingWarningsAndOldServersMeanConnected) {
    ServeNumbers(1);
    struct Case {
        const char* What;
        bool Warning;
        int Code;
        const char* Text;
        bool Connected;
    } Cases[] = {
        {"password about to expire", true, 28002, "the password will expire within 7 days", true},
        {"server older than 10.2", false, 1010, "invalid OCI operation", true},
        {"connection lost", false, 3113, "end-of-file on communication channel", false},
        {"server failure", false, 600, "internal error code, arguments: [ping]", false},
    };
    for (const Case& C : Cases) {
        TOracleSession S;
        LogOn(S, "SCOTT", "tiger", "FIXTURE");
        (C.Warning ? Standin.WarnAt : Standin.FailAt)("OCIPing", 1, C.Code, C.Text);
        EXPECT_EQ(S.Connected(), C.Connected) << C.What;
    }
}

// LONG RAW values have no size to fix a buffer by: they come in pieces as
// LONG values do, as text of two hex digits a byte.
TEST_F(OciClient, LongRawComesWholeAsHexText) {
    TValues Values;
    for (size_t Size : {1, 64, 65, 5000, 300000}) {
        std::string Bytes;
        for (size_t I = 0; I < Size; ++I) Bytes.push_back(char((I * 7 + 3) & 0xff));
        Values.push_back(Bytes);
    }
    Values.push_back(std::nullopt);
    Serve("CREATE TABLE R (ID INTEGER PRIMARY KEY, DATA LONG RAW);", "INSERT INTO R (DATA) VALUES (?1)", Values, true);
    TOracleSession S;
    LogOn(S, "SCOTT", "tiger", "FIXTURE");
    auto Rows = Fetch(S, "SELECT ID, DATA FROM R ORDER BY ID");
    ASSERT_EQ(Rows.size(), Values.size());
    for (size_t I = 0; I < Rows.size(); ++I) {
        ASSERT_EQ(Rows[I][1].has_value(), Values[I].has_value()) << I;
        if (Values[I]) {
            EXPECT_TRUE(*Rows[I][1] == Hex(*Values[I])) << "value of " << Values[I]->size() << " bytes";
        }
    }
    EXPECT_EQ(S.Connection().Execute("SELECT DATA FROM R", {})->Columns()[0].Kind, TFieldKind::Other);
}

// Clients report a value sent in pieces differently: its indicator and
// return code with the last piece, with the first only, or with each piece.
// Only the NULL indicator means anything for such a value.
TEST_F(OciClient, LongValuesCountOnlyTheirNullIndicator) {
    std::string Big;
    for (size_t I = 0; Big.size() < 100000; ++I) Big.push_back(char('a' + I % 26));
    const TValues Values = {Big, std::nullopt, std::string("x"), Big + "!"};
    Serve("CREATE TABLE V (ID INTEGER PRIMARY KEY, TEXT LONG);", "INSERT INTO V (TEXT) VALUES (?1)", Values);
    for (int Reports : {0, 1, 2}) {
        Standin.PieceReports(Reports);
        TOracleSession S;
        LogOn(S, "SCOTT", "tiger", "FIXTURE");
        std::vector<TValues> Rows;
        ASSERT_NO_THROW(Rows = Fetch(S, "SELECT TEXT FROM V ORDER BY ID")) << "reports " << Reports;
        ASSERT_EQ(Rows.size(), Values.size());
        for (size_t I = 0; I < Rows.size(); ++I)
            EXPECT_TRUE(Rows[I][0] == Values[I]) << "reports " << Reports << ", row " << I;
    }
}

// No memory for a larger LONG buffer: the callback that hands buffers to the
// client lets no exception through the client's C code. The fetch fails
// with a message naming the column, and the session goes on.
TEST_F(OciClient, LongBufferFailureIsAnErrorNotAnExceptionThroughTheClient) {
    const TValues Values = {std::string("small"), std::string(16 * 1024 * 1024, 'L')};
    Serve("CREATE TABLE V (ID INTEGER PRIMARY KEY, TEXT LONG);", "INSERT INTO V (TEXT) VALUES (?1)", Values);
    TOracleSession S;
    LogOn(S, "SCOTT", "tiger", "FIXTURE");
    TOracleDataSet D(&S);
    D.SQL = "SELECT ID, TEXT FROM V ORDER BY ID";
    std::string Error;
    {
        TFailLargeAllocations NoLargeBlocks(4 * 1024 * 1024);
        if (!NoLargeBlocks.Effective()) GTEST_SKIP() << "a leak checker's allocator cannot be made to fail";
        try {
            D.Open();
        } catch (const EOracleError& E) {
            Error = E.what();
        } catch (const std::exception& E) {
            Error = std::string("not a driver error: ") + E.what();
        }
    }
    EXPECT_EQ(Error, "The value of column TEXT could not be fetched: std::bad_alloc");
    EXPECT_FALSE(D.Active());
    EXPECT_STREQ(Standin.Misuse(), "");
    auto Rows = Fetch(S, "SELECT ID FROM V ORDER BY ID");
    EXPECT_EQ(Rows.size(), 2u);
}

// Text buffers hold a column's characters in the longest form the client's
// character set has: the environment is asked which set it uses.
TEST_F(OciClient, TextBuffersFollowTheClientCharacterSet) {
    std::string Euros;
    for (int I = 0; I < 10; ++I) Euros += "\xE2\x82\xAC";  // ten characters of three bytes in UTF-8
    Serve("CREATE TABLE C (NAME VARCHAR2(10));", "INSERT INTO C VALUES (?1)", {Euros});
    struct Case {
        int Charset;
        int BytesPerChar;
    } Cases[] = {{178, 1}, {871, 3}, {873, 4}};  // WE8MSWIN1252, UTF8, AL32UTF8
    for (const Case& C : Cases) {
        Standin.ForceCharset(C.Charset);
        TOracleSession S;
        LogOn(S, "SCOTT", "tiger", "FIXTURE");
        auto Cursor = S.Connection().Execute("SELECT NAME FROM C", {});
        EXPECT_EQ(Standin.DefineSize(1), 10 * C.BytesPerChar) << C.Charset;
        if (C.BytesPerChar == 1) continue;  // a single-byte client never gets these bytes
        TRawRow Row;
        bool Fetched = false;
        ASSERT_NO_THROW(Fetched = Cursor->Fetch(Row)) << C.Charset;
        ASSERT_TRUE(Fetched);
        EXPECT_EQ(Row[0], Euros) << C.Charset;
    }
}

// A column no text can be made of fails the query with its name and type.
TEST_F(OciClient, UntextualColumnsAreNamedWithTheirType) {
    struct Case {
        const char* Declared;
        const char* Message;
    } Cases[] = {
        {"BLOB", "Column DOC is of type BLOB, which cannot be fetched as text"},
        {"BFILE", "Column DOC is of type BFILE, which cannot be fetched as text"},
        {"CURSOR", "Column DOC is of type CURSOR, which cannot be fetched as text"},
        {"XMLTYPE", "Column DOC is of type XMLTYPE, which cannot be fetched as text"},
        {"SDO_GEOMETRY", "Column DOC is of type SDO_GEOMETRY, which cannot be fetched as text"},
    };
    std::string Script;
    for (const Case& C : Cases)
        Script += std::string("CREATE TABLE T_") + C.Declared + " (ID INTEGER, DOC " + C.Declared +
                  "); INSERT INTO T_" + C.Declared + " VALUES (1, 'x');";
    Serve(Script);
    TOracleSession S;
    LogOn(S, "SCOTT", "tiger", "FIXTURE");
    for (const Case& C : Cases) {
        TOracleQuery Q(&S);
        Q.SQL = std::string("SELECT ID, DOC FROM T_") + C.Declared;
        try {
            Q.Execute();
            ADD_FAILURE() << C.Declared << " was fetched";
        } catch (const EOracleError& E) {
            EXPECT_STREQ(E.what(), C.Message);
        }
        EXPECT_EQ(Fetch(S, std::string("SELECT ID FROM T_") + C.Declared).size(), 1u) << C.Declared;
    }
}

// ---- the client as Oracle installs it --------------------------------------------

namespace {

class OciInstantClient : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Standin.Lib) << dlerror();
        Saved = ClientParameters();
        ClientParameters() = TClientParameters();
        HadHome = qEnvironmentVariableIsSet("ORACLE_HOME");
        OldHome = qgetenv("ORACLE_HOME");
        qputenv("ORACLE_HOME", "/nonexistent/oracle/home");
    }
    void TearDown() override {
        ClientParameters() = Saved;
        if (HadHome)
            qputenv("ORACLE_HOME", OldHome);
        else
            qunsetenv("ORACLE_HOME");
    }

    // An Instant Client folder as Oracle ships it: the client under its
    // versioned name, the plain name a link to it, and beside them the
    // library the client needs.
    std::string LayOutInstantClient(const std::string& Folder, const char* Client, const char* Version,
                                    const char* Sibling) {
        QDir D(Dir.path());
        EXPECT_TRUE(D.mkpath(QString::fromStdString(Folder)));
        std::string Path = D.filePath(QString::fromStdString(Folder)).toStdString();
        std::string SiblingName = QFileInfo(Sibling).fileName().toStdString();
        EXPECT_TRUE(QFile::copy(Client, QString::fromStdString(Path + "/libclntsh.so." + Version)));
        EXPECT_TRUE(QFile::copy(Sibling, QString::fromStdString(Path + "/" + SiblingName)));
        EXPECT_EQ(symlink((std::string("libclntsh.so.") + Version).c_str(), (Path + "/libclntsh.so").c_str()), 0);
        // Nothing else may have met the client's need already.
        EXPECT_EQ(dlopen(SiblingName.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << SiblingName;
        return Path;
    }

    // Logs on through the client the parameters name: first to an alias
    // its copy does not know, which shows it loaded, then, once its copy has
    // learnt the alias, for real.
    void LogOnThrough(const std::string& ClientPath) {
        TOracleSession S;
        try {
            LogOn(S, "DEVEL", "devel", "DEMO");
            ADD_FAILURE() << "logged on to an unknown alias";
        } catch (const EOracleError& E) {
            ASSERT_EQ(E.ErrorCode, 12154) << E.what();
        }
        TStandin Copy(ClientPath);
        ASSERT_TRUE(Copy.Lib) << dlerror();
        Copy.Reset();
        Copy.Serve("DEMO", kDemoDb.c_str());
        Copy.AddLogin("DEVEL", "devel");
        LogOn(S, "DEVEL", "devel", "DEMO");
        EXPECT_TRUE(S.Connected());
        EXPECT_FALSE(Fetch(S, "SELECT TABLE_NAME FROM USER_TABLES").empty());
        S.LogOff();
        EXPECT_EQ(Copy.LiveHandles(), 0);
        EXPECT_STREQ(Copy.Misuse(), "");
    }

    TStandin Standin;
    TClientParameters Saved;
    QByteArray OldHome;
    bool HadHome = false;
    QTemporaryDir Dir;
};

}  // namespace

// The README's example: OCIDLL= naming the client in an Instant Client folder
// that is not on the loader's search path.
TEST_F(OciInstantClient, OciDllInItsOwnFolderFindsTheLibrariesBesideIt) {
    std::string Folder =
        LayOutInstantClient("instantclient_21_12", TAVREL_OCI_NEEDS_SIBLING_A, "21.1", TAVREL_OCI_SIBLING_A);
    ClientParameters().OciDll = Folder + "/libclntsh.so";
    LogOnThrough(Folder + "/libclntsh.so");
}

// ORACLEHOME= may name an Instant Client folder, which has no lib folder and
// is no Oracle home: ORACLE_HOME stays as it was.
TEST_F(OciInstantClient, OracleHomeMayBeAnInstantClientFolder) {
    std::string Folder =
        LayOutInstantClient("instantclient_19_23", TAVREL_OCI_NEEDS_SIBLING_B, "19.1", TAVREL_OCI_SIBLING_B);
    ClientParameters().OracleHome = Folder;
    LogOnThrough(Folder + "/libclntsh.so");
    EXPECT_EQ(qgetenv("ORACLE_HOME"), "/nonexistent/oracle/home");
}

// A client installed under its release's versioned name only is found, in an
// Oracle home's lib folder or in an Instant Client folder.
TEST_F(OciInstantClient, VersionedNamesAloneAreFound) {
    struct Case {
        const char* Folder;
        const char* Name;
    } Cases[] = {
        {"lib", "libclntsh.so.23.1"},
        {"lib", "libclntsh.so.12.1"},
        {"", "libclntsh.so.19.1"},
        {"", "libclntsh.so.11.1"},
    };
    Standin.Reset();
    Standin.Serve("DEMO", kDemoDb.c_str());
    Standin.AddLogin("DEVEL", "devel");
    for (const Case& C : Cases) {
        QTemporaryDir Home;
        ASSERT_TRUE(QDir(Home.path()).mkpath(C.Folder[0] ? C.Folder : "."));
        QString Link = QDir(QDir(Home.path()).filePath(C.Folder)).filePath(C.Name);
        ASSERT_TRUE(QFile::link(TAVREL_OCI_STANDIN, Link));
        ClientParameters().OracleHome = Home.path().toStdString();
        TOracleSession S;
        ASSERT_NO_THROW(LogOn(S, "DEVEL", "devel", "DEMO")) << Link.toStdString();
        EXPECT_TRUE(S.Connected());
    }
    EXPECT_EQ(Standin.LiveHandles(), 0);
}
