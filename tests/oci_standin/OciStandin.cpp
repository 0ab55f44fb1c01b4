// A stand-in for the Oracle client library, for tests only: it exports the
// entry points the driver uses and answers them from SQLite dictionary files.
// Net aliases map to files, accounts are registered by the test, and any call
// can be made to fail. Every handle it gives out is counted until freed, so a
// test can tell whether the driver released everything; handles are children
// of their environment and go with it, as the client's do. What a real client
// would not survive (a statement freed after its session ended, an exception
// thrown through it from a callback) is refused and recorded as misuse.
#include "OciStandinHandles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <type_traits>

using namespace oci;
using namespace standin;

namespace standin {

// Upper-cases byte by byte, casting to unsigned char so bytes above 0x7F are valid arguments to
// toupper. Aliases, users, placeholders and column names all pass through it, which makes those
// lookups ignore case.
std::string Upper(std::string S) {
    for (char& C : S) C = char(std::toupper(static_cast<unsigned char>(C)));
    return S;
}

// Raised by every THandle constructor and lowered by every destructor; StandinReset leaves it
// untouched.
int LiveHandles = 0;

// A handle with a parent registers itself in that environment's Children set.
THandle::THandle(ub4 T, TEnv* P) : Type(T), Parent(P) {
    ++LiveHandles;
    if (Parent) Parent->Children.insert(this);
}
// Leaves its parent's set and zeroes Tag, so checks against Magic made on this object fail from
// this point.
THandle::~THandle() {
    if (Parent) Parent->Children.erase(this);
    Tag = 0;
    --LiveHandles;
}

// ---- test controls ------------------------------------------------------------

struct TFailRule {
    // An absolute call count: StandinFailAt and StandinWarnAt add the calls already made, so the
    // rule fires on one exact call.
    int Occurrence;
    int Code;
    std::string Text;
    // OCI_SUCCESS_WITH_INFO here means a warning: the call still completes.
    sword Status = OCI_ERROR;  // OCI_SUCCESS_WITH_INFO: a warning, the call done
};

std::map<std::string, std::string> Aliases;  // upper-case alias -> file
std::map<std::string, std::string> Logins;   // upper-case user -> password
std::map<std::string, std::string> SessionSettings;
// One rule per entry name; a newer rule for the same entry replaces the older one.
std::map<std::string, TFailRule> FailRules;
// Counts per entry name. OCIHandleFree also counts statement frees under a key of their own.
std::map<std::string, int> Calls;
// Filled by the TSvc constructor; entries are erased through EndSession.
std::map<long, TSvc*> Sessions;  // live sessions by id
// Never reset, so ids stay unique across StandinReset, and no session gets 0; a statement with
// SessionId 0 has never run.
long LastSessionId = 0;
// The character set id the last OCIEnvNlsCreate asked for, recorded before any forcing.
ub2 LastCharset = 0;
ub2 ForcedCharset = 0;
int PieceReports = 0;
// Keyed only by position, across all statements, so each define overwrites the entry for its
// position.
std::map<ub4, sb4> DefineSizes;  // position -> value size of the latest define
// Holds only the first misuse reported, through Misused.
std::string Misuse;

// Each service context takes the next id and enters Sessions as soon as it is built.
TSvc::TSvc(TEnv* P) : THandle(OCI_HTYPE_SVCCTX, P), Id(++LastSessionId) { Sessions[Id] = this; }
void EndSession(long Id) { Sessions.erase(Id); }
bool SessionLive(long Id) { return Sessions.count(Id) != 0; }
int PieceReportMode() { return PieceReports; }

// Later reports are dropped, so a test sees the earliest misuse.
void Misused(const std::string& What) {
    if (Misuse.empty()) Misuse = What;
}

// Bytes per character at most, of the character sets a test may choose.
sb4 MaxBytesOf(ub2 Charset) {
    // Any id not listed, including 0, gets 1.
    switch (Charset) {
    case 871:  // UTF8
        return 3;
    case 873:  // AL32UTF8
    case 854:  // ZHS32GB18030
    case 860:  // ZHT32EUC
        return 4;
    case 830:  // JA16EUC
        return 3;
    case 832: case 840: case 846: case 850: case 852: case 865: case 867:  // the other Asian sets
        return 2;
    default:
        return 1;
    }
}

// The character sets this client knows, by Oracle name.
const std::map<std::string, ub2> CharsetIds = {
    {"US7ASCII", 1},        {"WE8ISO8859P1", 31},  {"EE8ISO8859P2", 32}, {"CL8ISO8859P5", 35},
    {"WE8ISO8859P15", 46},  {"CL8MSWIN1251", 171}, {"WE8MSWIN1252", 178}, {"UTF8", 871},
    {"AL32UTF8", 873},      {"TH8TISASCII", 41},   {"JA16EUC", 830},     {"JA16SJIS", 832},
    {"KO16KSC5601", 840},   {"KO16MSWIN949", 846}, {"ZHS16CGB231280", 850}, {"ZHS16GBK", 852},
    {"ZHS32GB18030", 854},  {"ZHT32EUC", 860},     {"ZHT16BIG5", 865},   {"ZHT16MSWIN950", 867},
};

// A linear scan over the ids in CharsetIds, since that map is keyed by name.
bool KnownCharset(ub2 Id) {
    for (const auto& [Name, Known] : CharsetIds)
        if (Known == Id) return true;
    return false;
}

// Records text only on a live handle (Tag equal to Magic) and returns OCI_ERROR either way, so
// callers can return its result directly. Code 1017 gives "ORA-01017: " followed by Text.
sword SetError(void* ErrHandle, int Code, const std::string& Text) {
    if (auto* H = static_cast<THandle*>(ErrHandle); H && H->Tag == Magic) {
        char Prefix[16];
        std::snprintf(Prefix, sizeof Prefix, "ORA-%05d: ", Code);
        H->ErrCode = Code;
        H->ErrText = Prefix + Text;
    }
    return OCI_ERROR;
}

// Counts the call and tells whether the test asked it to fail now.
bool Injected(const char* Entry, void* ErrHandle) {
    // Every call is counted, including calls that then succeed. A rule fires only when its status
    // is OCI_ERROR and its occurrence equals this count. After two OCILogon calls,
    // StandinFailAt("OCILogon", 1, ...) stores 3, so the next logon fails.
    int N = ++Calls[Entry];
    auto It = FailRules.find(Entry);
    if (It == FailRules.end() || It->second.Occurrence != N || It->second.Status != OCI_ERROR) return false;
    SetError(ErrHandle, It->second.Code, It->second.Text);
    return true;
}

// Whether the test asked the call just counted to end with a warning.
bool Warned(const char* Entry, void* ErrHandle) {
    // Does not count the call itself; it reads the count that Injected has just raised for the
    // same entry, so it must come after Injected.
    auto It = FailRules.find(Entry);
    if (It == FailRules.end() || It->second.Occurrence != Calls[Entry] || It->second.Status != OCI_SUCCESS_WITH_INFO)
        return false;
    SetError(ErrHandle, It->second.Code, It->second.Text);
    return true;
}

// Placeholders of a statement: a colon and a name outside quotes and comments.
std::vector<std::string> ScanPlaceholders(const std::string& Sql) {
    // Text from a quote to its matching quote is skipped, and so is a -- comment up to its
    // newline. ":a1 = :b_2" yields A1 then B_2. A colon followed by no name character, as in ":=",
    // adds nothing. Repeated names are kept.
    std::vector<std::string> Names;
    for (size_t I = 0; I < Sql.size(); ++I) {
        char C = Sql[I];
        if (C == '\'' || C == '"') {
            size_t E = Sql.find(C, I + 1);
            I = E == std::string::npos ? Sql.size() : E;
        } else if (C == '-' && I + 1 < Sql.size() && Sql[I + 1] == '-') {
            size_t E = Sql.find('\n', I);
            I = E == std::string::npos ? Sql.size() : E;
        } else if (C == ':') {
            size_t B = I + 1, E = B;
            while (E < Sql.size() && (std::isalnum(static_cast<unsigned char>(Sql[E])) || Sql[E] == '_')) ++E;
            if (E > B) Names.push_back(Upper(Sql.substr(B, E - B)));
            I = E - 1;
        }
    }
    return Names;
}

// Skips leading white space, then takes letters only: "  select*" gives SELECT. Text starting with
// a comment gives an empty word.
std::string FirstWord(const std::string& Sql) {
    size_t B = 0;
    while (B < Sql.size() && std::isspace(static_cast<unsigned char>(Sql[B]))) ++B;
    size_t E = B;
    while (E < Sql.size() && std::isalpha(static_cast<unsigned char>(Sql[E]))) ++E;
    return Upper(Sql.substr(B, E - B));
}

// Declared types that name an object type of the server.
const char* const ObjectTypes[] = {"XMLTYPE", "SDO_GEOMETRY"};

// Oracle's description of a column from its declared SQLite type. Besides
// the usual names, LONG RAW, BLOB, BFILE, CURSOR and the object types above
// describe as the server's types of those names.
void DescribeColumn(sqlite3_stmt* Q, int I, bool HasRow, TParam& P) {
    // The order of the tests matters. "CHAR(10)" begins with CHAR and becomes fixed-width size 10;
    // "VARCHAR2(30)" only contains CHAR and becomes variable size 30. A column with no declared
    // type is numeric only when the current row holds a number there.
    const char* Decl = sqlite3_column_decltype(Q, I);
    std::string D = Decl ? Upper(Decl) : "";
    int Size = 0;
    // atoi reads the digits after the first '(': "NUMBER(10,2)" gives 10.
    if (size_t Open = D.find('('); Open != std::string::npos) Size = std::atoi(D.c_str() + Open + 1);
    P.CharSize = 0;
    if (D == "LONG") {
        P.DataType = SQLT_LNG;
        P.DataSize = 0;
    } else if (D == "LONG RAW") {
        P.DataType = SQLT_LBI;
        P.DataSize = 0;
    } else if (D == "BLOB" || D == "BFILE" || D == "CURSOR") {
        P.DataType = D == "BLOB" ? SQLT_BLOB : D == "BFILE" ? SQLT_BFILEE : SQLT_RSET;
        P.DataSize = D == "CURSOR" ? 0 : 86;
    } else if (std::find(std::begin(ObjectTypes), std::end(ObjectTypes), D) != std::end(ObjectTypes)) {
        P.DataType = SQLT_NTY;
        P.DataSize = 2000;
        P.TypeName = D;
    } else if (D.rfind("CHAR", 0) == 0) {
        P.DataType = SQLT_AFC;
        P.DataSize = ub2(Size ? Size : 1);
    } else if (D.find("CHAR") != std::string::npos) {
        P.DataType = SQLT_CHR;
        P.DataSize = ub2(Size ? Size : 4000);
    } else if (D.find("INT") != std::string::npos || D.find("NUMBER") != std::string::npos) {
        P.DataType = SQLT_NUM;
        P.DataSize = 22;
    } else if (D == "DATE") {
        P.DataType = SQLT_DAT;
        P.DataSize = 7;
    } else if (D.empty() && HasRow &&
               (sqlite3_column_type(Q, I) == SQLITE_INTEGER || sqlite3_column_type(Q, I) == SQLITE_FLOAT)) {
        P.DataType = SQLT_NUM;
        P.DataSize = 22;
    } else {
        P.DataType = SQLT_CHR;
        P.DataSize = 4000;
    }
    // The dictionary's strings are single-byte on the server: as many
    // characters as bytes.
    if (P.DataType == SQLT_CHR || P.DataType == SQLT_AFC) P.CharSize = P.DataSize;
    const char* Name = sqlite3_column_name(Q, I);
    // Column names are upper-cased, as the server reports unquoted names.
    P.Name = Upper(Name ? Name : "");
}

// Steps once and records whether a row came back. Any result other than a row or done becomes
// error 604 with SQLite's message from the session's database.
sword Step(TStmt* S, TErr* E) {
    int Rc = sqlite3_step(S->Query);
    S->HasRow = Rc == SQLITE_ROW;
    if (Rc != SQLITE_ROW && Rc != SQLITE_DONE) return SetError(E, 604, sqlite3_errmsg(S->Svc->Db));
    return OCI_SUCCESS;
}

}  // namespace

