// The Oracle client driver, run against the stand-in client library of
// tests/oci_standin (loaded through "OCIDLL=" as a real client would be):
// the dictionary as the embedded driver shows it, the session set-up, bind
// variables, array and LONG fetches, every failure path, and the release of
// every client handle.
#include "EmbeddedBuilder.h"
#include "OciStandinControls.h"
#include "OracleAccess.h"
#include "charset_scope.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace ora;

namespace {

const std::string kDemoDb = std::string(TAVREL_BINARY_DIR) + "/demo/tavrel_demo.db";

// The rows a query shows, after the session's preferences.
struct TResult {
    std::vector<std::vector<std::string>> Rows;
};

TResult RunQuery(TOracleSession& S, const std::string& Sql, const TBindList& Binds = {}) {
    TOracleQuery Q(&S);
    Q.SQL = Sql;
    for (auto& [Name, Value] : Binds) Q.SetVariable(Name, Value);
    Q.Execute();
    TResult R;
    for (; !Q.Eof(); Q.Next()) {
        R.Rows.emplace_back();
        for (int I = 0; I < Q.FieldCount(); ++I) R.Rows.back().push_back(Q.Field(I));
    }
    return R;
}

class OciDriver : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Standin.Lib) << dlerror();
        Saved = ClientParameters();
        ClientParameters().OciDll = TAVREL_OCI_STANDIN;
        ClientParameters().OracleHome.clear();
        Standin.Reset();
        Standin.Serve("DEMO", kDemoDb.c_str());
        Standin.AddLogin("DEVEL", "devel");
        Standin.AddLogin("PROD", "prod");
    }
    void TearDown() override {
        ClientParameters() = Saved;
        // Every test ends with its sessions and queries gone: so must be
        // every handle the driver took from the client, each given back in
        // an order the client survives.
        EXPECT_EQ(Standin.LiveHandles(), 0);
        EXPECT_STREQ(Standin.Misuse(), "");
    }

    // A dictionary of one account SCOTT/tiger made for one test, served as
    // the alias FIXTURE.
    void MakeFixture(const std::string& Rows, const std::string& LongText = {}) {
        std::string Path = QDir(Dir.path()).filePath("fixture.db").toStdString();
        TEmbeddedBuilder B(Path);
        B.ExecScript(ReadTextFile(std::string(TAVREL_SOURCE_DIR) + "/demo/dictionary.sql"), "dictionary");
        B.ExecScript(Rows, "rows");
        if (!LongText.empty()) {
            sqlite3_stmt* St = nullptr;
            ASSERT_EQ(
                sqlite3_prepare_v2(B.Handle(), "INSERT INTO DBA_VIEWS VALUES ('SCOTT', 'BIG_V', ?1)", -1, &St, nullptr),
                SQLITE_OK);
            sqlite3_bind_text(St, 1, LongText.data(), int(LongText.size()), SQLITE_STATIC);
            EXPECT_EQ(sqlite3_step(St), SQLITE_DONE);
            sqlite3_finalize(St);
        }
        B.Finish();
        Standin.Serve("FIXTURE", Path.c_str());
        Standin.AddLogin("SCOTT", "tiger");
    }

    TStandin Standin;
    TClientParameters Saved;
    QTemporaryDir Dir;
};

// A procedure of Lines source lines, more than one fetch array holds.
std::string ManyLines(int Lines) {
    return "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " + std::to_string(Lines) +
           ") INSERT INTO DBA_SOURCE SELECT 'SCOTT', 'BIG', 'PROCEDURE', I, 'line ' || I FROM N;";
}

}  // namespace

