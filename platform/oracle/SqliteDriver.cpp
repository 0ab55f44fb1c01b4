#include "SqliteDriver.h"

#include "ImmutableOpen.h"
#include "Secrets.h"
#include "files/RegularFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

namespace ora {

namespace {

constexpr int kHashRounds = 20000;

struct UserContext {
    std::string Username;
};

void UserFunction(sqlite3_context* Ctx, int, sqlite3_value**) {
    auto* U = static_cast<UserContext*>(sqlite3_user_data(Ctx));
    sqlite3_result_text(Ctx, U->Username.data(), int(U->Username.size()), SQLITE_TRANSIENT);
}

void HashFunction(sqlite3_context* Ctx, int Argc, sqlite3_value** Argv) {
    auto Text = [&](int I) {
        const unsigned char* P = sqlite3_value_text(Argv[I]);
        return P ? std::string(reinterpret_cast<const char*>(P), size_t(sqlite3_value_bytes(Argv[I])))
                 : std::string();
    };
    std::string H = EmbeddedPasswordHash(Text(0), Text(1));
    sqlite3_result_text(Ctx, H.data(), int(H.size()), SQLITE_TRANSIENT);
}

void DeleteUser(void* P) { delete static_cast<UserContext*>(P); }

TFieldKind KindOfDeclType(const char* Decl, int ValueType) {
    if (Decl) {
        std::string D = Decl;
        for (char& C : D) C = char(std::toupper(static_cast<unsigned char>(C)));
        if (D.find("LONG") != std::string::npos || D.find("CLOB") != std::string::npos) return TFieldKind::Long;
        if (D.find("CHAR") != std::string::npos) return TFieldKind::String;
        if (D.find("INT") != std::string::npos || D.find("NUMBER") != std::string::npos) return TFieldKind::Number;
        return TFieldKind::Other;
    }
    if (ValueType == SQLITE_INTEGER || ValueType == SQLITE_FLOAT) return TFieldKind::Number;
    return TFieldKind::String;
}

class SqliteCursor : public IDriverCursor {
public:
    SqliteCursor(sqlite3* Db, sqlite3_stmt* Stmt) : FDb(Db), FStmt(Stmt) {
        // Step once here so that errors surface at execution, and so that the
        // kind of an expression column can be told from its first value.
        Step();
        int N = sqlite3_column_count(FStmt);
        for (int I = 0; I < N; ++I) {
            TColumnInfo C;
            const char* Name = sqlite3_column_name(FStmt, I);
            C.Name = Name ? Name : "";
            for (char& Ch : C.Name) Ch = char(std::toupper(static_cast<unsigned char>(Ch)));
            C.Kind = KindOfDeclType(sqlite3_column_decltype(FStmt, I),
                                    FHasRow ? sqlite3_column_type(FStmt, I) : SQLITE_NULL);
            FColumns.push_back(C);
        }
    }
    ~SqliteCursor() override { sqlite3_finalize(FStmt); }

    const std::vector<TColumnInfo>& Columns() const override { return FColumns; }

    bool Fetch(TRawRow& Row) override {
        if (FPrimed) FPrimed = false;
        else if (!FDone) Step();
        if (!FHasRow) return false;
        Row.assign(FColumns.size(), std::nullopt);
        for (int I = 0; I < int(FColumns.size()); ++I) {
            if (sqlite3_column_type(FStmt, I) == SQLITE_NULL) continue;
            const unsigned char* P = sqlite3_column_text(FStmt, I);
            int Len = sqlite3_column_bytes(FStmt, I);
            Row[I] = std::string(reinterpret_cast<const char*>(P), size_t(Len));
        }
        return true;
    }

private:
    // Never steps past the end: a finished statement would start over.
    void Step() {
        int Rc = sqlite3_step(FStmt);
        FHasRow = Rc == SQLITE_ROW;
        FDone = !FHasRow;
        if (Rc != SQLITE_ROW && Rc != SQLITE_DONE) throw EOracleError(sqlite3_errmsg(FDb), Rc);
    }
    sqlite3* FDb;
    sqlite3_stmt* FStmt;
    std::vector<TColumnInfo> FColumns;
    bool FHasRow = false;
    bool FPrimed = true;  // the constructor's step holds the first row
    bool FDone = false;
};

class SqliteConnection : public IDriverConnection {
public:
    explicit SqliteConnection(sqlite3* Db) : FDb(Db) {}
    ~SqliteConnection() override { sqlite3_close_v2(FDb); }

    std::unique_ptr<IDriverCursor> Execute(const std::string& Sql, const TBindList& Binds) override {
        sqlite3_stmt* Stmt = nullptr;
        const char* Tail = nullptr;
        int Rc = sqlite3_prepare_v2(FDb, Sql.c_str(), int(Sql.size()), &Stmt, &Tail);
        if (Rc != SQLITE_OK || !Stmt) {
            std::string Msg = sqlite3_errmsg(FDb);
            sqlite3_finalize(Stmt);
            throw EOracleError(Stmt || Rc != SQLITE_OK ? Msg : "Empty statement", Rc);
        }
        int Count = sqlite3_bind_parameter_count(Stmt);
        for (int I = 1; I <= Count; ++I) {
            const char* P = sqlite3_bind_parameter_name(Stmt, I);
            std::string Name = P ? P : "";
            if (!Name.empty() && (Name[0] == ':' || Name[0] == '@' || Name[0] == '$')) Name.erase(0, 1);
            for (char& C : Name) C = char(std::toupper(static_cast<unsigned char>(C)));
            const std::string* Value = nullptr;
            for (auto& B : Binds)
                if (B.first == Name) Value = &B.second;
            if (!Value) {
                sqlite3_finalize(Stmt);
                throw EOracleError("Not all variables bound: " + Name);
            }
            // Oracle treats an empty string as NULL; so does this driver.
            if (Value->empty()) sqlite3_bind_null(Stmt, I);
            else sqlite3_bind_text(Stmt, I, Value->data(), int(Value->size()), SQLITE_TRANSIENT);
        }
        try {
            return std::make_unique<SqliteCursor>(FDb, Stmt);
        } catch (...) {
            // The cursor's destructor did not run: finalize here.
            sqlite3_finalize(Stmt);
            throw;
        }
    }

