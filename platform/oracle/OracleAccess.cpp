/*
 * Implements the access layer. It picks the embedded or the client-library driver from the
 * database string, keeps process-wide client parameters and the demo folder, and builds the alias
 * list from the first readable tnsnames.ora plus the demo folder's .db files. TOracleSession owns
 * one driver connection, wipes the password after each log-on, and rewrites fetched values through
 * ApplyPreferences. TOracleQuery holds a live cursor and one row at a time, while TOracleDataSet
 * fetches every row at Open and filters them client-side through per-column indexes built on
 * demand. A filter is parsed into named tests, resolved to column indexes once the set is open,
 * and then Open, SetFilter and SetFiltered each rebuild the visible rows and return to the first
 * one.
 */
#include "OracleAccess.h"

#include "OciDriver.h"
#include "Secrets.h"
#include "SqliteDriver.h"
#include "TnsNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

namespace ora {

namespace {

// Only ASCII letters change; bytes of 0x80 and above in the 8-bit text stay as they are, so the
// result does not depend on the locale.
std::string Upper(std::string S) {
    for (char& C : S)
        if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
    return S;
}

// Every byte up to 0x20 counts as blank, control characters included: "  x.db\t" gives "x.db", and
// an all-blank string gives empty.
std::string TrimAll(const std::string& S) {
    size_t B = 0, E = S.size();
    while (B < E && static_cast<unsigned char>(S[B]) <= 0x20) ++B;
    while (E > B && static_cast<unsigned char>(S[E - 1]) <= 0x20) --E;
    return S.substr(B, E - B);
}

// The suffix test ignores letter case: "a.DB" and "a.db" match, while "db" (under three bytes)
// does not.
bool EndsWithDb(const std::string& S) {
    if (S.size() < 3) return false;
    return Upper(S.substr(S.size() - 3)) == ".DB";
}

// A function-local static, so it exists whenever first asked for; empty means no folder was set.
std::string& DemoDirStorage() {
    static std::string Dir;
    return Dir;
}

}  // namespace

// ---- driver selection --------------------------------------------------------

bool IsEmbeddedDatabase(const std::string& Database) { return EndsWithDb(TrimAll(Database)); }

std::unique_ptr<IDriverConnection> OpenDriverConnection(const std::string& Username,
                                                        const std::string& Password,
                                                        const std::string& Database) {
    // The check trims first, so " hr.db " still goes to the embedded driver; any other string,
    // empty included, goes to the client library.
    if (IsEmbeddedDatabase(Database)) return OpenSqliteConnection(Username, Password, Database);
    return OpenOciConnection(Username, Password, Database);
}

// ---- client parameters -------------------------------------------------------

TClientParameters& ClientParameters() {
    // One instance for the process, filled by ParseClientParameters and read by
    // ReadDatabaseAliases and the drivers.
    static TClientParameters P;
    return P;
}

void ParseClientParameters(int argc, char** argv) {
    for (int I = 1; I < argc; ++I) {
        std::string Arg = argv[I] ? argv[I] : "";
        // The split is at the first '=', so "OCIDLL=a=b" gives the value "a=b"; a later repeat of
        // a name overwrites an earlier one.
        size_t Eq = Arg.find('=');
        if (Eq == std::string::npos) continue;
        // Only the name is upper-cased, so "ociDll=x" matches while the value keeps its case.
        std::string Name = Upper(Arg.substr(0, Eq));
        std::string Value = Arg.substr(Eq + 1);
        if (Name == "OCIDLL") ClientParameters().OciDll = Value;
        else if (Name == "ORACLEHOME") ClientParameters().OracleHome = Value;
    }
}

void SetDemoDirectory(const std::string& Dir) { DemoDirStorage() = Dir; }

// An explicit SetDemoDirectory wins; without a QCoreApplication the relative "demo" resolves
// against the working directory.
std::string DemoDirectory() {
    if (!DemoDirStorage().empty()) return DemoDirStorage();
    if (QCoreApplication::instance())
        return QFile::encodeName(QDir(QCoreApplication::applicationDirPath()).filePath("demo")).toStdString();
    return "demo";
}

// ---- alias list ----------------------------------------------------------------

std::vector<std::string> ParseTnsNames(const std::string& Text) {
    TTnsNamesParser Parser;
    Parser.Feed(Text.data(), Text.size());
    return Parser.TakeNames();
}

TDatabaseAliases ReadDatabaseAliases() {
    TDatabaseAliases Result;
    // The search order is TNS_ADMIN, then ORACLE_HOME/network/admin, then ORACLEHOME= from the
    // command line.
    std::vector<QString> Dirs;
    QString TnsAdmin = qEnvironmentVariable("TNS_ADMIN");
    if (!TnsAdmin.isEmpty()) Dirs.push_back(TnsAdmin);
    QString Home = qEnvironmentVariable("ORACLE_HOME");
    if (!Home.isEmpty()) Dirs.push_back(QDir(Home).filePath("network/admin"));
    if (!ClientParameters().OracleHome.empty())
        Dirs.push_back(QDir(QString::fromStdString(ClientParameters().OracleHome)).filePath("network/admin"));
    for (const QString& D : Dirs) {
        // One that is missing, unreadable or no regular file (a pipe would
        // hold up the log-on dialog) gives no aliases, as if it were not
        // there.
        if (!ReadTnsNamesFile(QFile::encodeName(QDir(D).filePath("tnsnames.ora")).toStdString(), Result.TnsNames))
            continue;
        // The names are moved out and cleared so they live only in Result.Names, whose first
        // TnsCount entries they are.
        Result.Names = std::move(Result.TnsNames.Names);
        Result.TnsNames.Names.clear();
        Result.TnsCount = Result.Names.size();
        break;  // the first tnsnames.ora found is the one the client uses
    }
    QDir Demo(QFile::decodeName(QByteArray::fromStdString(DemoDirectory())));
    // The .db file names follow the tnsnames entries, sorted by name and without any path, so they
    // rely on resolving against the demo folder.
    QStringList Files = Demo.entryList({"*.db"}, QDir::Files, QDir::Name);
    for (const QString& F : Files) Result.Names.push_back(QFile::encodeName(F).toStdString());
    return Result;
}

std::vector<std::string> DatabaseAliases() { return ReadDatabaseAliases().Names; }

// ---- session -------------------------------------------------------------------

TOracleSession::TOracleSession() = default;
TOracleSession::~TOracleSession() { LogOff(); }

void TOracleSession::LogOn() {
    // An earlier connection is dropped first, so a failed log-on leaves the session not connected
    // rather than on the old connection.
    LogOff();
    // The password serves this one log-on, whatever its outcome.
    struct TForget {
        std::string& Password;
        // The destructor runs on both a normal return and an exception from OpenDriverConnection,
        // so the password is wiped either way.
        ~TForget() { WipeSecret(Password); }
    } Forget{LogonPassword};
    // Only the database string is trimmed; the user name and the password go as typed.
    FConnection = OpenDriverConnection(LogonUsername, LogonPassword, TrimAll(LogonDatabase));
}

void TOracleSession::LogOff() { FConnection.reset(); }

bool TOracleSession::Connected() const {
    if (!FConnection) return false;
    try {
        // An exception from the liveness check is swallowed and counts as not connected.
        return FConnection->IsAlive();
    } catch (...) {
        return false;
    }
}

IDriverConnection& TOracleSession::Connection() {
    if (!FConnection) throw EOracleError("Not logged on");
    return *FConnection;
}

// Example with both preferences on: the String value "a\nb \t" is trimmed to "a\nb", then becomes
// "a\r\nb". A Long value keeps its trailing blanks but still gets CR LF.
std::string TOracleSession::ApplyPreferences(std::string Value, TFieldKind Kind) const {
    if (TrimStringFields && Kind == TFieldKind::String) {
        size_t E = Value.size();
        while (E > 0 && static_cast<unsigned char>(Value[E - 1]) <= 0x20) --E;
        Value.resize(E);
    }
    if (ConvertCRLF && Value.find('\n') != std::string::npos) {
        // A line end that is CR LF already stays one: CR CR LF would read as
        // two.
        std::string Out;
        // This room covers about one added CR per 16 bytes; more only costs a reallocation.
        Out.reserve(Value.size() + Value.size() / 16 + 2);
        for (size_t I = 0; I < Value.size(); ++I) {
            if (Value[I] == '\n' && (I == 0 || Value[I - 1] != '\r')) Out.push_back('\r');
            Out.push_back(Value[I]);
        }
        Value.swap(Out);
    }
    return Value;
}

// ---- variables -----------------------------------------------------------------

std::string TVariables::Normal(const std::string& Name) {
    std::string N = Name;
    // Only one leading colon is dropped, so ":dept", "DEPT" and "Dept" name the same variable.
    if (!N.empty() && N[0] == ':') N.erase(0, 1);
    return Upper(N);
}

void TVariables::DeclareVariable(const std::string& Name) {
    std::string N = Normal(Name);
    for (auto& V : FList)
        if (V.first == N) return;
    FList.emplace_back(N, std::string());
}

void TVariables::SetVariable(const std::string& Name, const std::string& Value) {
    std::string N = Normal(Name);
    for (auto& V : FList)
        if (V.first == N) {
            V.second = Value;
            return;
        }
    FList.emplace_back(N, Value);
}

std::string TVariables::GetVariable(const std::string& Name) const {
    std::string N = Normal(Name);
    for (auto& V : FList)
        if (V.first == N) return V.second;
    // An unknown name gives empty, the same as a name declared but never set.
    return {};
}

void TVariables::DeleteVariables() { FList.clear(); }

void TVariables::ClearVariables() {
    // Names stay, so every declared variable is still bound, now as an empty string.
    for (auto& V : FList) V.second.clear();
}

// ---- query ---------------------------------------------------------------------

static int FindColumn(const std::vector<TColumnInfo>& Cols, const std::string& Name) {
    // Column names are kept upper-cased; the name asked for matches in any
    // letter case. Compared in place: fields are asked for by name per row.
    auto Matches = [&Name](const std::string& Column) {
        // Only the asked-for name is folded, because stored column names are already upper case.
        if (Column.size() != Name.size()) return false;
        for (size_t K = 0; K < Name.size(); ++K) {
            const char C = Name[K];
            if (Column[K] != ((C >= 'a' && C <= 'z') ? char(C - 'a' + 'A') : C)) return false;
        }
        return true;
    };
    // On duplicate column names the first one wins.
    for (size_t I = 0; I < Cols.size(); ++I)
        if (Matches(Cols[I].Name)) return int(I);
    return -1;
}

void TOracleQuery::Execute() {
    // Closing first means a failing Execute leaves the query at Eof with no cursor.
    Close();
    if (!Session) throw EOracleError("Query has no session");
    FCursor = Session->Connection().Execute(SQL, Variables.List());
    FEof = false;
    // Reading the first row here makes Eof meaningful right after Execute.
    FetchRow();
}

void TOracleQuery::FetchRow() {
    // Once at the end, later calls never reach the cursor again.
    if (!FCursor || FEof) return;
    try {
        if (!FCursor->Fetch(FRow)) {
            FEof = true;
            FRow.clear();
        }
    } catch (...) {
        // A failed fetch marks the end and drops the row before rethrowing, so no stale row is
        // served.
        FEof = true;
        FRow.clear();
        throw;
    }
}

void TOracleQuery::Next() { FetchRow(); }

void TOracleQuery::Close() {
    FCursor.reset();
    FRow.clear();
    FEof = true;
}

int TOracleQuery::FieldCount() const { return FCursor ? int(FCursor->Columns().size()) : 0; }

int TOracleQuery::FieldIndex(const std::string& Name) const {
    return FCursor ? FindColumn(FCursor->Columns(), Name) : -1;
}

std::string TOracleQuery::Field(int Index) const {
    if (!FCursor || Index < 0 || Index >= FieldCount()) throw EOracleError("Field index out of range");
    // NULL, the end of the result or a short row gives an empty string; FieldIsNull tells NULL
    // apart.
    if (FEof || size_t(Index) >= FRow.size() || !FRow[Index]) return {};
    // The preferences run on every read, always from the raw fetched value, so reading a field
    // twice gives the same result.
    return Session->ApplyPreferences(*FRow[Index], FCursor->Columns()[Index].Kind);
}

std::string TOracleQuery::Field(const std::string& Name) const {
    int I = FieldIndex(Name);
    if (I < 0) throw EOracleError("Field " + Name + " does not exist");
    return Field(I);
}

bool TOracleQuery::FieldIsNull(const std::string& Name) const {
    int I = FieldIndex(Name);
    if (I < 0) throw EOracleError("Field " + Name + " does not exist");
    // Past the last row every field counts as null.
    return FEof || size_t(I) >= FRow.size() || !FRow[I];
}

// ---- data set ------------------------------------------------------------------

void TOracleDataSet::Open() {
    // Closing first means a failed execute or fetch leaves the set inactive, so Eof is true.
    Close();
    if (!Session) throw EOracleError("Data set has no session");
    auto Cursor = Session->Connection().Execute(SQL, Variables.List());
    FColumns = Cursor->Columns();
    TRawRow Raw;
    while (Cursor->Fetch(Raw)) {
        // Each row is sized to the columns; NULL and missing values become empty strings, so the
        // data set cannot tell NULL from empty.
        std::vector<std::string> Row(FColumns.size());
        for (size_t I = 0; I < FColumns.size() && I < Raw.size(); ++I)
            if (Raw[I]) Row[I] = Session->ApplyPreferences(std::move(*Raw[I]), FColumns[I].Kind);
        FRows.push_back(std::move(Row));
    }
    FActive = true;
    // The indexes view strings inside the old rows, so they must go together with them.
    FIndexes.clear();
    // A filter set before Open is resolved here; an unknown filter column throws after the rows
    // are already fetched.
    ResolveFilter();
    First();
}

void TOracleDataSet::Close() {
    FColumns.clear();
    FRows.clear();
    FIndexes.clear();
    FVisible.clear();
    FActive = false;
    FPos = 0;
}

// Example: "OWNER = 'SCOTT' and NAME='O''X'" gives the tests (OWNER, SCOTT) and (NAME, O'X).
void TOracleDataSet::SetFilter(const std::string& Text) {
    // Grammar: test { AND test }, test = identifier '=' quoted-literal.
    std::vector<std::pair<std::string, std::string>> Tests;
    size_t I = 0, N = Text.size();
    auto SkipBlanks = [&] {
        while (I < N && static_cast<unsigned char>(Text[I]) <= 0x20) ++I;
    };
    // Every failure throws before any member changes, so the previous filter stays in force.
    auto Fail = [&]() -> void { throw EOracleError("Invalid filter: " + Text); };
    SkipBlanks();
    while (I < N) {
        size_t B = I;
        // Identifiers take letters, digits, '_', '$' and '#'.
        while (I < N && (std::isalnum(static_cast<unsigned char>(Text[I])) || Text[I] == '_' || Text[I] == '$' ||
                         Text[I] == '#'))
            ++I;
        if (B == I) Fail();
        std::string Name = Upper(Text.substr(B, I - B));
        SkipBlanks();
        if (I >= N || Text[I] != '=') Fail();
        ++I;
        SkipBlanks();
        if (I >= N || Text[I] != '\'') Fail();
        ++I;
        std::string Value;
        for (;;) {
            if (I >= N) Fail();
            if (Text[I] == '\'') {
                if (I + 1 < N && Text[I + 1] == '\'') {
                    Value.push_back('\'');
                    I += 2;
                    continue;
                }
                ++I;
                break;
            }
            Value.push_back(Text[I++]);
        }
        Tests.emplace_back(Name, Value);
        SkipBlanks();
        if (I < N) {
            // AND may be in any case but needs a blank after it: "ANDX" fails, and a trailing
            // "AND" with nothing after it fails too.
            if (N - I < 3 || Upper(Text.substr(I, 3)) != "AND") Fail();
            I += 3;
            if (I < N && static_cast<unsigned char>(Text[I]) > 0x20) Fail();
            SkipBlanks();
            if (I >= N) Fail();
        }
    }
    // Blank text parses to no tests, which shows every row even when filtered.
    FFilterText = Text;
    FNamedTests = std::move(Tests);
    ResolveFilter();
    First();
}

void TOracleDataSet::ResolveFilter() {
    FTests.clear();
    // On a closed set the named tests wait; Open calls this again.
    if (!FActive) return;
    for (auto& T : FNamedTests) {
        int C = FindColumn(FColumns, T.first);
        if (C < 0) throw EOracleError("Filter field " + T.first + " does not exist");
        FTests.emplace_back(C, T.second);
    }
    RebuildVisible();
}

void TOracleDataSet::SetFiltered(bool Value) {
    // Turning the filter on or off keeps the indexes and only rebuilds the visible list.
    FFiltered = Value;
    RebuildVisible();
    First();
}

// The filter of a detail data set is changed once per object while the rows
// stay the same, so an index per filtered column keeps each change cheap.
// The rows come from the first test's value; any further tests are checked
// row by row.
void TOracleDataSet::RebuildVisible() {
    FVisible.clear();
    if (!FActive || !FFiltered || FTests.empty()) return;
    const auto& [Column, Value] = FTests.front();
    TColumnIndex& Index = FIndexes[Column];
    // A size mismatch means this column has no index for the current rows (FIndexes is cleared on
    // each Open), so it is built once per column per fetch.
    if (Index.Next.size() != FRows.size()) {
        Index.First.reserve(FRows.size());
        Index.Next.assign(FRows.size(), NoRow);
        // The backward walk moves each row to the head of its chain, leaving chains in ascending
        // order: a value at rows 0, 2 and 5 gives First = 0, Next[0] = 2, Next[2] = 5, Next[5] =
        // NoRow.
        for (size_t R = FRows.size(); R-- > 0;) {
            // The keys view the strings inside FRows, valid only while those rows stay unchanged.
            const auto [It, New] = Index.First.try_emplace(std::string_view(FRows[R][size_t(Column)]), R);
            if (!New) {
                Index.Next[R] = It->second;
                It->second = R;
            }
        }
    }
    // A value no row holds gives an empty visible list.
    const auto It = Index.First.find(std::string_view(Value));
    for (size_t R = It == Index.First.end() ? NoRow : It->second; R != NoRow; R = Index.Next[R]) {
        bool Ok = true;
        // Only the first test uses the index; the rest are checked against each row of its chain.
        for (size_t T = 1; T < FTests.size() && Ok; ++T)
            Ok = FRows[R][size_t(FTests[T].first)] == FTests[T].second;
        if (Ok) FVisible.push_back(R);
    }
}

int TOracleDataSet::RecordCount() const { return FActive ? int(VisibleCount()) : 0; }

int TOracleDataSet::FieldIndex(const std::string& Name) const { return FindColumn(FColumns, Name); }

std::string TOracleDataSet::FieldByName(const std::string& Name) const {
    if (!FActive) throw EOracleError("Data set is not open");
    int C = FieldIndex(Name);
    if (C < 0) throw EOracleError("Field " + Name + " does not exist");
    // Past the last visible row the value is empty.
    if (Eof()) return {};
    // RowAt maps the visible position to the row's place in FRows.
    return FRows[RowAt(FPos)][C];
}

void TOracleDataSet::FailFieldValue() const {
    // Called by the inline FieldValue, this separates a closed set from a bad index in the
    // message.
    if (!FActive) throw EOracleError("Data set is not open");
    throw EOracleError("Field index out of range");
}

}  // namespace ora