// The queries of the comparers give the same columns, kinds, values and NULLs
// through the client as through the embedded driver.
TEST_F(OciDriver, DictionaryMatchesTheEmbeddedDriver) {
    struct Case {
        std::string Sql;
        TBindList Binds;
    } Cases[] = {
        {"SELECT TABLE_NAME FROM USER_TABLES ORDER BY TABLE_NAME", {}},
        {"SELECT VIEW_NAME, TEXT FROM USER_VIEWS ORDER BY VIEW_NAME", {}},
        {"SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH FROM USER_TAB_COLUMNS WHERE TABLE_NAME = :TABNAME "
         "ORDER BY COLUMN_NAME",
         {{"TABNAME", "EMP"}}},
        {"SELECT DISTINCT NAME FROM USER_SOURCE WHERE TYPE = :PTYPE ORDER BY NAME", {{"PTYPE", "PACKAGE BODY"}}},
        {"SELECT NAME, TYPE, LINE, TEXT, 0 LINES FROM USER_SOURCE WHERE TYPE = :OBJTYPE AND NAME = :OBJNAME "
         "UNION SELECT :OBJNAME, 'LINE COUNT', 0, '', MAX(LINE) FROM USER_SOURCE "
         "WHERE TYPE = :OBJTYPE AND NAME = :OBJNAME ORDER BY LINE",
         {{"OBJTYPE", "PROCEDURE"}, {"OBJNAME", "RAISE_SALARY"}}},
        {"SELECT TRIGGER_NAME, TRIGGER_TYPE, TABLE_NAME, TRIGGER_BODY FROM USER_TRIGGERS ORDER BY TRIGGER_NAME", {}},
        {"SELECT CONSTRAINT_NAME, TABLE_NAME, R_CONSTRAINT_NAME, DELETE_RULE, STATUS FROM SYS.USER_CONSTRAINTS  "
         "WHERE CONSTRAINT_TYPE = :OBJTYPE ORDER BY CONSTRAINT_NAME",
         {{"OBJTYPE", "R"}}},
        {"SELECT CONSTRAINT_NAME, COLUMN_NAME FROM SYS.USER_CONS_COLUMNS  ORDER BY POSITION", {}},
        {"SELECT DISTINCT TABLE_NAME FROM SYS.USER_CONSTRAINTS  WHERE CONSTRAINT_TYPE = 'C'ORDER BY TABLE_NAME", {}},
        {"SELECT * FROM SYS.USER_CONSTRAINTS  WHERE CONSTRAINT_TYPE = 'C'", {}},
        {"SELECT INDEX_NAME, COLUMN_NAME, TABLE_NAME FROM USER_IND_COLUMNS ORDER BY "
         "TABLE_NAME,INDEX_NAME,COLUMN_POSITION ",
         {}},
        {"SELECT DISTINCT INDEX_NAME FROM SYS.USER_IND_COLUMNS WHERE TABLE_NAME = :TABLENM ORDER BY INDEX_NAME",
         {{"TABLENM", "EMP"}}},
    };
    size_t Rows = 0;
    for (auto [User, Password] : {std::pair{"DEVEL", "devel"}, std::pair{"PROD", "prod"}}) {
        TOracleSession Embedded, Client;
        LogOn(Embedded, User, Password, kDemoDb);
        LogOn(Client, User, Password, "DEMO");
        for (const Case& C : Cases) {
            TOracleQuery E(&Embedded), O(&Client);
            for (TOracleQuery* Q : {&E, &O}) {
                Q->SQL = C.Sql;
                for (auto& [Name, Value] : C.Binds) Q->SetVariable(Name, Value);
                ASSERT_NO_THROW(Q->Execute()) << C.Sql;
            }
            // Names and kinds as the drivers report them: the kinds decide
            // which values lose their trailing blanks.
            auto EC = Embedded.Connection().Execute(C.Sql, C.Binds);
            auto OC = Client.Connection().Execute(C.Sql, C.Binds);
            ASSERT_EQ(EC->Columns().size(), OC->Columns().size()) << C.Sql;
            for (size_t I = 0; I < EC->Columns().size(); ++I) {
                EXPECT_EQ(EC->Columns()[I].Name, OC->Columns()[I].Name) << C.Sql;
                EXPECT_EQ(EC->Columns()[I].Kind, OC->Columns()[I].Kind) << C.Sql << " " << EC->Columns()[I].Name;
            }
            for (; !E.Eof() && !O.Eof(); E.Next(), O.Next(), ++Rows)
                for (int I = 0; I < E.FieldCount(); ++I) {
                    EXPECT_EQ(E.Field(I), O.Field(I)) << User << ": " << C.Sql << " column " << I;
                    EXPECT_EQ(E.FieldIsNull(EC->Columns()[I].Name), O.FieldIsNull(EC->Columns()[I].Name)) << C.Sql;
                }
            EXPECT_TRUE(E.Eof() && O.Eof()) << User << ": " << C.Sql;
        }
    }
    EXPECT_GT(Rows, 50u);
}

