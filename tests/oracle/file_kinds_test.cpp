// Files that users and the environment name to the Oracle access layer
// (tnsnames.ora, an embedded database, the client library) that lead to no
// regular file: a pipe, a device, a folder, a link loop. Nothing waits for
// a pipe's writer, and a log-on that cannot go on says why.
#include "OracleAccess.h"
#include "files/RegularFile.h"
#include "pipe_watchdog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

using namespace ora;

namespace {

// Names in a folder of their own, each leading to something that is not a
// regular file, with the reason the system gives for it.
struct TOddFile {
    std::string Path;
    std::string Reason;
};

class OddFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    // Makes Name lead to each kind of thing in turn: a pipe, a link to a
    // device, a folder, a link loop.
    std::vector<TOddFile> Make(const QString& Folder, const QString& Name) {
        std::vector<TOddFile> Files;
        const QString Base = FDir.filePath(Folder);
        auto In = [&](const char* Kind) {
            const QString D = Base + QStringLiteral("/") + QLatin1String(Kind);
            EXPECT_TRUE(QDir().mkpath(D));
            return QDir(D).filePath(Name);
        };
        const QString Pipe = In("pipe");
        EXPECT_EQ(mkfifo(QFile::encodeName(Pipe).constData(), 0600), 0);
        Files.push_back({Pipe.toStdString(), "Not a regular file (named pipe)"});
        FPipes.push_back(Pipe);
        const QString Device = In("device");
        EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), Device));
        Files.push_back({Device.toStdString(), "Not a regular file (character device)"});
        const QString Folder2 = In("folder");
        EXPECT_TRUE(QDir().mkdir(Folder2));
        Files.push_back({Folder2.toStdString(), files::SystemReason(EISDIR)});
        const QString Loop = In("loop");
        EXPECT_TRUE(QFile::link(Loop + QStringLiteral(".2"), Loop));
        EXPECT_TRUE(QFile::link(Loop, Loop + QStringLiteral(".2")));
        Files.push_back({Loop.toStdString(), files::SystemReason(ELOOP)});
        return Files;
    }
    QTemporaryDir FDir;
    std::vector<QString> FPipes;
};

std::string LogOnError(const std::string& User, const std::string& Database, bool& Waited, const QString& Pipe,
                       int* Code = nullptr) {
    TOracleSession S;
    S.LogonUsername = User;
    S.LogonPassword = "pw";
    S.LogonDatabase = Database;
    const TPipeWatchdog Watchdog(Pipe);
    std::string Error;
    try {
        S.LogOn();
        Error = "(logged on)";
    } catch (const EOracleError& E) {
        Error = E.what();
        if (Code) *Code = E.ErrorCode;
    }
    Waited = Watchdog.Fired();
    return Error;
}

}  // namespace

// A tnsnames.ora that is no regular file gives no aliases, at once, as if
// it were not there; the demo databases are still offered.
TEST_F(OddFiles, TnsNamesThatIsNoRegularFileGivesNoAliases) {
    SetDemoDirectory(std::string(TAVREL_BINARY_DIR) + "/demo");
    const QByteArray Home = qgetenv("ORACLE_HOME");
    qunsetenv("ORACLE_HOME");
    for (const TOddFile& F : Make(QStringLiteral("tns"), QStringLiteral("tnsnames.ora"))) {
        SCOPED_TRACE(F.Path);
        qputenv("TNS_ADMIN", QFileInfo(QString::fromStdString(F.Path)).path().toLocal8Bit());
        std::vector<std::string> Aliases;
        {
            const TPipeWatchdog Watchdog(FPipes.front());
            Aliases = DatabaseAliases();
            EXPECT_FALSE(Watchdog.Fired()) << "the alias list waited for the pipe";
        }
        ASSERT_FALSE(Aliases.empty());
        EXPECT_EQ(Aliases.front(), "tavrel_demo.db");
    }
    qunsetenv("TNS_ADMIN");
    if (!Home.isNull()) qputenv("ORACLE_HOME", Home);
}

// An embedded database that is no regular file fails the log-on at once,
// as a file the log-on tells about with the driver's text, which says why;
// one that is not there is a failed log-on like any other.
TEST_F(OddFiles, EmbeddedDatabaseThatIsNoRegularFileSaysWhy) {
    std::vector<TOddFile> Cases = Make(QStringLiteral("db"), QStringLiteral("schemas.db"));
    const std::string None = FDir.filePath(QStringLiteral("none.db")).toStdString();
    Cases.push_back({None, files::SystemReason(ENOENT)});
    for (const TOddFile& F : Cases) {
        SCOPED_TRACE(F.Path);
        bool Waited = false;
        int Code = 0;
        EXPECT_EQ(LogOnError("DEVEL", F.Path, Waited, FPipes.front(), &Code),
                  "Cannot open database " + F.Path + ": " + F.Reason);
        EXPECT_FALSE(Waited) << "the log-on waited for the pipe";
        EXPECT_EQ(Code == DatabaseFileError, F.Path != None);
    }
}

// A client library named on the command line that is no regular file fails
// the Oracle log-on at once, naming the file and why.
TEST_F(OddFiles, ClientLibraryThatIsNoRegularFileSaysWhy) {
    for (const TOddFile& F : Make(QStringLiteral("client"), QStringLiteral("libclntsh.so"))) {
        SCOPED_TRACE(F.Path);
        ClientParameters().OciDll = F.Path;
        bool Waited = false;
        const std::string Error = LogOnError("SCOTT", "ORCL", Waited, FPipes.front());
        ClientParameters() = {};
        EXPECT_NE(Error.find("\n" + F.Path + ": " + F.Reason + "\n"), std::string::npos) << Error;
        EXPECT_FALSE(Waited) << "the log-on waited for the pipe";
    }
}