// ---- entry points ----------------------------------------------------------------

#ifdef STANDIN_NEEDS_SIBLING
// A copy of the client that, like Oracle's own, needs a library of its folder.
extern "C" int StandinSiblingMark();
#endif

// The environment is created and returned before the injection and charset checks, so on failure
// the caller still holds a handle carrying the error text and must free it.
STANDIN_EXPORT sword OCIEnvNlsCreate(OCIEnv** envhpp, ub4 mode, void* ctxp, void* (*malocfp)(void*, size_t),
                                     void* (*ralocfp)(void*, void*, size_t), void (*mfreefp)(void*, void*),
                                     size_t xtramemsz, void** usrmempp, ub2 charset, ub2 ncharset) {
    if (!envhpp) return OCI_INVALID_HANDLE;
#ifdef STANDIN_NEEDS_SIBLING
    if (StandinSiblingMark() != 1) return OCI_ERROR;
#endif
    auto* Env = new TEnv;
    *envhpp = reinterpret_cast<OCIEnv*>(Env);
    // Recorded before any check, so a test can read the requested id even when creation fails.
    LastCharset = charset;
    if (Injected("OCIEnvNlsCreate", Env)) return OCI_ERROR;
    // 0 leaves the choice to the client (NLS_LANG), which this one does not read.
    if (charset != 0 && !KnownCharset(charset))
        return SetError(Env, 12705, "Cannot access NLS data files or invalid environment specified");
    // A forced set replaces the requested one; with neither, Charset stays 0 and MaxBytesOf
    // reports 1.
    Env->Charset = ForcedCharset ? ForcedCharset : charset;
    return OCI_SUCCESS;
}