    bool IsAlive() override { return FDb != nullptr; }

private:
    sqlite3* FDb;
};

}  // namespace

std::string EmbeddedPasswordHash(const std::string& Salt, const std::string& Password) {
    // The password is copied once, into a buffer that every round reuses and
    // that is wiped at the end.
    const qsizetype HashSize = QCryptographicHash::hashLength(QCryptographicHash::Sha256);
    const qsizetype SeedSize = qsizetype(Salt.size() + 1 + Password.size());
    QByteArray Round(HashSize + SeedSize, '\0');
    char* Seed = Round.data() + HashSize;
    std::copy(Salt.begin(), Salt.end(), Seed);
    std::copy(Password.begin(), Password.end(), Seed + Salt.size() + 1);
    QByteArray H = QCryptographicHash::hash(QByteArrayView(Seed, SeedSize), QCryptographicHash::Sha256);
    for (int I = 1; I < kHashRounds; ++I) {
        std::copy(H.cbegin(), H.cend(), Round.data());
        H = QCryptographicHash::hash(Round, QCryptographicHash::Sha256);
    }
    WipeSecret(Round);
    return H.toHex().toStdString();
}

std::string ResolveEmbeddedPath(const std::string& Database) {
    // A file name throughout: never read as text in any character set.
    QString Name = QFile::decodeName(QByteArray(Database.data(), qsizetype(Database.size())));
    QFileInfo Info(Name);
    if (Info.isAbsolute()) return Database;
    QFileInfo InDemo(QDir(QFile::decodeName(QByteArray::fromStdString(DemoDirectory()))).filePath(Name));
    if (InDemo.exists()) return QFile::encodeName(InDemo.absoluteFilePath()).toStdString();
    return QFile::encodeName(Info.absoluteFilePath()).toStdString();
}

void RegisterEmbeddedFunctions(sqlite3* Db, const std::string& Username) {
    sqlite3_create_function_v2(Db, "TAVREL_USER", 0, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               new UserContext{Username}, UserFunction, nullptr, nullptr, DeleteUser);
    sqlite3_create_function_v2(Db, "TAVREL_HASH", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, HashFunction,
                               nullptr, nullptr, nullptr);
}

std::unique_ptr<IDriverConnection> OpenSqliteConnection(const std::string& Username,
                                                        const std::string& Password,
                                                        const std::string& Database) {
    const std::string Path = ResolveEmbeddedPath(Database);
    // SQLite would wait in its open of a pipe and take a device or a folder
    // for a damaged database: only a regular file goes to it, and the log-on
    // says why anything else there cannot be opened. A missing file is a
    // failed log-on like any other.
    if (const files::TRegularFile File(Path); !File.IsOpen())
        throw EOracleError("Cannot open database " + Database + ": " + File.Reason(),
                           File.Missing() ? SQLITE_CANTOPEN : DatabaseFileError);
    // Opened immutable: a read-only open of a file in WAL mode would still
    // make its log and shared-memory files beside it.
    const std::string Uri = ImmutableFileUri(Path);
    const std::string Journal = PendingJournalOf(Path);
    if (!Journal.empty())
        throw EOracleError("Cannot open database " + Database + ": changes wait in " + Journal, SQLITE_CANTOPEN);
    sqlite3* Db = nullptr;
    int Rc = sqlite3_open_v2(Uri.c_str(), &Db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (Rc != SQLITE_OK) {
        std::string Msg = Db ? sqlite3_errmsg(Db) : "out of memory";
        sqlite3_close_v2(Db);
        throw EOracleError("Cannot open database " + Database + ": " + Msg, Rc);
    }
    auto Conn = std::make_unique<SqliteConnection>(Db);
    RegisterEmbeddedFunctions(Db, Username);
    sqlite3_busy_timeout(Db, 2000);

    // The account check reads the stored salt and hash; the password itself
    // never reaches SQL.
    std::string Salt, Hash;
    {
        auto Cur = Conn->Execute("SELECT SALT, PASSWORD_HASH FROM ACCOUNTS WHERE USERNAME = :U", {{"U", Username}});
        TRawRow Row;
        if (!Username.empty() && Cur->Fetch(Row) && Row.size() == 2 && Row[0] && Row[1]) {
            Salt = *Row[0];
            Hash = *Row[1];
        }
    }
    std::string Given = EmbeddedPasswordHash(Salt, Password);
    unsigned Diff = Hash.size() != Given.size() || Hash.empty();
    for (size_t I = 0; I < Hash.size() && I < Given.size(); ++I) Diff |= unsigned(Hash[I] ^ Given[I]);
    if (Diff) throw EOracleError("ORA-01017: invalid username/password; logon denied", 1017);

    // A second name for the same file, so that "SYS.USER_CONSTRAINTS" resolves.
    // The attached file inherits the read-only open of the main one and is
    // opened immutable like it.
    Conn->Execute("ATTACH DATABASE :F AS SYS", {{"F", Uri}})->Columns();
    return Conn;
}

}  // namespace ora
