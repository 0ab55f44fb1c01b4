// An embedded database file at log-on: whatever the file holds, log-on and
// the dictionary queries of a comparison either work or fail with the
// driver's error, and nothing is ever written beside the file.
#include "FuzzSupport.h"

#include "OracleAccess.h"

#include <QDir>

namespace {

struct TQuery {
    const char* Sql;
    const char* Variable;  // bound to the first value of the row before, or nullptr
};

// The shape of the comparers' dictionary queries.
const TQuery Queries[] = {
    {"SELECT TABLE_NAME FROM USER_TABLES ORDER BY TABLE_NAME", nullptr},
    {"SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH FROM USER_TAB_COLUMNS WHERE TABLE_NAME = :TABLENM "
     "ORDER BY COLUMN_ID",
     "TABLENM"},
    {"SELECT VIEW_NAME, TEXT FROM USER_VIEWS ORDER BY VIEW_NAME", nullptr},
    {"SELECT DISTINCT NAME FROM USER_SOURCE WHERE TYPE = 'PROCEDURE' ORDER BY NAME", nullptr},
    {"SELECT NAME, TYPE, LINE, TEXT FROM USER_SOURCE WHERE NAME = :OBJNAME ORDER BY LINE", "OBJNAME"},
    {"SELECT TRIGGER_NAME, TRIGGER_TYPE, TABLE_NAME, TRIGGER_BODY FROM USER_TRIGGERS ORDER BY TRIGGER_NAME",
     nullptr},
    {"SELECT CONSTRAINT_NAME, TABLE_NAME, SEARCH_CONDITION FROM SYS.USER_CONSTRAINTS WHERE CONSTRAINT_TYPE = 'C' "
     "ORDER BY CONSTRAINT_NAME",
     nullptr},
    {"SELECT CONSTRAINT_NAME, COLUMN_NAME FROM SYS.USER_CONS_COLUMNS ORDER BY POSITION", nullptr},
    {"SELECT INDEX_NAME, COLUMN_NAME, TABLE_NAME FROM USER_IND_COLUMNS ORDER BY INDEX_NAME", nullptr},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const QString Path = WriteFuzzFile(QStringLiteral("fuzz.db"), Data, Size);
    {
        ora::TOracleSession S;
        S.LogonUsername = "DEVEL";
        S.LogonPassword = "devel";
        S.LogonDatabase = Path.toStdString();
        S.ConvertCRLF = Size % 2 == 0;
        try {
            S.LogOn();
        } catch (const ora::EOracleError&) {
            return 0;
        }
        std::string Previous;
        for (const TQuery& Q : Queries) {
            try {
                ora::TOracleDataSet D(&S);
                D.SQL = Q.Sql;
                if (Q.Variable) D.SetVariable(Q.Variable, Previous);
                D.Open();
                const bool HasTable = D.FieldIndex("TABLE_NAME") >= 0;
                for (D.First(); !D.Eof(); D.Next())
                    if (HasTable) (void)D.FieldByName("TABLE_NAME");
                if (HasTable) {
                    // The comparers' filters: one column against a literal.
                    D.SetFilter("TABLE_NAME = 'EMP'");
                    D.SetFiltered(true);
                    for (D.First(); !D.Eof(); D.Next()) (void)D.FieldByName("TABLE_NAME");
                }
                ora::TOracleQuery Walk(&S);
                Walk.SQL = Q.Sql;
                if (Q.Variable) Walk.SetVariable(Q.Variable, Previous);
                for (Walk.Execute(); !Walk.Eof(); Walk.Next())
                    if (Walk.FieldCount() > 0) Previous = Walk.Field(0);
            } catch (const ora::EOracleError&) {
            }
        }
    }
    if (QDir(FuzzFolder()).entryList(QDir::Files | QDir::Hidden) != QStringList{QStringLiteral("fuzz.db")})
        FuzzFault("a file appeared beside the database");
    return 0;
}