// Returns 0 for an invalid environment, a null name or an unknown name. The call is counted but
// never injected.
STANDIN_EXPORT ub2 OCINlsCharSetNameToId(void* envhp, const OraText* name) {
    if (!As<TEnv>(envhp, OCI_HTYPE_ENV) || !name) return 0;
    ++Calls["OCINlsCharSetNameToId"];
    auto It = CharsetIds.find(Upper(reinterpret_cast<const char*>(name)));
    return It == CharsetIds.end() ? 0 : It->second;
}

// Only error and statement handles can be made here, and both are children of the environment.
// Service contexts come only from OCILogon.
STANDIN_EXPORT sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t, void**) {
    auto* Env = As<TEnv>(parenth, OCI_HTYPE_ENV);
    if (!Env || !hndlpp) return OCI_INVALID_HANDLE;
    if (Injected("OCIHandleAlloc", Env)) return OCI_ERROR;
    switch (type) {
    case OCI_HTYPE_ERROR:
        *hndlpp = static_cast<THandle*>(new TErr(Env));
        return OCI_SUCCESS;
    case OCI_HTYPE_STMT:
        *hndlpp = static_cast<THandle*>(new TStmt(Env));
        return OCI_SUCCESS;
    default:
        return OCI_INVALID_HANDLE;
    }
}