TEST_F(OciDriver, SessionSpeaksWindows1252AndSortsBinary) {
    const TCharsetScope Cp1252("CP1252");  // the client speaks the locale's character set
    TOracleSession S;
    LogOn(S, "DEVEL", "devel", "  DEMO ");
    EXPECT_TRUE(S.Connected());
    EXPECT_EQ(Standin.LastCharset(), 178);  // WE8MSWIN1252
    EXPECT_STREQ(Standin.SessionSetting("NLS_SORT"), "BINARY");

    // The connected check asks the server, so a dropped connection shows.
    Standin.KillSessions();
    EXPECT_FALSE(S.Connected());
    S.LogOff();
    EXPECT_FALSE(S.Connected());
}

TEST_F(OciDriver, BindsAreByNameAndValuesStayData) {
    MakeFixture(
        "INSERT INTO DBA_TAB_COLUMNS VALUES "
        "('SCOTT', 'O''NEIL', 'ID', 'NUMBER', 22, 1, 'N'),"
        "('SCOTT', 'X', 'SECRET', 'NUMBER', 22, 2, NULL),"
        "('SCOTT', 'X', 'NAME', 'VARCHAR2', 30, 1, 'Y');");
    TOracleSession S;
    LogOn(S, "SCOTT", "tiger", "FIXTURE");
    const std::string Sql =
        "SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME = :T AND COLUMN_ID >= :FIRST ORDER BY COLUMN_NAME";
    struct Case {
        TBindList Binds;  // declared in this order
        std::vector<std::string> Names;
    } Cases[] = {
        {{{"FIRST", "1"}, {"T", "O'NEIL"}}, {"ID"}},
        {{{"T", "X"}, {"FIRST", "2"}}, {"SECRET"}},
        {{{"T", "X"}, {"FIRST", "1"}, {"UNUSED", "?"}}, {"NAME", "SECRET"}},  // a variable the SQL lacks is left out
        {{{"T", "' OR '1'='1"}, {"FIRST", "0"}}, {}},
        {{{"T", ""}, {"FIRST", "0"}}, {}},  // an empty string is NULL, which equals nothing
    };
    for (const Case& C : Cases) {
        TResult R = RunQuery(S, Sql, C.Binds);
        std::vector<std::string> Names;
        for (auto& Row : R.Rows) Names.push_back(Row[0]);
        EXPECT_EQ(Names, C.Names) << C.Binds[0].second;
    }
    EXPECT_THROW(RunQuery(S, Sql, {{"T", "X"}}), EOracleError);  // FIRST never declared

    // NULL values come back empty and are told apart from empty text.
    TOracleQuery Q(&S);
    Q.SQL = "SELECT NULLABLE, COLUMN_ID FROM USER_TAB_COLUMNS WHERE COLUMN_NAME = :C";
    Q.SetVariable("C", "SECRET");
    Q.Execute();
    EXPECT_TRUE(Q.FieldIsNull("NULLABLE"));
    EXPECT_EQ(Q.Field("NULLABLE"), "");
    EXPECT_FALSE(Q.FieldIsNull("COLUMN_ID"));
    EXPECT_EQ(Q.Field("COLUMN_ID"), "2");
}

// Rows come in arrays, and arrays end exactly where the result ends.
TEST_F(OciDriver, ArrayFetchDeliversEveryRowInOrder) {
    MakeFixture(ManyLines(1000));
    TOracleSession S;
    LogOn(S, "SCOTT", "tiger", "FIXTURE");
    int FetchesBefore = Standin.Calls("OCIStmtFetch2");
    TResult R = RunQuery(S, "SELECT LINE, TEXT FROM USER_SOURCE ORDER BY LINE");
    ASSERT_EQ(R.Rows.size(), 1000u);
    for (int I = 0; I < 1000; ++I) {
        ASSERT_EQ(R.Rows[I][0], std::to_string(I + 1));
        ASSERT_EQ(R.Rows[I][1], "line " + std::to_string(I + 1));
    }
    EXPECT_LE(Standin.Calls("OCIStmtFetch2") - FetchesBefore, 100);

    // Exact multiples and empty results end cleanly too.
    for (int N : {0, 1, 200})
        EXPECT_EQ(RunQuery(S, "SELECT LINE FROM USER_SOURCE WHERE LINE <= :N ORDER BY LINE", {{"N", std::to_string(N)}})
                      .Rows.size(),
                  size_t(N));
}

