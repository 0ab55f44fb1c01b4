// Oracle access layer: sessions, queries and data sets in the shape the
// comparison code uses, served by one of two drivers chosen by the database
// string (an embedded SQLite dictionary file, or a real Oracle database through
// the Oracle client library loaded at run time).
//
// All text is 8-bit bytes (the Windows code page of the dictionary), kept in
// std::string. Values only ever reach SQL as bind variables.
#pragma once

#include "TnsNames.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ora {

// The one error type of the layer. The message is the driver's own text; the
// comparison code decides what a user gets to see.
// Error code of a failure to find, load or start the Oracle client library
// itself, as opposed to a failed log-on.
constexpr int ClientLibraryError = -20001;
// Error code of an embedded database that is there but cannot be read as
// one (no regular file, no permission): the log-on tells it with its own
// text, which names the file and says why.
constexpr int DatabaseFileError = -20002;

class EOracleError : public std::runtime_error {
public:
    explicit EOracleError(const std::string& msg, int code = 0)
        : std::runtime_error(msg), ErrorCode(code) {}
    int ErrorCode;
};

// How a fetched column is typed by the server. The session preferences treat
// them differently: trailing blanks are trimmed from String values only.
enum class TFieldKind { String, Long, Number, Other };

struct TColumnInfo {
    std::string Name;  // upper case, as the server names it
    TFieldKind Kind = TFieldKind::String;
};

using TBindList = std::vector<std::pair<std::string, std::string>>;  // name (no colon, upper case) -> value
using TRawRow = std::vector<std::optional<std::string>>;             // nullopt = NULL

// ---- driver interface ------------------------------------------------------

class IDriverCursor {
public:
    virtual ~IDriverCursor() = default;
    virtual const std::vector<TColumnInfo>& Columns() const = 0;
    // Reads the next row into Row; false at the end of the result. Throws
    // EOracleError when the server fails mid-fetch.
    virtual bool Fetch(TRawRow& Row) = 0;
};

class IDriverConnection {
public:
    virtual ~IDriverConnection() = default;
    // Parses, binds (every bind is a string) and executes. Throws EOracleError.
    virtual std::unique_ptr<IDriverCursor> Execute(const std::string& Sql, const TBindList& Binds) = 0;
    // Cheap check that the connection is still usable.
    virtual bool IsAlive() = 0;
};

// Opens a connection for the given (already trimmed) database string. Throws
// EOracleError on any failure, including a wrong password.
std::unique_ptr<IDriverConnection> OpenDriverConnection(const std::string& Username,
                                                        const std::string& Password,
                                                        const std::string& Database);

// True when the database string is served by the embedded driver.
bool IsEmbeddedDatabase(const std::string& Database);

// ---- client settings -------------------------------------------------------

// Reads "OCIDLL=path" and "ORACLEHOME=dir" from the command line (the form
// name=value, name in any letter case). Unknown arguments are left alone.
void ParseClientParameters(int argc, char** argv);

struct TClientParameters {
    std::string OciDll;      // from OCIDLL=, empty when not given
    std::string OracleHome;  // from ORACLEHOME=, empty when not given
};
TClientParameters& ClientParameters();

// The folder searched for embedded databases (by default the "demo" folder
// beside the program). Relative ".db" names resolve against it first.
void SetDemoDirectory(const std::string& Dir);
std::string DemoDirectory();

// The alias list of the log-on dialog: the net service names of tnsnames.ora
// (TNS_ADMIN, else ORACLE_HOME/network/admin, else ORACLEHOME=), followed by
// the embedded databases of the demo folder. Reloaded on every call.
struct TDatabaseAliases {
    std::vector<std::string> Names;
    // The tnsnames.ora the names come from (its own Names moved into Names
    // above) and whether it was listed whole.
    TTnsNamesFile TnsNames;
    size_t TnsCount = 0;  // the names from it, at the head of Names
};
TDatabaseAliases ReadDatabaseAliases();
std::vector<std::string> DatabaseAliases();

// Net service names of one tnsnames.ora text, in file order. A malformed text
// gives the names it can read.
std::vector<std::string> ParseTnsNames(const std::string& Text);

// ---- session ---------------------------------------------------------------

class TOracleSession {
public:
    TOracleSession();
    ~TOracleSession();
    TOracleSession(const TOracleSession&) = delete;
    TOracleSession& operator=(const TOracleSession&) = delete;

    std::string LogonUsername;
    std::string LogonPassword;  // in memory only, and wiped by LogOn whatever its outcome
    std::string LogonDatabase;

    // Preferences applied to every fetched value, whatever the driver.
    bool TrimStringFields = true;  // trailing bytes <= 0x20 off String values (not Long)
    bool ConvertCRLF = true;       // every LF not already after a CR becomes CR LF

    void LogOn();   // throws EOracleError; the session is then not connected
    void LogOff();  // never throws
    bool Connected() const;
    void SetConnected(bool Value) { Value ? LogOn() : LogOff(); }

    IDriverConnection& Connection();  // throws when not connected