STANDIN_EXPORT sword OCIHandleFree(void* hndlp, ub4 type) {
    auto* H = static_cast<THandle*>(hndlp);
    // Service contexts are refused here; they are released only through OCILogoff. Calls rejected
    // at this check are not counted.
    if (!H || H->Tag != Magic || H->Type != type || type == OCI_HTYPE_SVCCTX) return OCI_INVALID_HANDLE;
    ++Calls["OCIHandleFree"];
    if (type == OCI_HTYPE_STMT) {
        ++Calls["OCIHandleFree(OCI_HTYPE_STMT)"];
        // A statement belongs to the session it ran on; once that has ended
        // the client has released it already.
        auto* S = static_cast<TStmt*>(H);
        // A statement that never ran has SessionId 0 and is freed normally.
        if (S->SessionId && !SessionLive(S->SessionId)) {
            Misused("OCIHandleFree of a statement whose session had ended");
            return OCI_INVALID_HANDLE;
        }
    }
    delete H;
    return OCI_SUCCESS;
}

STANDIN_EXPORT sword OCIDescriptorFree(void* descp, ub4 type) {
    auto* P = As<TParam>(descp, type);
    // Only parameter descriptors can be freed.
    if (!P || type != OCI_DTYPE_PARAM) return OCI_INVALID_HANDLE;
    ++Calls["OCIDescriptorFree"];
    delete P;
    return OCI_SUCCESS;
}

// Only record 1 exists. A handle with no error gives OCI_NO_DATA. Reading does not clear the
// error, so repeated calls return the same one.
STANDIN_EXPORT sword OCIErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp, ub4 bufsiz,
                                 ub4 type) {
    auto* H = static_cast<THandle*>(hndlp);
    if (!H || H->Tag != Magic || H->Type != type || recordno != 1) return OCI_INVALID_HANDLE;
    // A null error handle is passed, so an injected failure here records no text anywhere.
    if (Injected("OCIErrorGet", nullptr)) return OCI_ERROR;
    if (H->ErrCode == 0) return OCI_NO_DATA;
    if (errcodep) *errcodep = H->ErrCode;
    if (bufp && bufsiz) {
        std::string Text = H->ErrText + "\n";
        // The newline is added, then the text is cut to bufsiz - 1 bytes and terminated: with
        // bufsiz 8, "ORA-01017: ..." becomes "ORA-010".
        size_t N = std::min<size_t>(Text.size(), bufsiz - 1);
        std::memcpy(bufp, Text.data(), N);
        bufp[N] = 0;
    }
    return OCI_SUCCESS;
}