TEST_F(OciDriver, LongValuesComeWholeAndKeepTheirBytes) {
    // Several megabytes, every byte value but NUL, line feeds and trailing
    // blanks included: larger than any buffer the driver could fix.
    std::string Big;
    for (size_t I = 0; Big.size() < 3 * 1024 * 1024 + 17; ++I) Big.push_back(char(1 + I % 255));
    Big += "end  ";
    MakeFixture(
        "INSERT INTO DBA_VIEWS VALUES ('SCOTT', 'A_V', 'select 1 from dual  '),"
        "('SCOTT', 'C_V', NULL), ('SCOTT', 'D_V', 'x');"
        "INSERT INTO DBA_TRIGGERS VALUES ('SCOTT', 'T', 'X', 'INSERT', 'EMP', 'ENABLED ', 'b' || char(10));",
        Big);
    TOracleSession S;
    S.ConvertCRLF = false;
    LogOn(S, "SCOTT", "tiger", "FIXTURE");
    TResult R = RunQuery(S, "SELECT VIEW_NAME, TEXT FROM USER_VIEWS ORDER BY VIEW_NAME");
    ASSERT_EQ(R.Rows.size(), 4u);
    EXPECT_EQ(R.Rows[0][1], "select 1 from dual  ");  // LONG values keep their blanks
    EXPECT_EQ(R.Rows[1][0], "BIG_V");
    EXPECT_TRUE(R.Rows[1][1] == Big) << "got " << R.Rows[1][1].size() << " bytes of " << Big.size();
    EXPECT_EQ(R.Rows[2][1], "");
    EXPECT_EQ(R.Rows[3][1], "x");

    // VARCHAR2 values lose trailing blanks, LONG values do not; line ends
    // follow the session either way.
    S.ConvertCRLF = true;
    TResult T = RunQuery(S, "SELECT STATUS, TRIGGER_BODY FROM USER_TRIGGERS");
    ASSERT_EQ(T.Rows.size(), 1u);
    EXPECT_EQ(T.Rows[0][0], "ENABLED");
    EXPECT_EQ(T.Rows[0][1], "b\r\n");
}

TEST_F(OciDriver, FetchFailingMidResultReportsTheClientText) {
    MakeFixture(ManyLines(1000));
    TOracleSession S;
    LogOn(S, "SCOTT", "tiger", "FIXTURE");
    const std::string Sql = "SELECT LINE, TEXT FROM USER_SOURCE ORDER BY LINE";

    Standin.FailAt("OCIStmtFetch2", 2, 3113, "end-of-file on communication channel");
    TOracleQuery Q(&S);
    Q.SQL = Sql;
    Q.Execute();
    int Rows = 0;
    try {
        for (; !Q.Eof(); Q.Next()) {
            EXPECT_EQ(Q.Field("LINE"), std::to_string(++Rows));
        }
        ADD_FAILURE() << "the failing fetch went unnoticed";
    } catch (const EOracleError& E) {
        EXPECT_STREQ(E.what(), "ORA-03113: end-of-file on communication channel");
        EXPECT_EQ(E.ErrorCode, 3113);
    }
    EXPECT_GT(Rows, 0);
    EXPECT_LT(Rows, 1000);
    EXPECT_TRUE(Q.Eof());
    Q.Close();

    Standin.FailAt("OCIStmtFetch2", 3, 3113, "end-of-file on communication channel");
    TOracleDataSet D(&S);
    D.SQL = Sql;
    EXPECT_THROW(D.Open(), EOracleError);
    EXPECT_FALSE(D.Active());
}

