// Embedded driver: a SQLite file that holds accounts and a data dictionary
// mirroring Oracle's USER_ views, so the program runs without any Oracle
// client (the demo schemas, the tests and the benchmarks use it).
//
// File layout: ACCOUNTS(USERNAME, SALT, PASSWORD_HASH) and DBA_ tables with an
// OWNER column; USER_ views select the rows of the logged-on account through
// the SQL function TAVREL_USER(), which each connection registers.
#pragma once

#include "OracleAccess.h"

struct sqlite3;

namespace ora {

// Salted, iterated SHA-256 of a password, as hex. The demo builder and the
// log-on check share it.
std::string EmbeddedPasswordHash(const std::string& Salt, const std::string& Password);

// Resolves an embedded database name: an absolute or existing path is used as
// it is; a bare name is looked up in the demo folder first.
std::string ResolveEmbeddedPath(const std::string& Database);

// Opens the file read-only (never creating it), attaches it a second time as
// SYS and checks the password. Throws EOracleError.
std::unique_ptr<IDriverConnection> OpenSqliteConnection(const std::string& Username,
                                                        const std::string& Password,
                                                        const std::string& Database);

// Registers TAVREL_USER() and the hash function on a raw connection (used by
// the demo builder, which writes a new file).
void RegisterEmbeddedFunctions(sqlite3* Db, const std::string& Username);

}  // namespace ora