// The alias is checked before the credentials. User and alias ignore case; the password is
// compared exactly. Svc is held in a unique_ptr, so every early return below frees it.
STANDIN_EXPORT sword OCILogon(OCIEnv* envhp, OCIError* errhp, OCISvcCtx** svchp, const OraText* username, ub4 uname_len,
                              const OraText* password, ub4 passwd_len, const OraText* dbname, ub4 dbname_len) {
    auto* E = As<TErr>(errhp, OCI_HTYPE_ERROR);
    auto* Env = As<TEnv>(envhp, OCI_HTYPE_ENV);
    if (!Env || !E || !svchp) return OCI_INVALID_HANDLE;
    if (Injected("OCILogon", E)) return OCI_ERROR;
    std::string User = Upper(std::string(reinterpret_cast<const char*>(username), uname_len));
    std::string Password(reinterpret_cast<const char*>(password), passwd_len);
    std::string Alias = Upper(std::string(reinterpret_cast<const char*>(dbname), dbname_len));
    auto A = Aliases.find(Alias);
    if (A == Aliases.end()) return SetError(E, 12154, "TNS:could not resolve the connect identifier specified");
    auto L = Logins.find(User);
    if (L == Logins.end() || L->second != Password) return SetError(E, 1017, "invalid username/password; logon denied");

    auto Svc = std::make_unique<TSvc>(Env);
    Svc->User = User;
    // The alias's file opens read-only, so statements that write fail in SQLite.
    if (sqlite3_open_v2(A->second.c_str(), &Svc->Db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return SetError(E, 12541, "TNS:no listener");
    // TAVREL_USER() returns the logged-on user name in upper case, so SQL in the dictionary file
    // can use the session's user.
    sqlite3_create_function_v2(
        Svc->Db, "TAVREL_USER", 0, SQLITE_UTF8 | SQLITE_DETERMINISTIC, Svc.get(),
        [](sqlite3_context* C, int, sqlite3_value**) {
            auto* S = static_cast<TSvc*>(sqlite3_user_data(C));
            sqlite3_result_text(C, S->User.c_str(), int(S->User.size()), SQLITE_TRANSIENT);
        },
        nullptr, nullptr, nullptr);
    // Attaches the same file under the name SYS, so names qualified with SYS. resolve. The results
    // of these calls are not checked.
    sqlite3_stmt* Attach = nullptr;
    sqlite3_prepare_v2(Svc->Db, "ATTACH DATABASE ?1 AS SYS", -1, &Attach, nullptr);
    sqlite3_bind_text(Attach, 1, A->second.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(Attach);
    sqlite3_finalize(Attach);
    *svchp = reinterpret_cast<OCISvcCtx*>(static_cast<THandle*>(Svc.release()));
    return OCI_SUCCESS;
}

// errhp is not validated before Injected; SetError writes to it only when its tag is live.
STANDIN_EXPORT sword OCILogoff(OCISvcCtx* svchp, OCIError* errhp) {
    auto* S = As<TSvc>(svchp, OCI_HTYPE_SVCCTX);
    if (!S) return OCI_INVALID_HANDLE;
    // A failed log-off (a lost connection) still releases the session.
    bool Fail = Injected("OCILogoff", errhp);
    // Deleting the context ends its session, so statements that ran on it are refused from then on
    // by OCIHandleFree.
    delete S;
    return Fail ? OCI_ERROR : OCI_SUCCESS;
}

STANDIN_EXPORT sword OCIStmtPrepare(OCIStmt* stmtp, OCIError* errhp, const OraText* stmt, ub4 stmt_len, ub4 language,
                                    ub4 mode) {
    auto* S = As<TStmt>(stmtp, OCI_HTYPE_STMT);
    auto* E = As<TErr>(errhp, OCI_HTYPE_ERROR);
    if (!S || !E) return OCI_INVALID_HANDLE;
    if (Injected("OCIStmtPrepare", E)) return OCI_ERROR;
    // Preparing again clears earlier binds, defines and results, so binds must be made after each
    // prepare.
    S->Reset();
    S->Binds.clear();
    S->Defines.clear();
    S->Sql.assign(reinterpret_cast<const char*>(stmt), stmt_len);
    S->Placeholders = ScanPlaceholders(S->Sql);
    std::string W = FirstWord(S->Sql);
    // Statements starting with SELECT or WITH are queries, ALTER gets 7, which OCIStmtExecute
    // treats as a session setting, and anything else gets 2.
    S->StmtType = W == "SELECT" || W == "WITH" ? OCI_STMT_SELECT : W == "ALTER" ? 7 : 2;
    return OCI_SUCCESS;
}

STANDIN_EXPORT sword OCIBindByName(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp, const OraText* placeholder,
                                   sb4 placeh_len, void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* alenp,
                                   ub2* rcodep, ub4 maxarr_len, ub4* curelep, ub4 mode) {
    auto* S = As<TStmt>(stmtp, OCI_HTYPE_STMT);
    auto* E = As<TErr>(errhp, OCI_HTYPE_ERROR);
    if (!S || !E || !bindp) return OCI_INVALID_HANDLE;
    if (Injected("OCIBindByName", E)) return OCI_ERROR;
    std::string Name = Upper(std::string(reinterpret_cast<const char*>(placeholder), size_t(placeh_len)));
    // The name must keep its leading colon and must occur in the prepared text; both failures
    // return 1036.
    if (Name.empty() || Name[0] != ':') return SetError(E, 1036, "illegal variable name/number");
    Name.erase(0, 1);
    if (std::find(S->Placeholders.begin(), S->Placeholders.end(), Name) == S->Placeholders.end())
        return SetError(E, 1036, "illegal variable name/number");
    // Only character binds are accepted.
    if (dty != SQLT_CHR) return SetError(E, 3115, "unsupported network datatype or representation");
    auto B = std::make_unique<TBind>();
    B->Name = Name;
    // The pointer to the caller's buffer is stored, not the text, so the buffer is read at execute
    // time and must live until then.
    B->Value = static_cast<const char*>(valuep);
    B->Size = value_sz;
    B->Type = dty;
    *bindp = reinterpret_cast<OCIBind*>(B.get());
    S->Binds.push_back(std::move(B));
    return OCI_SUCCESS;
}

STANDIN_EXPORT sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                                    const OCISnapshot*, OCISnapshot*, ub4 mode) {
    auto* Svc = As<TSvc>(svchp, OCI_HTYPE_SVCCTX);
    auto* S = As<TStmt>(stmtp, OCI_HTYPE_STMT);
    auto* E = As<TErr>(errhp, OCI_HTYPE_ERROR);
    if (!Svc || !S || !E) return OCI_INVALID_HANDLE;
    if (Injected("OCIStmtExecute", E)) return OCI_ERROR;
    if (Svc->Killed) return SetError(E, 3113, "end-of-file on communication channel");
    // Non-queries must run at least once; a query may pass 0.
    if (S->StmtType != OCI_STMT_SELECT && iters == 0) return SetError(E, 24333, "zero iteration count");
    S->Reset();
    S->Svc = Svc;
    // Tying the statement to this session is what lets OCIHandleFree detect a free after the
    // session has ended.
    S->SessionId = Svc->Id;
    if (S->StmtType == 7) {
        // Only session settings are understood: ALTER SESSION SET NAME=VALUE
        std::string U = Upper(S->Sql);
        size_t Set = U.find(" SET "), Eq = U.find('=');
        if (U.find("ALTER SESSION") == std::string::npos || Set == std::string::npos || Eq == std::string::npos)
            return SetError(E, 922, "missing or invalid option");
        auto Trim = [](std::string T) {
            T.erase(0, T.find_first_not_of(" \t\r\n"));
            T.erase(T.find_last_not_of(" \t\r\n;") + 1);
            return T;
        };
        // Set + 5 skips " SET "; the key runs up to the first '=' and the value is the rest of the
        // text.
        SessionSettings[Trim(U.substr(Set + 5, Eq - Set - 5))] = Trim(U.substr(Eq + 1));
        S->Executed = true;
        return OCI_SUCCESS;
    }
    if (sqlite3_prepare_v2(Svc->Db, S->Sql.c_str(), int(S->Sql.size()), &S->Query, nullptr) != SQLITE_OK)
        return SetError(E, 900, std::string("invalid SQL statement: ") + sqlite3_errmsg(Svc->Db));
    // Empty SQL prepares without error but leaves no statement.
    if (!S->Query) return SetError(E, 900, "invalid SQL statement");
    // SQLite names keep their colon, so it is dropped and the name upper-cased before matching
    // binds. With two binds of the same name, the first one made is used.
    for (int I = 1; I <= sqlite3_bind_parameter_count(S->Query); ++I) {
        const char* P = sqlite3_bind_parameter_name(S->Query, I);
        std::string Name = Upper(P ? P + 1 : "");
        auto B = std::find_if(S->Binds.begin(), S->Binds.end(), [&](auto& X) { return X->Name == Name; });
        if (B == S->Binds.end()) return SetError(E, 1008, "not all variables bound");
        // An empty string is NULL to Oracle.
        if ((*B)->Size <= 0)
            sqlite3_bind_null(S->Query, I);
        else
            sqlite3_bind_text(S->Query, I, (*B)->Value, (*B)->Size, SQLITE_TRANSIENT);
    }
    // One step runs at execute time, so the first row is ready and columns with no declared type
    // can be described from its values.
    if (Step(S, E) != OCI_SUCCESS) return OCI_ERROR;
    S->Executed = true;
    return OCI_SUCCESS;
}

// Statement attributes are checked first, then descriptor attributes. Any other handle gives
// OCI_INVALID_HANDLE.
STANDIN_EXPORT sword OCIAttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype,
                                OCIError* errhp) {
    auto* E = As<TErr>(errhp, OCI_HTYPE_ERROR);
    if (!E || !attributep) return OCI_INVALID_HANDLE;
    if (Injected("OCIAttrGet", E)) return OCI_ERROR;
    if (auto* S = As<TStmt>(trgthndlp, OCI_HTYPE_STMT); S && trghndltyp == OCI_HTYPE_STMT) {
        switch (attrtype) {
        case OCI_ATTR_STMT_TYPE:
            *static_cast<ub2*>(attributep) = S->StmtType;
            return OCI_SUCCESS;
        case OCI_ATTR_PARAM_COUNT:
            // An executed ALTER has no SQLite statement and reports 0 columns.
            if (!S->Executed) return SetError(E, 24338, "statement handle not executed");
            *static_cast<ub4*>(attributep) = S->Query ? ub4(sqlite3_column_count(S->Query)) : 0;
            return OCI_SUCCESS;
        case OCI_ATTR_ROWS_FETCHED:
            *static_cast<ub4*>(attributep) = S->RowsFetched;
            return OCI_SUCCESS;
        }
        return SetError(E, 24315, "illegal attribute type");
    }
    if (auto* P = As<TParam>(trgthndlp, OCI_DTYPE_PARAM); P && trghndltyp == OCI_DTYPE_PARAM) {
        switch (attrtype) {
        case OCI_ATTR_DATA_TYPE:
            *static_cast<ub2*>(attributep) = P->DataType;
            return OCI_SUCCESS;
        case OCI_ATTR_DATA_SIZE:
            *static_cast<ub2*>(attributep) = P->DataSize;
            return OCI_SUCCESS;
        case OCI_ATTR_CHAR_SIZE:
            *static_cast<ub2*>(attributep) = P->CharSize;
            return OCI_SUCCESS;
        case OCI_ATTR_TYPE_NAME:
            // Only object-typed columns have a type name.
            if (P->DataType != SQLT_NTY) return SetError(E, 24315, "illegal attribute type");
            *static_cast<const OraText**>(attributep) = reinterpret_cast<const OraText*>(P->TypeName.c_str());
            if (sizep) *sizep = ub4(P->TypeName.size());
            return OCI_SUCCESS;
        case OCI_ATTR_NAME:
            *static_cast<const OraText**>(attributep) = reinterpret_cast<const OraText*>(P->Name.c_str());
            if (sizep) *sizep = ub4(P->Name.size());
            return OCI_SUCCESS;
        }
        return SetError(E, 24315, "illegal attribute type");
    }
    return OCI_INVALID_HANDLE;
}

STANDIN_EXPORT sword OCIAttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype,
                                OCIError* errhp) {
    auto* E = As<TErr>(errhp, OCI_HTYPE_ERROR);
    auto* S = As<TStmt>(trgthndlp, OCI_HTYPE_STMT);
    if (!E || !S || trghndltyp != OCI_HTYPE_STMT || !attributep) return OCI_INVALID_HANDLE;
    if (Injected("OCIAttrSet", E)) return OCI_ERROR;
    // Only a ub4 prefetch row count is accepted, and its value is ignored.
    if (attrtype != OCI_ATTR_PREFETCH_ROWS || size != sizeof(ub4)) return SetError(E, 24315, "illegal attribute type");
    return OCI_SUCCESS;
}