TEST_F(OciDriver, LogOnFailuresCarryTheClientText) {
    struct Case {
        const char* User;
        const char* Password;
        const char* Database;
        const char* Text;
    } Cases[] = {
        {"DEVEL", "prod", "DEMO", "ORA-01017: invalid username/password; logon denied"},
        {"NOBODY", "devel", "DEMO", "ORA-01017: invalid username/password; logon denied"},
        {"DEVEL", "devel", "NOWHERE", "ORA-12154: TNS:could not resolve the connect identifier specified"},
    };
    for (const Case& C : Cases) {
        TOracleSession S;
        try {
            LogOn(S, C.User, C.Password, C.Database);
            ADD_FAILURE() << C.User << "@" << C.Database << " logged on";
        } catch (const EOracleError& E) {
            EXPECT_STREQ(E.what(), C.Text);
        }
        EXPECT_FALSE(S.Connected());
        EXPECT_EQ(Standin.LiveHandles(), 0) << C.Text;
    }
}

// The password is needed for the log-on alone: whatever its outcome, and
// whichever driver served it, the session keeps no copy afterwards.
TEST_F(OciDriver, LogOnForgetsThePasswordOnEveryPath) {
    QTemporaryDir Empty;
    const std::string MissingClient = QDir(Empty.path()).filePath("libclntsh.so").toStdString();
    struct Case {
        const char* Password;
        std::string Database;
        std::string OciDll;  // empty: the stand-in
        bool Ok;
    } Cases[] = {
        {"devel", kDemoDb, "", true},
        {"prod", kDemoDb, "", false},
        {"devel", Empty.path().toStdString() + "/missing.db", "", false},
        {"devel", "DEMO", "", true},
        {"prod", "DEMO", "", false},
        {"devel", "NOWHERE", "", false},
        {"devel", "DEMO", MissingClient, false},
    };
    for (const Case& C : Cases) {
        ClientParameters().OciDll = C.OciDll.empty() ? std::string(TAVREL_OCI_STANDIN) : C.OciDll;
        TOracleSession S;
        bool Ok = true;
        try {
            LogOn(S, "DEVEL", C.Password, C.Database);
        } catch (const EOracleError&) {
            Ok = false;
        }
        EXPECT_EQ(Ok, C.Ok) << C.Password << "@" << C.Database;
        EXPECT_EQ(S.LogonPassword, "") << C.Password << "@" << C.Database;
        EXPECT_EQ(S.LogonUsername, "DEVEL");
        EXPECT_EQ(S.LogonDatabase, C.Database);
        // The connection stands without it.
        if (Ok) {
            EXPECT_FALSE(RunQuery(S, "SELECT TABLE_NAME FROM USER_TABLES").Rows.empty());
        }
    }
}

// Whichever client call fails, the error reaches the caller with the
// client's text and nothing the driver took is kept. A failing ping only
// makes the session not connected; a failing log-off is not an error at all.
TEST_F(OciDriver, AnyFailingCallIsAnErrorAndLeavesNothingBehind) {
    const char* Entries[] = {"OCIEnvNlsCreate",      "OCIHandleAlloc", "OCINlsNumericInfoGet", "OCILogon",
                             "OCIStmtPrepare",       "OCIAttrGet",     "OCIAttrSet",           "OCIBindByName",
                             "OCIStmtExecute",       "OCIParamGet",    "OCIDefineByPos",       "OCIDefineDynamic",
                             "OCIStmtFetch2",        "OCIPing",        "OCILogoff"};
    for (const std::string Entry : Entries)
        for (int Occurrence = 1; Occurrence <= 3; ++Occurrence) {
            Standin.Reset();
            Standin.Serve("DEMO", kDemoDb.c_str());
            Standin.AddLogin("DEVEL", "devel");
            Standin.FailAt(Entry.c_str(), Occurrence, 600, "internal error code, arguments: [injected]");
            std::string Error;
            {
                TOracleSession S;
                try {
                    LogOn(S, "DEVEL", "devel", "DEMO");
                    EXPECT_EQ(S.Connected(), Entry != "OCIPing" || Occurrence != 1);
                    TOracleDataSet D(&S);
                    D.SQL = "SELECT VIEW_NAME, TEXT FROM USER_VIEWS WHERE VIEW_NAME <> :V ORDER BY VIEW_NAME";
                    D.SetVariable("V", "X");
                    D.Open();
                    EXPECT_GT(D.RecordCount(), 0);
                } catch (const EOracleError& E) {
                    Error = E.what();
                }
            }
            bool Failed = Standin.Calls(Entry.c_str()) >= Occurrence;
            if (Entry == "OCIPing" || Entry == "OCILogoff")
                EXPECT_EQ(Error, "") << Entry;
            else
                EXPECT_EQ(Error.find("ORA-00600: internal error code, arguments: [injected]") != std::string::npos,
                          Failed)
                    << Entry << " #" << Occurrence << ": " << Error;
            EXPECT_EQ(Standin.LiveHandles(), 0) << Entry << " #" << Occurrence;
        }
}

