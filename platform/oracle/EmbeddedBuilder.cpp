/*
 * Builds an embedded SQLite dictionary in a temporary file beside the target. The constructor
 * creates it with journaling off and one transaction open. Callers fill it through ExecScript or
 * the raw handle. Finish splits each SOURCE_TEXT row into numbered DBA_SOURCE lines, commits,
 * compacts and renames the file into place. If Finish is never reached, the destructor deletes the
 * temporary file and the old target stays untouched.
 */
#include "EmbeddedBuilder.h"

#include "SqliteDriver.h"

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace ora {

namespace {

void Check(sqlite3* Db, int Rc, const std::string& What) {
    // SQLITE_DONE and SQLITE_ROW also pass, so the results of sqlite3_step can go through the same
    // check.
    if (Rc != SQLITE_OK && Rc != SQLITE_DONE && Rc != SQLITE_ROW)
        throw std::runtime_error(What + ": " + sqlite3_errmsg(Db));
}

}  // namespace

std::string ReadTextFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    if (!In) throw std::runtime_error("cannot read " + Path);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
}

TEmbeddedBuilder::TEmbeddedBuilder(const std::string& Path) : FPath(Path), FTempPath(Path + ".tmp") {
    // A leftover temporary file is removed so the build starts from an empty database rather than
    // adding to old tables.
    std::remove(FTempPath.c_str());
    int Rc = sqlite3_open_v2(FTempPath.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (Rc != SQLITE_OK) {
        // A failed open may still return a handle that carries the message, and that handle must
        // be closed.
        std::string Msg = FDb ? sqlite3_errmsg(FDb) : "out of memory";
        sqlite3_close_v2(FDb);
        FDb = nullptr;
        throw std::runtime_error("cannot create " + FTempPath + ": " + Msg);
    }
    RegisterEmbeddedFunctions(FDb, "");
    ExecScript("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;", "setup");
}

TEmbeddedBuilder::~TEmbeddedBuilder() {
    if (FDb) {
        sqlite3_close_v2(FDb);
        std::remove(FTempPath.c_str());
    }
}

void TEmbeddedBuilder::ExecScript(const std::string& Sql, const std::string& What) {
    char* Err = nullptr;
    if (sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, &Err) != SQLITE_OK) {
        std::string Msg = Err ? Err : "unknown error";
        sqlite3_free(Err);
        throw std::runtime_error(What + ": " + Msg);
    }
}

void TEmbeddedBuilder::Finish() {
    sqlite3_stmt* Sel = nullptr;
    sqlite3_stmt* Ins = nullptr;
    Check(FDb, sqlite3_prepare_v2(FDb, "SELECT OWNER, NAME, TYPE, TEXT FROM SOURCE_TEXT", -1, &Sel, nullptr),
          "source");
    Check(FDb,
          sqlite3_prepare_v2(FDb, "INSERT INTO DBA_SOURCE (OWNER, NAME, TYPE, LINE, TEXT) VALUES (?, ?, ?, ?, ?)",
                             -1, &Ins, nullptr),
          "source");
    auto Col = [&](int I) {
        const unsigned char* P = sqlite3_column_text(Sel, I);
        return P ? std::string(reinterpret_cast<const char*>(P), size_t(sqlite3_column_bytes(Sel, I)))
                 : std::string();
    };
    int Rc;
    while ((Rc = sqlite3_step(Sel)) == SQLITE_ROW) {
        std::string Owner = Col(0), Name = Col(1), Type = Col(2), Text = Col(3);
        // Like Oracle, every stored line keeps its own line feed.
        size_t Pos = 0;
        int Line = 0;
        while (Pos < Text.size()) {
            size_t E = Text.find('\n', Pos);
            // Example: text "a\nb" gives lines "a\n" and "b\n". A last line without a line feed
            // gets one, a trailing line feed adds no empty line, and empty text inserts nothing.
            std::string L = E == std::string::npos ? Text.substr(Pos) + "\n" : Text.substr(Pos, E - Pos + 1);
            Pos = E == std::string::npos ? Text.size() : E + 1;
            sqlite3_reset(Ins);
            sqlite3_bind_text(Ins, 1, Owner.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(Ins, 2, Name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(Ins, 3, Type.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(Ins, 4, ++Line);
            sqlite3_bind_text(Ins, 5, L.data(), int(L.size()), SQLITE_TRANSIENT);
            Check(FDb, sqlite3_step(Ins), "source line");
        }
    }
    Check(FDb, Rc, "source");
    sqlite3_finalize(Sel);
    sqlite3_finalize(Ins);
    // The staging table is dropped inside the transaction, and VACUUM runs only after COMMIT,
    // outside any transaction.
    ExecScript("DROP TABLE SOURCE_TEXT; COMMIT; VACUUM;", "finish");
    sqlite3_close_v2(FDb);
    // Cleared so that the destructor neither closes the handle again nor deletes anything.
    FDb = nullptr;
    if (std::rename(FTempPath.c_str(), FPath.c_str()) != 0) {
        std::remove(FTempPath.c_str());
        throw std::runtime_error("cannot write " + FPath);
    }
}

}  // namespace ora