STANDIN_EXPORT sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos) {
    auto* S = As<TStmt>(hndlp, OCI_HTYPE_STMT);
    auto* E = As<TErr>(errhp, OCI_HTYPE_ERROR);
    if (!S || !E || htype != OCI_HTYPE_STMT || !parmdpp) return OCI_INVALID_HANDLE;
    if (Injected("OCIParamGet", E)) return OCI_ERROR;
    // Positions are 1-based and need an executed query; an ALTER has no columns to describe.
    if (!S->Query || pos < 1 || int(pos) > sqlite3_column_count(S->Query))
        return SetError(E, 24334, "no descriptor for this position");
    // A new counted descriptor, which the caller releases with OCIDescriptorFree.
    auto* P = new TParam;
    DescribeColumn(S->Query, int(pos) - 1, S->HasRow, *P);
    *parmdpp = static_cast<THandle*>(P);
    return OCI_SUCCESS;
}

STANDIN_EXPORT sword OCIDefineByPos(OCIStmt* stmtp, OCIDefine** defnpp, OCIError* errhp, ub4 position, void* valuep,
                                    sb4 value_sz, ub2 dty, void* indp, ub2* rlenp, ub2* rcodep, ub4 mode) {
    auto* S = As<TStmt>(stmtp, OCI_HTYPE_STMT);
    auto* E = As<TErr>(errhp, OCI_HTYPE_ERROR);
    if (!S || !E || !defnpp) return OCI_INVALID_HANDLE;
    if (Injected("OCIDefineByPos", E)) return OCI_ERROR;
    if (position < 1) return SetError(E, 24334, "no descriptor for this position");
    bool Dynamic = mode & OCI_DYNAMIC_FETCH;
    // Dynamic defines may omit the buffer; the others need a buffer of positive size.
    if (!Dynamic && (!valuep || value_sz <= 0)) return SetError(E, 24338, "invalid define buffer");
    if (dty != SQLT_CHR && dty != SQLT_LNG) return SetError(E, 3115, "unsupported network datatype or representation");
    auto D = std::make_unique<TDefine>();
    D->Position = position;
    D->Buf = static_cast<char*>(valuep);
    D->Size = value_sz;
    D->Type = dty;
    D->Ind = static_cast<sb2*>(indp);
    D->Len = rlenp;
    D->RCode = rcodep;
    D->Dynamic = Dynamic;
    // Recorded for dynamic defines too, with whatever size was passed.
    DefineSizes[position] = value_sz;
    *defnpp = reinterpret_cast<OCIDefine*>(D.get());
    // A new define at a position destroys the earlier one there, so a pointer the caller kept to
    // it is no longer valid.
    S->Defines.erase(
        std::remove_if(S->Defines.begin(), S->Defines.end(), [&](auto& X) { return X->Position == position; }),
        S->Defines.end());
    S->Defines.push_back(std::move(D));
    return OCI_SUCCESS;
}