// A query may outlive its session: the session closes the query's statement
// before it ends, and the query then fails instead of touching a session
// that is gone.
TEST_F(OciDriver, QueryOutlivingItsSessionFails) {
    MakeFixture(ManyLines(1000));
    auto S = std::make_unique<TOracleSession>();
    LogOn(*S, "SCOTT", "tiger", "FIXTURE");
    TOracleQuery Q(S.get());
    Q.SQL = "SELECT LINE FROM USER_SOURCE ORDER BY LINE";
    Q.Execute();
    S->LogOff();
    EXPECT_EQ(Standin.LiveHandles(), 0);
    int Rows = 0;
    EXPECT_THROW(for (; !Q.Eof(); Q.Next())++ Rows, EOracleError);
    EXPECT_LT(Rows, 1000);
    Q.Close();
}

// ---- finding the client library ---------------------------------------------------

class OciClientLibrary : public ::testing::Test {
protected:
    void SetUp() override { Saved = ClientParameters(); }
    void TearDown() override { ClientParameters() = Saved; }
    TClientParameters Saved;
};

TEST_F(OciClientLibrary, UnusableLibrariesAreClearLogOnErrors) {
    QTemporaryDir Dir;
    std::string Missing = QDir(Dir.path()).filePath("libclntsh.so").toStdString();
    struct Case {
        std::string OciDll;
        std::string Expected;  // part of the message
    } Cases[] = {
        {Missing, Missing},
        {TAVREL_OCI_STANDIN_NOFETCH, "OCIStmtFetch2"},
    };
    for (const Case& C : Cases) {
        ClientParameters().OciDll = C.OciDll;
        TOracleSession S;
        try {
            LogOn(S, "DEVEL", "devel", "DEMO");
            ADD_FAILURE() << C.OciDll << " was used";
        } catch (const EOracleError& E) {
            EXPECT_NE(std::string(E.what()).find(C.Expected), std::string::npos) << E.what();
        }
        EXPECT_FALSE(S.Connected());
    }

    // The embedded databases need no client at all.
    TOracleSession S;
    LogOn(S, "DEVEL", "devel", kDemoDb);
    EXPECT_TRUE(S.Connected());
}

TEST_F(OciClientLibrary, OracleHomeParameterFindsTheClient) {
    TStandin Standin;
    ASSERT_TRUE(Standin.Lib);
    Standin.Reset();
    Standin.Serve("DEMO", kDemoDb.c_str());
    Standin.AddLogin("DEVEL", "devel");
    QTemporaryDir Home;
    ASSERT_TRUE(QDir(Home.path()).mkdir("lib"));
    ASSERT_TRUE(QFile::link(TAVREL_OCI_STANDIN, QDir(Home.path()).filePath("lib/libclntsh.so")));
    ClientParameters().OciDll.clear();
    ClientParameters().OracleHome = Home.path().toStdString();
    QByteArray OldHome = qgetenv("ORACLE_HOME");
    bool HadHome = qEnvironmentVariableIsSet("ORACLE_HOME");
    qputenv("ORACLE_HOME", "/nonexistent/oracle/home");
    {
        TOracleSession S;
        LogOn(S, "DEVEL", "devel", "DEMO");
        EXPECT_TRUE(S.Connected());
    }
    // The client learns its home from the environment.
    EXPECT_EQ(qgetenv("ORACLE_HOME").toStdString(), Home.path().toStdString());
    if (HadHome)
        qputenv("ORACLE_HOME", OldHome);
    else
        qunsetenv("ORACLE_HOME");
    EXPECT_EQ(Standin.LiveHandles(), 0);
}
