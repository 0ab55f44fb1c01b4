// The embedded database file at log-on: whatever its journal mode and the
// folder it lies in, nothing is written beside it and the file stays as it
// was. (Tests run as root, where permission bits stop no write: what counts
// is that no file appears.)
#include "ImmutableOpen.h"
#include "OracleAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace ora;

namespace {

const QString kDemoDb = QStringLiteral(TAVREL_BINARY_DIR "/demo/tavrel_demo.db");

// Runs SQL on a file opened for writing, as another program would.
void Exec(sqlite3* Db, const char* Sql) {
    char* Err = nullptr;
    const int Rc = sqlite3_exec(Db, Sql, nullptr, nullptr, &Err);
    const std::string Msg = Err ? Err : "";
    sqlite3_free(Err);
    ASSERT_EQ(Rc, SQLITE_OK) << Sql << ": " << Msg;
}

QByteArray Bytes(const QString& Path) {
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

QStringList Entries(const QString& Folder) {
    return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Logs on to Path, reads dictionary rows through both names of the file and
// logs off; the number of tables seen.
int ReadDictionary(const std::string& Path) {
    TOracleSession S;
    S.LogonUsername = "DEVEL";
    S.LogonPassword = "devel";
    S.LogonDatabase = Path;
    S.LogOn();
    int Tables = 0;
    TOracleQuery Q(&S);
    Q.SQL = "SELECT TABLE_NAME FROM USER_TABLES";
    for (Q.Execute(); !Q.Eof(); Q.Next()) ++Tables;
    Q.SQL = "SELECT COUNT(*) AS N FROM SYS.USER_CONSTRAINTS";
    Q.Execute();
    EXPECT_FALSE(Q.Eof());
    S.LogOff();
    return Tables;
}

struct TJournalCase {
    const char* Name;
    const char* JournalMode;
    bool ReadOnlyFolder;
    const char* FileName;
};
// CTest lists each case by its name rather than by its bytes.
void PrintTo(const TJournalCase& C, std::ostream* Os) { *Os << C.Name; }

class EmbeddedReadOnly : public ::testing::TestWithParam<TJournalCase> {};

TEST_P(EmbeddedReadOnly, LogOnWritesNothingBesideTheFile) {
    const TJournalCase& C = GetParam();
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Path = QDir(Dir.path()).filePath(QString::fromUtf8(C.FileName));
    ASSERT_TRUE(QFile::copy(kDemoDb, Path));
    QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner);
    {
        sqlite3* Db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(Path).constData(), &Db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        Exec(Db, (std::string("PRAGMA journal_mode=") + C.JournalMode).c_str());
        sqlite3_close(Db);
    }
    const QStringList Before = Entries(Dir.path());
    ASSERT_EQ(Before, QStringList{QString::fromUtf8(C.FileName)});
    const QByteArray Content = Bytes(Path);
    const std::string Local = QFile::encodeName(Path).toStdString();
    if (C.ReadOnlyFolder) {
        ASSERT_EQ(chmod(QFile::encodeName(Dir.path()).constData(), 0555), 0);
    }

    int Tables = 0;
    EXPECT_NO_THROW(Tables = ReadDictionary(Local));
    EXPECT_GT(Tables, 0);
    // Twice at once, as the two schemas of a comparison do.
    {
        TOracleSession A, B;
        for (TOracleSession* S : {&A, &B}) {
            S->LogonUsername = "PROD";
            S->LogonPassword = "prod";
            S->LogonDatabase = Local;
            EXPECT_NO_THROW(S->LogOn());
        }
        EXPECT_EQ(Entries(Dir.path()), Before);
    }

    chmod(QFile::encodeName(Dir.path()).constData(), 0755);
    EXPECT_EQ(Entries(Dir.path()), Before);
    EXPECT_EQ(Bytes(Path), Content);
}

INSTANTIATE_TEST_SUITE_P(
    Files, EmbeddedReadOnly,
    ::testing::Values(TJournalCase{"WalMode", "WAL", false, "wal.db"},
                      TJournalCase{"WalModeInReadOnlyFolder", "WAL", true, "wal.db"},
                      TJournalCase{"RollbackModeInReadOnlyFolder", "DELETE", true, "plain.db"},
                      TJournalCase{"NameWithUriCharacters", "WAL", false, "a?b#c%41 d.db"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A file whose last changes still wait in its write-ahead log or rollback
// journal is not whole on its own: log-on refuses it and adds nothing, also
// when a symbolic link leads to it (SQLite keeps the journals beside the
// file, not beside the link).
TEST(EmbeddedReadOnlyJournal, PendingChangesRefuseTheLogOn) {
    for (const char* Mode : {"WAL", "DELETE"}) {
        for (const bool ThroughLink : {false, true}) {
            SCOPED_TRACE(std::string(Mode) + (ThroughLink ? " through a link" : ""));
            QTemporaryDir Source, Dir, LinkDir;
            const QString Original = QDir(Source.path()).filePath("x.db");
            ASSERT_TRUE(QFile::copy(kDemoDb, Original));
            QFile::setPermissions(Original, QFile::ReadOwner | QFile::WriteOwner);
            sqlite3* Db = nullptr;
            ASSERT_EQ(
                sqlite3_open_v2(QFile::encodeName(Original).constData(), &Db, SQLITE_OPEN_READWRITE, nullptr),
                SQLITE_OK);
            Exec(Db, (std::string("PRAGMA journal_mode=") + Mode).c_str());
            Exec(Db, "PRAGMA wal_autocheckpoint=0");
            // A cache too small for the change: pages reach the file in
            // mid-transaction, after the journal's header is written.
            Exec(Db, "PRAGMA cache_size=1");
            Exec(Db, "BEGIN");
            Exec(Db, "DELETE FROM DBA_TABLES");
            Exec(Db, "DELETE FROM DBA_TAB_COLUMNS");
            if (std::string(Mode) == "WAL") Exec(Db, "COMMIT");
            // The files as a crash or a copy in mid-write leaves them.
            const QString Journal = std::string(Mode) == "WAL" ? "x.db-wal" : "x.db-journal";
            const QString File = QDir(Dir.path()).filePath("x.db");
            ASSERT_TRUE(QFile::copy(Original, File));
            ASSERT_TRUE(QFile::copy(QDir(Source.path()).filePath(Journal), QDir(Dir.path()).filePath(Journal)));
            if (std::string(Mode) != "WAL") Exec(Db, "ROLLBACK");
            sqlite3_close(Db);
            const QString Link = QDir(LinkDir.path()).filePath("link.db");
            ASSERT_TRUE(QFile::link(File, Link));
            const QStringList Before = Entries(Dir.path());

            TOracleSession S;
            S.LogonUsername = "DEVEL";
            S.LogonPassword = "devel";
            S.LogonDatabase = QFile::encodeName(ThroughLink ? Link : File).toStdString();
            try {
                S.LogOn();
                ADD_FAILURE() << "log-on succeeded";
            } catch (const EOracleError& E) {
                EXPECT_EQ(std::string(E.what()).rfind("Cannot open database ", 0), 0u) << E.what();
                EXPECT_NE(std::string(E.what()).find("changes wait in"), std::string::npos) << E.what();
            }
            EXPECT_FALSE(S.Connected());
            EXPECT_EQ(Entries(Dir.path()), Before);
            EXPECT_EQ(Entries(LinkDir.path()), QStringList{"link.db"});
        }
    }
}

// A rollback journal that SQLite would not roll back is no pending change:
// PERSIST mode keeps the journal after each commit with its header zeroed,
// TRUNCATE mode keeps it empty. The file logs on and reads whole.
TEST(EmbeddedReadOnlyJournal, AJournalThatIsNotHotIsNoPendingChange) {
    for (const char* Mode : {"PERSIST", "TRUNCATE"}) {
        SCOPED_TRACE(Mode);
        QTemporaryDir Dir;
        const QString Path = QDir(Dir.path()).filePath("x.db");
        ASSERT_TRUE(QFile::copy(kDemoDb, Path));
        QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner);
        const int Tables = ReadDictionary(QFile::encodeName(Path).toStdString());
        sqlite3* Db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(Path).constData(), &Db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        Exec(Db, (std::string("PRAGMA journal_mode=") + Mode).c_str());
        Exec(Db, "DELETE FROM DBA_TABLES WHERE rowid = (SELECT MIN(rowid) FROM DBA_TABLES WHERE OWNER = 'DEVEL')");
        sqlite3_close(Db);
        const QFileInfo Journal(Path + "-journal");
        ASSERT_TRUE(Journal.exists());
        if (std::string(Mode) == "PERSIST") {
            ASSERT_GT(Journal.size(), 0);
        }
        const QStringList Before = Entries(Dir.path());
        const QByteArray JournalBytes = Bytes(Journal.filePath());

        int After = 0;
        EXPECT_NO_THROW(After = ReadDictionary(QFile::encodeName(Path).toStdString()));
        EXPECT_EQ(After, Tables - 1);
        EXPECT_EQ(Entries(Dir.path()), Before);
        EXPECT_EQ(Bytes(Journal.filePath()), JournalBytes);
    }
}

TEST(EmbeddedReadOnlyJournal, UriKeepsEveryByteOfThePath) {
    EXPECT_EQ(ImmutableFileUri("/a b/x%?#.db"), "file:///a%20b/x%25%3F%23.db?immutable=1");
    EXPECT_EQ(ImmutableFileUri("//srv/x.db"), "file:////srv/x.db?immutable=1");
    EXPECT_EQ(ImmutableFileUri("/\xC3\xA9.db"), "file:///%C3%A9.db?immutable=1");
}

}  // namespace