STANDIN_EXPORT sword OCIDefineDynamic(OCIDefine* defnp, OCIError* errhp, void* octxp, OCICallbackDefine ocbfp) {
    auto* D = reinterpret_cast<TDefine*>(defnp);
    auto* E = As<TErr>(errhp, OCI_HTYPE_ERROR);
    if (!D || !E) return OCI_INVALID_HANDLE;
    if (Injected("OCIDefineDynamic", E)) return OCI_ERROR;
    // Callbacks attach only to defines made in dynamic mode.
    if (!D->Dynamic) return SetError(E, 24349, "define was not made for dynamic fetch");
    D->CbCtx = octxp;
    D->Cb = ocbfp;
    return OCI_SUCCESS;
}


// Checked in order: injected failure, killed session (3113), then a requested warning, which still
// counts as success.
STANDIN_EXPORT sword OCIPing(OCISvcCtx* svchp, OCIError* errhp, ub4 mode) {
    auto* S = As<TSvc>(svchp, OCI_HTYPE_SVCCTX);
    auto* E = As<TErr>(errhp, OCI_HTYPE_ERROR);
    if (!S || !E) return OCI_INVALID_HANDLE;
    if (Injected("OCIPing", E)) return OCI_ERROR;
    if (S->Killed) return SetError(E, 3113, "end-of-file on communication channel");
    return Warned("OCIPing", E) ? OCI_SUCCESS_WITH_INFO : OCI_SUCCESS;
}