    // Applies the two preferences to one fetched value.
    std::string ApplyPreferences(std::string Value, TFieldKind Kind) const;

private:
    std::unique_ptr<IDriverConnection> FConnection;
};

// ---- variables shared by queries and data sets ------------------------------

class TVariables {
public:
    void DeclareVariable(const std::string& Name);            // ":NAME" or "NAME"
    void SetVariable(const std::string& Name, const std::string& Value);  // declares when missing
    std::string GetVariable(const std::string& Name) const;
    void DeleteVariables();                                    // forget all names
    void ClearVariables();                                     // keep names, empty values
    int VariableCount() const { return int(FList.size()); }
    const TBindList& List() const { return FList; }

private:
    static std::string Normal(const std::string& Name);
    TBindList FList;
};

// ---- query: forward-only walk of one result --------------------------------

class TOracleQuery {
public:
    explicit TOracleQuery(TOracleSession* Session = nullptr) : Session(Session) {}
    TOracleSession* Session;
    std::string SQL;
    TVariables Variables;

    void DeleteVariables() { Variables.DeleteVariables(); }
    void DeclareVariable(const std::string& Name) { Variables.DeclareVariable(Name); }
    void SetVariable(const std::string& Name, const std::string& Value) { Variables.SetVariable(Name, Value); }

    // Executes and positions on the first row (Eof when there is none).
    void Execute();
    bool Eof() const { return FEof; }
    void Next();  // throws EOracleError when the fetch fails
    int FieldCount() const;
    int FieldIndex(const std::string& Name) const;  // -1 when absent
    std::string Field(int Index) const;
    std::string Field(const std::string& Name) const;  // throws for an unknown name
    bool FieldIsNull(const std::string& Name) const;
    void Close();

private:
    void FetchRow();
    std::unique_ptr<IDriverCursor> FCursor;
    TRawRow FRow;
    bool FEof = true;
};

// ---- data set: all rows fetched, client-side filter ------------------------

class TOracleDataSet {
public:
    explicit TOracleDataSet(TOracleSession* Session = nullptr) : Session(Session) {}
    TOracleSession* Session;
    std::string SQL;
    TVariables Variables;

    void DeleteVariables() { Variables.DeleteVariables(); }
    void DeclareVariable(const std::string& Name) { Variables.DeclareVariable(Name); }
    void SetVariable(const std::string& Name, const std::string& Value) { Variables.SetVariable(Name, Value); }
    void ClearVariables() { Variables.ClearVariables(); }

    void Open();   // executes and fetches every row; throws EOracleError
    void Close();  // forgets the rows
    bool Active() const { return FActive; }

    // Filter text: one or more tests "COLUMN = 'literal'" joined by AND, a
    // quote inside the literal doubled. Values compare byte for byte.
    void SetFilter(const std::string& Text);
    const std::string& Filter() const { return FFilterText; }
    void SetFiltered(bool Value);
    bool Filtered() const { return FFiltered; }

    // A comparison walks these once per row of every detail it reads: they
    // are defined here, where the walk can inline them.
    void First() { FPos = 0; }
    void Next() {
        if (FPos < VisibleCount()) ++FPos;
    }
    bool Eof() const { return !FActive || FPos >= VisibleCount(); }
    int RecordCount() const;  // visible rows
    int FieldIndex(const std::string& Name) const;
    std::string FieldByName(const std::string& Name) const;  // value of the current row
    // The same by column index, without a copy: for walks over many rows.
    // Valid until the data set moves or closes; empty past the last row.
    const std::string& FieldValue(int Index) const {
        if (!FActive || Index < 0 || size_t(Index) >= FColumns.size()) FailFieldValue();
        if (Eof()) return FNoValue;
        return FRows[RowAt(FPos)][size_t(Index)];
    }

private:
    void ResolveFilter();
    void RebuildVisible();
    bool UsingFilter() const { return FFiltered && !FTests.empty(); }
    size_t VisibleCount() const { return UsingFilter() ? FVisible.size() : FRows.size(); }
    size_t RowAt(size_t Pos) const { return UsingFilter() ? FVisible[Pos] : Pos; }
    [[noreturn]] void FailFieldValue() const;
    inline static const std::string FNoValue;
    std::vector<TColumnInfo> FColumns;
    std::vector<std::vector<std::string>> FRows;
    std::vector<std::pair<std::string, std::string>> FNamedTests;  // column name, value
    std::vector<std::pair<int, std::string>> FTests;               // resolved column index, value
    // Rows by value, for each column a filter has tested since the rows
    // were fetched: each value's first row, and each row's next with the
    // same value (NoRow after the last). The values are viewed in place.
    struct TColumnIndex {
        std::unordered_map<std::string_view, size_t> First;
        std::vector<size_t> Next;
    };
    static constexpr size_t NoRow = size_t(-1);
    std::unordered_map<int, TColumnIndex> FIndexes;
    std::vector<size_t> FVisible;
    std::string FFilterText;
    bool FFiltered = false;
    bool FActive = false;
    size_t FPos = 0;
};

}  // namespace ora
