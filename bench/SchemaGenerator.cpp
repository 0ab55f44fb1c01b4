// Generated dictionaries for the benchmarks: two accounts of one shape.
#include "SchemaGenerator.h"

#include "EmbeddedBuilder.h"

#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace {

// Wraps one prepared statement that is reused for every row. Each call resets it, binds the
// arguments to parameters 1, 2, … in order and steps once. A failed step is printed to stderr, and
// generation carries on.
struct TInsert {
    sqlite3* Db;
    sqlite3_stmt* Stmt = nullptr;
    TInsert(sqlite3* D, const char* Sql) : Db(D) { sqlite3_prepare_v2(Db, Sql, -1, &Stmt, nullptr); }
    ~TInsert() { sqlite3_finalize(Stmt); }
    template <class... A>
    void operator()(const A&... Args) {
        sqlite3_reset(Stmt);
        int I = 0;
        (Bind(++I, Args), ...);
        if (sqlite3_step(Stmt) != SQLITE_DONE) std::fprintf(stderr, "insert: %s\n", sqlite3_errmsg(Db));
    }
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as a Name result may die
    // before the step.
    void Bind(int I, const std::string& S) { sqlite3_bind_text(Stmt, I, S.data(), int(S.size()), SQLITE_TRANSIENT); }
    // A nullptr argument binds SQL NULL, which is how unused constraint columns are filled.
    void Bind(int I, const char* S) { sqlite3_bind_text(Stmt, I, S, -1, SQLITE_TRANSIENT); }
    void Bind(int I, int V) { sqlite3_bind_int(Stmt, I, V); }
};

std::string Name(const char* Prefix, int I) {
    char Buf[32];
    std::snprintf(Buf, sizeof Buf, "%s%05d", Prefix, I);
    return Buf;
}

}  // namespace

void GenerateSchemas(const std::string& Path, int Tables) {
    ora::TEmbeddedBuilder B(Path);
    B.ExecScript(ora::ReadTextFile(std::string(TAVREL_SOURCE_DIR) + "/demo/dictionary.sql"), "dictionary");
    B.ExecScript("INSERT INTO ACCOUNTS VALUES ('A', 's', TAVREL_HASH('s', 'a'));"
                 "INSERT INTO ACCOUNTS VALUES ('B', 's', TAVREL_HASH('s', 'b'));",
                 "accounts");
    sqlite3* Db = B.Handle();
    TInsert Table(Db, "INSERT INTO DBA_TABLES VALUES (?, ?)");
    TInsert Column(Db, "INSERT INTO DBA_TAB_COLUMNS VALUES (?, ?, ?, ?, ?, ?, 'Y')");
    TInsert Source(Db, "INSERT INTO DBA_SOURCE VALUES (?, ?, ?, ?, ?)");
    TInsert Trigger(Db, "INSERT INTO DBA_TRIGGERS VALUES (?, ?, 'BEFORE EACH ROW', 'INSERT', ?, 'ENABLED', ?)");
    TInsert Cons(Db, "INSERT INTO DBA_CONSTRAINTS VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    TInsert ConsCol(Db, "INSERT INTO DBA_CONS_COLUMNS VALUES (?, ?, ?, ?, ?)");
    TInsert IndCol(Db, "INSERT INTO DBA_IND_COLUMNS VALUES (?, ?, ?, ?, ?, ?, 10)");
    const char* Types[] = {"PROCEDURE", "FUNCTION", "PACKAGE", "PACKAGE BODY"};
    for (const char* Owner : {"A", "B"}) {
        // Only the owner "B" gets the differences below; "A" is the plain shape.
        const bool IsB = Owner[1] == 0 && Owner[0] == 'B';
        for (int T = 0; T < Tables; ++T) {
            // For tables 3, 13, 23, … account B's copy differs in column 5's type, column 6's
            // length, a disabled primary key, a cascading foreign key, the second check and the
            // second index.
            const bool Differs = T % 10 == 3;
            if (T % 10 == 7 && IsB) continue;  // one-sided tables
            const std::string Tn = Name("T_", T);
            Table(Owner, Tn);
            for (int C = 0; C < 20; ++C)
                Column(Owner, Tn, Name("COL_", C), (Differs && IsB && C == 5) ? "NUMBER" : "VARCHAR2",
                       (Differs && IsB && C == 6) ? 40 : 20, C + 1);
            const std::string Pk = Name("PK_", T);
            Cons(Owner, Pk, "P", Tn, nullptr, nullptr, nullptr, nullptr, (Differs && IsB) ? "DISABLED" : "ENABLED");
            ConsCol(Owner, Pk, Tn, "COL_00000", 1);
            // The first table has no predecessor, so it has no foreign key. Each other table
            // references the primary key of the table before it, under the same owner.
            if (T > 0) {
                const std::string Fk = Name("FK_", T);
                Cons(Owner, Fk, "R", Tn, nullptr, Owner, Name("PK_", T - 1), (Differs && IsB) ? "CASCADE" : "NO ACTION",
                     "ENABLED");
                ConsCol(Owner, Fk, Tn, "COL_00001", 1);
            }
            for (int K = 0; K < 2; ++K) {
                // Numbering by T * 2 + K keeps names unique across tables: table 5 gets CK_00010
                // and CK_00011.
                const std::string Ck = Name("CK_", T * 2 + K);
                const std::string Cond = "COL_0000" + std::to_string(K + 2) + (Differs && IsB && K ? " > 1" : " > 0");
                Cons(Owner, Ck, "C", Tn, Cond, nullptr, nullptr, nullptr, "ENABLED");
            }
            for (int X = 0; X < 2; ++X) {
                const std::string Ix = Name("IX_", T * 2 + X);
                for (int P = 0; P < 3; ++P)
                    IndCol(Owner, Ix, Owner, Tn, Name("COL_", (X * 3 + P + ((Differs && IsB && X) ? 1 : 0)) % 20),
                           P + 1);
            }
        }
        for (int U = 0; U < Tables; ++U) {
            // Units 8, 18, … exist on B only, the mirror of tables 7, 17, … existing on A only.
            if (U % 10 == 8 && !IsB) continue;
            const std::string Un = Name("UNIT_", U);
            const char* Type = Types[U % 4];
            for (int L = 1; L <= 200; ++L) {
                std::string Line = "  v_total := v_total + compute_line(" + std::to_string(L) + ", p_value);\n";
                if (U % 10 == 3 && IsB && L == 100) Line = "  v_total := v_total - 1;\n";
                Source(Owner, Un, Type, L, Line);
            }
        }
        for (int G = 0; G < Tables / 2; ++G) {
            // For triggers 3, 13, … on B, the body gains one extra "null;" line.
            const std::string Body = std::string("begin\n  :new.col_00000 := upper(:new.col_00000);\n") +
                                     ((G % 10 == 3 && IsB) ? "  null;\n" : "") + "end;\n";
            Trigger(Owner, Name("TRG_", G), Name("T_", G), Body);
        }
    }
    B.Finish();
}