STANDIN_EXPORT sword OCINlsNumericInfoGet(void* hndl, OCIError* errhp, sb4* val, ub2 item) {
    auto* Env = As<TEnv>(hndl, OCI_HTYPE_ENV);
    auto* E = As<TErr>(errhp, OCI_HTYPE_ERROR);
    if (!Env || !E || !val) return OCI_INVALID_HANDLE;
    if (Injected("OCINlsNumericInfoGet", E)) return OCI_ERROR;
    // Only the maximum bytes per character is answered, taken from the environment's set: 873
    // gives 4, 0 gives 1.
    if (item != OCI_NLS_CHARSET_MAXBYTESZ) return SetError(E, 24315, "illegal attribute type");
    *val = MaxBytesOf(Env->Charset);
    return OCI_SUCCESS;
}

// The stand-in's exports must match the driver's declarations exactly.
#define STANDIN_SAME(Name, Ret, Args) static_assert(std::is_same_v<decltype(&::Name), oci::P##Name>);
#ifndef STANDIN_WITHOUT_FETCH
// Asserts that each entry point in the driver's list has exactly the driver's pointer type; the
// checks are built only when STANDIN_WITHOUT_FETCH is not defined.
TAVREL_OCI_ENTRY_POINTS(STANDIN_SAME)
#endif

// ---- test controls ----------------------------------------------------------------

STANDIN_EXPORT void StandinReset() {
    // Clears the test controls only; live handles, the Sessions map and LastSessionId carry over.
    Aliases.clear();
    Logins.clear();
    SessionSettings.clear();
    FailRules.clear();
    Calls.clear();
    LastCharset = 0;
    ForcedCharset = 0;
    PieceReports = 0;
    DefineSizes.clear();
    Misuse.clear();
}

// The alias ignores case; the file path is stored exactly as given.
STANDIN_EXPORT void StandinServe(const char* Alias, const char* File) { Aliases[Upper(Alias)] = File; }

// The user name ignores case; the password keeps its case.
STANDIN_EXPORT void StandinAddLogin(const char* User, const char* Password) { Logins[Upper(User)] = Password; }

STANDIN_EXPORT void StandinFailAt(const char* Entry, int Occurrence, int Code, const char* Text) {
    // The occurrence is relative to calls already made: 1 fails the next call. Any earlier rule
    // for the entry, a warning included, is replaced.
    FailRules[Entry] = TFailRule{Occurrence + Calls[Entry], Code, Text};
}

// The call ends as asked but with a warning, as a password about to expire
// makes a real client's calls do.
STANDIN_EXPORT void StandinWarnAt(const char* Entry, int Occurrence, int Code, const char* Text) {
    // In this file only OCIPing checks for warnings.
    FailRules[Entry] = TFailRule{Occurrence + Calls[Entry], Code, Text, OCI_SUCCESS_WITH_INFO};
}

// Environments made from now on use this character set whatever they ask
// for, as a client configured for it would (0: as asked).
STANDIN_EXPORT void StandinForceCharset(int Charset) { ForcedCharset = ub2(Charset); }

// When values in pieces report their indicator and return code (see
// FillDynamic).
STANDIN_EXPORT void StandinPieceReports(int Mode) { PieceReports = Mode; }

// The value size given by the latest define of a select-list position.
STANDIN_EXPORT int StandinDefineSize(int Position) {
    // -1 when no define was ever made at that position since the last reset.
    auto It = DefineSizes.find(ub4(Position));
    return It == DefineSizes.end() ? -1 : It->second;
}

// The first misuse seen since the last reset; empty when none.
STANDIN_EXPORT const char* StandinMisuse() { return Misuse.c_str(); }

// Handles created and not yet destroyed; 0 once a test has released everything.
STANDIN_EXPORT int StandinLiveHandles() { return LiveHandles; }

STANDIN_EXPORT int StandinCalls(const char* Entry) {
    // 0 for an entry never called since the last reset.
    auto It = Calls.find(Entry);
    return It == Calls.end() ? 0 : It->second;
}

STANDIN_EXPORT const char* StandinSessionSetting(const char* Name) {
    // Looked up in upper case, as stored; "" when unset. The pointer stays valid only while that
    // setting is unchanged.
    auto It = SessionSettings.find(Upper(Name));
    return It == SessionSettings.end() ? "" : It->second.c_str();
}

STANDIN_EXPORT void StandinKillSessions() {
    // Sessions stay open and can still be logged off, but later executes and pings on them fail
    // with 3113.
    for (auto& [Id, S] : Sessions) S->Killed = true;
}

// The id requested, not the one a forced set put in its place.
STANDIN_EXPORT int StandinLastCharset() { return LastCharset; }
