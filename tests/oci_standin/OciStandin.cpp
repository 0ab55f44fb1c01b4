// A stand-in for the Oracle client library, for tests only: it exports the
// entry points the driver uses and answers them from SQLite dictionary files.
// Net aliases map to files, accounts are registered by the test, and any call
// can be made to fail. Every handle it gives out is counted until freed, so a
// test can tell whether the driver released everything.
#include "OciApi.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace oci;

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr ub4 Magic = 0x5354414e;

std::string Upper(std::string S) {
    for (char& C : S) C = char(std::toupper(static_cast<unsigned char>(C)));
    return S;
}

struct THandle {
    explicit THandle(ub4 Type);
    virtual ~THandle();
    ub4 Tag = Magic;
    ub4 Type;
    sb4 ErrCode = 0;
    std::string ErrText;
};

int LiveHandles = 0;
THandle::THandle(ub4 T) : Type(T) { ++LiveHandles; }
THandle::~THandle() {
    Tag = 0;
    --LiveHandles;
}

struct TEnv : THandle {
    TEnv() : THandle(OCI_HTYPE_ENV) {}
};
struct TErr : THandle {
    TErr() : THandle(OCI_HTYPE_ERROR) {}
};
struct TSvc : THandle {
    TSvc() : THandle(OCI_HTYPE_SVCCTX) {}
    ~TSvc() override { sqlite3_close_v2(Db); }
    sqlite3* Db = nullptr;
    std::string User;
    bool Killed = false;
};
struct TParam : THandle {
    TParam() : THandle(OCI_DTYPE_PARAM) {}
    std::string Name;
    ub2 DataType = SQLT_CHR;
    ub2 DataSize = 0;
};

// Bind and define handles belong to their statement, as the client's do.
struct TBind {
    std::string Name;
    const char* Value = nullptr;
    sb4 Size = 0;
    ub2 Type = 0;
};
struct TDefine {
    ub4 Position = 0;
    char* Buf = nullptr;
    sb4 Size = 0;
    ub2 Type = 0;
    sb2* Ind = nullptr;
    ub2* Len = nullptr;
    ub2* RCode = nullptr;
    bool Dynamic = false;
    void* CbCtx = nullptr;
    OCICallbackDefine Cb = nullptr;
};

struct TStmt : THandle {
    TStmt() : THandle(OCI_HTYPE_STMT) {}
    ~TStmt() override { Reset(); }
    void Reset() {
        sqlite3_finalize(Query);
        Query = nullptr;
        HasRow = false;
        Executed = false;
    }
    std::string Sql;
    ub2 StmtType = 0;
    std::vector<std::string> Placeholders;  // upper case, no colon
    std::vector<std::unique_ptr<TBind>> Binds;
    std::vector<std::unique_ptr<TDefine>> Defines;
    sqlite3_stmt* Query = nullptr;
    TSvc* Svc = nullptr;
    bool Executed = false;
    bool HasRow = false;
    ub4 RowsFetched = 0;
};

// ---- test controls ------------------------------------------------------------

struct TFailRule {
    int Occurrence;
    int Code;
    std::string Text;
};

std::map<std::string, std::string> Aliases;  // upper-case alias -> file
std::map<std::string, std::string> Logins;   // upper-case user -> password
std::map<std::string, std::string> SessionSettings;
std::map<std::string, TFailRule> FailRules;
std::map<std::string, int> Calls;
std::vector<TSvc*> Sessions;
ub2 LastCharset = 0;

// The character sets this client knows, by Oracle name.
const std::map<std::string, ub2> CharsetIds = {
    {"US7ASCII", 1},        {"WE8ISO8859P1", 31},  {"EE8ISO8859P2", 32}, {"CL8ISO8859P5", 35},
    {"WE8ISO8859P15", 46},  {"CL8MSWIN1251", 171}, {"WE8MSWIN1252", 178}, {"UTF8", 871},
    {"AL32UTF8", 873},
};

bool KnownCharset(ub2 Id) {
    for (const auto& [Name, Known] : CharsetIds)
        if (Known == Id) return true;
    return false;
}

template <class T>
T* As(const void* P, ub4 Type) {
    auto* H = static_cast<THandle*>(const_cast<void*>(P));
    if (!H || H->Tag != Magic || H->Type != Type) return nullptr;
    return static_cast<T*>(H);
}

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
    int N = ++Calls[Entry];
    auto It = FailRules.find(Entry);
    if (It == FailRules.end() || It->second.Occurrence != N) return false;
    SetError(ErrHandle, It->second.Code, It->second.Text);
    return true;
}

// Placeholders of a statement: a colon and a name outside quotes and comments.
std::vector<std::string> ScanPlaceholders(const std::string& Sql) {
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

std::string FirstWord(const std::string& Sql) {
    size_t B = 0;
    while (B < Sql.size() && std::isspace(static_cast<unsigned char>(Sql[B]))) ++B;
    size_t E = B;
    while (E < Sql.size() && std::isalpha(static_cast<unsigned char>(Sql[E]))) ++E;
    return Upper(Sql.substr(B, E - B));
}

// Oracle's description of a column from its declared SQLite type.
void DescribeColumn(sqlite3_stmt* Q, int I, bool HasRow, TParam& P) {
    const char* Decl = sqlite3_column_decltype(Q, I);
    std::string D = Decl ? Upper(Decl) : "";
    int Size = 0;
    if (size_t Open = D.find('('); Open != std::string::npos) Size = std::atoi(D.c_str() + Open + 1);
    if (D == "LONG") {
        P.DataType = SQLT_LNG;
        P.DataSize = 0;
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
    const char* Name = sqlite3_column_name(Q, I);
    P.Name = Upper(Name ? Name : "");
}

sword Step(TStmt* S, TErr* E) {
    int Rc = sqlite3_step(S->Query);
    S->HasRow = Rc == SQLITE_ROW;
    if (Rc != SQLITE_ROW && Rc != SQLITE_DONE) return SetError(E, 604, sqlite3_errmsg(S->Svc->Db));
    return OCI_SUCCESS;
}

}  // namespace

// ---- entry points ----------------------------------------------------------------

STANDIN_EXPORT sword OCIEnvNlsCreate(OCIEnv** envhpp, ub4 mode, void* ctxp, void* (*malocfp)(void*, size_t),
                                     void* (*ralocfp)(void*, void*, size_t), void (*mfreefp)(void*, void*),
                                     size_t xtramemsz, void** usrmempp, ub2 charset, ub2 ncharset) {
    if (!envhpp) return OCI_INVALID_HANDLE;
    auto* Env = new TEnv;
    *envhpp = reinterpret_cast<OCIEnv*>(Env);
    LastCharset = charset;
    if (Injected("OCIEnvNlsCreate", Env)) return OCI_ERROR;
    // 0 leaves the choice to the client (NLS_LANG), which this one does not read.
    if (charset != 0 && !KnownCharset(charset))
        return SetError(Env, 12705, "Cannot access NLS data files or invalid environment specified");
    return OCI_SUCCESS;
}

STANDIN_EXPORT ub2 OCINlsCharSetNameToId(void* envhp, const OraText* name) {
    if (!As<TEnv>(envhp, OCI_HTYPE_ENV) || !name) return 0;
    ++Calls["OCINlsCharSetNameToId"];
    auto It = CharsetIds.find(Upper(reinterpret_cast<const char*>(name)));
    return It == CharsetIds.end() ? 0 : It->second;
}

STANDIN_EXPORT sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t, void**) {
    if (!As<TEnv>(parenth, OCI_HTYPE_ENV) || !hndlpp) return OCI_INVALID_HANDLE;
    if (Injected("OCIHandleAlloc", const_cast<void*>(parenth))) return OCI_ERROR;
    switch (type) {
    case OCI_HTYPE_ERROR:
        *hndlpp = static_cast<THandle*>(new TErr);
        return OCI_SUCCESS;
    case OCI_HTYPE_STMT:
        *hndlpp = static_cast<THandle*>(new TStmt);
        return OCI_SUCCESS;
    default:
        return OCI_INVALID_HANDLE;
    }
}

STANDIN_EXPORT sword OCIHandleFree(void* hndlp, ub4 type) {
    auto* H = static_cast<THandle*>(hndlp);
    if (!H || H->Tag != Magic || H->Type != type || type == OCI_HTYPE_SVCCTX) return OCI_INVALID_HANDLE;
    ++Calls["OCIHandleFree"];
    delete H;
    return OCI_SUCCESS;
}

STANDIN_EXPORT sword OCIDescriptorFree(void* descp, ub4 type) {
    auto* P = As<TParam>(descp, type);
    if (!P || type != OCI_DTYPE_PARAM) return OCI_INVALID_HANDLE;
    ++Calls["OCIDescriptorFree"];
    delete P;
    return OCI_SUCCESS;
}

STANDIN_EXPORT sword OCIErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp, ub4 bufsiz,
                                 ub4 type) {
    auto* H = static_cast<THandle*>(hndlp);
    if (!H || H->Tag != Magic || H->Type != type || recordno != 1) return OCI_INVALID_HANDLE;
    if (Injected("OCIErrorGet", nullptr)) return OCI_ERROR;
    if (H->ErrCode == 0) return OCI_NO_DATA;
    if (errcodep) *errcodep = H->ErrCode;
    if (bufp && bufsiz) {
        std::string Text = H->ErrText + "\n";
        size_t N = std::min<size_t>(Text.size(), bufsiz - 1);
        std::memcpy(bufp, Text.data(), N);
        bufp[N] = 0;
    }
    return OCI_SUCCESS;
}

STANDIN_EXPORT sword OCILogon(OCIEnv* envhp, OCIError* errhp, OCISvcCtx** svchp, const OraText* username, ub4 uname_len,
                              const OraText* password, ub4 passwd_len, const OraText* dbname, ub4 dbname_len) {
    auto* E = As<TErr>(errhp, OCI_HTYPE_ERROR);
    if (!As<TEnv>(envhp, OCI_HTYPE_ENV) || !E || !svchp) return OCI_INVALID_HANDLE;
    if (Injected("OCILogon", E)) return OCI_ERROR;
    std::string User = Upper(std::string(reinterpret_cast<const char*>(username), uname_len));
    std::string Password(reinterpret_cast<const char*>(password), passwd_len);
    std::string Alias = Upper(std::string(reinterpret_cast<const char*>(dbname), dbname_len));
    auto A = Aliases.find(Alias);
    if (A == Aliases.end()) return SetError(E, 12154, "TNS:could not resolve the connect identifier specified");
    auto L = Logins.find(User);
    if (L == Logins.end() || L->second != Password) return SetError(E, 1017, "invalid username/password; logon denied");

    auto Svc = std::make_unique<TSvc>();
    Svc->User = User;
    if (sqlite3_open_v2(A->second.c_str(), &Svc->Db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return SetError(E, 12541, "TNS:no listener");
    sqlite3_create_function_v2(
        Svc->Db, "TAVREL_USER", 0, SQLITE_UTF8 | SQLITE_DETERMINISTIC, Svc.get(),
        [](sqlite3_context* C, int, sqlite3_value**) {
            auto* S = static_cast<TSvc*>(sqlite3_user_data(C));
            sqlite3_result_text(C, S->User.c_str(), int(S->User.size()), SQLITE_TRANSIENT);
        },
        nullptr, nullptr, nullptr);
    sqlite3_stmt* Attach = nullptr;
    sqlite3_prepare_v2(Svc->Db, "ATTACH DATABASE ?1 AS SYS", -1, &Attach, nullptr);
    sqlite3_bind_text(Attach, 1, A->second.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(Attach);
    sqlite3_finalize(Attach);
    Sessions.push_back(Svc.get());
    *svchp = reinterpret_cast<OCISvcCtx*>(static_cast<THandle*>(Svc.release()));
    return OCI_SUCCESS;
}

STANDIN_EXPORT sword OCILogoff(OCISvcCtx* svchp, OCIError* errhp) {
    auto* S = As<TSvc>(svchp, OCI_HTYPE_SVCCTX);
    if (!S) return OCI_INVALID_HANDLE;
    // A failed log-off (a lost connection) still releases the session.
    bool Fail = Injected("OCILogoff", errhp);
    Sessions.erase(std::remove(Sessions.begin(), Sessions.end(), S), Sessions.end());
    delete S;
    return Fail ? OCI_ERROR : OCI_SUCCESS;
}

STANDIN_EXPORT sword OCIStmtPrepare(OCIStmt* stmtp, OCIError* errhp, const OraText* stmt, ub4 stmt_len, ub4 language,
                                    ub4 mode) {
    auto* S = As<TStmt>(stmtp, OCI_HTYPE_STMT);
    auto* E = As<TErr>(errhp, OCI_HTYPE_ERROR);
    if (!S || !E) return OCI_INVALID_HANDLE;
    if (Injected("OCIStmtPrepare", E)) return OCI_ERROR;
    S->Reset();
    S->Binds.clear();
    S->Defines.clear();
    S->Sql.assign(reinterpret_cast<const char*>(stmt), stmt_len);
    S->Placeholders = ScanPlaceholders(S->Sql);
    std::string W = FirstWord(S->Sql);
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
    if (Name.empty() || Name[0] != ':') return SetError(E, 1036, "illegal variable name/number");
    Name.erase(0, 1);
    if (std::find(S->Placeholders.begin(), S->Placeholders.end(), Name) == S->Placeholders.end())
        return SetError(E, 1036, "illegal variable name/number");
    if (dty != SQLT_CHR) return SetError(E, 3115, "unsupported network datatype or representation");
    auto B = std::make_unique<TBind>();
    B->Name = Name;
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
    if (S->StmtType != OCI_STMT_SELECT && iters == 0) return SetError(E, 24333, "zero iteration count");
    S->Reset();
    S->Svc = Svc;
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
        SessionSettings[Trim(U.substr(Set + 5, Eq - Set - 5))] = Trim(U.substr(Eq + 1));
        S->Executed = true;
        return OCI_SUCCESS;
    }
    if (sqlite3_prepare_v2(Svc->Db, S->Sql.c_str(), int(S->Sql.size()), &S->Query, nullptr) != SQLITE_OK)
        return SetError(E, 900, std::string("invalid SQL statement: ") + sqlite3_errmsg(Svc->Db));
    if (!S->Query) return SetError(E, 900, "invalid SQL statement");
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
    if (Step(S, E) != OCI_SUCCESS) return OCI_ERROR;
    S->Executed = true;
    return OCI_SUCCESS;
}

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
    if (attrtype != OCI_ATTR_PREFETCH_ROWS || size != sizeof(ub4)) return SetError(E, 24315, "illegal attribute type");
    return OCI_SUCCESS;
}

STANDIN_EXPORT sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos) {
    auto* S = As<TStmt>(hndlp, OCI_HTYPE_STMT);
    auto* E = As<TErr>(errhp, OCI_HTYPE_ERROR);
    if (!S || !E || htype != OCI_HTYPE_STMT || !parmdpp) return OCI_INVALID_HANDLE;
    if (Injected("OCIParamGet", E)) return OCI_ERROR;
    if (!S->Query || pos < 1 || int(pos) > sqlite3_column_count(S->Query))
        return SetError(E, 24334, "no descriptor for this position");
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
    *defnpp = reinterpret_cast<OCIDefine*>(D.get());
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
    if (!D->Dynamic) return SetError(E, 24349, "define was not made for dynamic fetch");
    D->CbCtx = octxp;
    D->Cb = ocbfp;
    return OCI_SUCCESS;
}

#ifndef STANDIN_WITHOUT_FETCH
namespace {

// One value into a fixed buffer of row Row. False when it had to be cut.
bool FillFixed(TDefine& D, ub4 Row, const char* Value, size_t Len, bool Null) {
    char* Slot = D.Buf + size_t(Row) * size_t(D.Size);
    sb2* Ind = D.Ind ? D.Ind + Row : nullptr;
    ub2* RLen = D.Len ? D.Len + Row : nullptr;
    ub2* RCode = D.RCode ? D.RCode + Row : nullptr;
    if (Null) {
        if (Ind) *Ind = -1;
        if (RLen) *RLen = 0;
        if (RCode) *RCode = 1405;
        return true;
    }
    size_t N = std::min(Len, size_t(D.Size));
    std::memcpy(Slot, Value, N);
    if (RLen) *RLen = ub2(N);
    if (Ind) *Ind = N < Len ? (Len > 32767 ? -2 : sb2(Len)) : 0;
    if (RCode) *RCode = N < Len ? ORA_TRUNCATED : 0;
    return N == Len;
}

// One value through the define's callback, in as many pieces as it asks for.
bool FillDynamic(TDefine& D, ub4 Row, const char* Value, size_t Len, bool Null) {
    size_t Done = 0;
    ub1 Piece = OCI_FIRST_PIECE;
    for (;;) {
        void* Buf = nullptr;
        ub4* ALen = nullptr;
        void* Ind = nullptr;
        ub2* RCode = nullptr;
        if (!D.Cb ||
            D.Cb(D.CbCtx, reinterpret_cast<OCIDefine*>(&D), Row, &Buf, &ALen, &Piece, &Ind, &RCode) != OCI_CONTINUE)
            return false;
        if (!Buf || !ALen) return false;
        // The answer must fit the question: a first piece may become the
        // only one, a next piece may become the last.
        bool First = Done == 0;
        if (First ? Piece != OCI_FIRST_PIECE && Piece != OCI_ONE_PIECE
                  : Piece != OCI_NEXT_PIECE && Piece != OCI_LAST_PIECE)
            return false;
        bool Final = Piece == OCI_ONE_PIECE || Piece == OCI_LAST_PIECE;
        size_t N = std::min<size_t>(*ALen, Len - Done);
        if (!Null) std::memcpy(Buf, Value + Done, N);
        Done += N;
        *ALen = ub4(N);
        if (Null || Done == Len || Final) {
            if (Ind) *static_cast<sb2*>(Ind) = Null ? -1 : Done < Len ? (Len > 32767 ? -2 : sb2(Len)) : 0;
            if (RCode) *RCode = Done < Len ? ORA_TRUNCATED : 0;
            return true;
        }
        Piece = OCI_NEXT_PIECE;
    }
}

}  // namespace

STANDIN_EXPORT sword OCIStmtFetch2(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4 scrollOffset,
                                   ub4 mode) {
    auto* S = As<TStmt>(stmtp, OCI_HTYPE_STMT);
    auto* E = As<TErr>(errhp, OCI_HTYPE_ERROR);
    if (!S || !E) return OCI_INVALID_HANDLE;
    S->RowsFetched = 0;
    if (Injected("OCIStmtFetch2", E)) return OCI_ERROR;
    if (orientation != OCI_FETCH_NEXT) return SetError(E, 24391, "invalid fetch operation");
    if (!S->Executed || !S->Query) return SetError(E, 24374, "define not done before fetch or execute and fetch");
    if (std::find(Sessions.begin(), Sessions.end(), S->Svc) == Sessions.end())
        return SetError(E, 3114, "not connected to ORACLE");
    if (S->Svc->Killed) return SetError(E, 3113, "end-of-file on communication channel");
    bool Cut = false;
    while (S->RowsFetched < nrows && S->HasRow) {
        ub4 Row = S->RowsFetched;
        for (auto& D : S->Defines) {
            int C = int(D->Position) - 1;
            if (C >= sqlite3_column_count(S->Query)) return SetError(E, 1007, "variable not in select list");
            bool Null = sqlite3_column_type(S->Query, C) == SQLITE_NULL;
            const char* V = reinterpret_cast<const char*>(sqlite3_column_text(S->Query, C));
            size_t Len = size_t(sqlite3_column_bytes(S->Query, C));
            if (D->Dynamic) {
                if (!FillDynamic(*D, Row, V, Len, Null)) return SetError(E, 24343, "user defined callback error");
            } else if (!FillFixed(*D, Row, V, Len, Null)) {
                Cut = true;
            }
        }
        ++S->RowsFetched;
        if (Step(S, E) != OCI_SUCCESS) return OCI_ERROR;
    }
    if (Cut) {
        SetError(E, 24345, "A Truncation or null fetch error occurred");
        return OCI_SUCCESS_WITH_INFO;
    }
    return S->RowsFetched < nrows ? OCI_NO_DATA : OCI_SUCCESS;
}
#endif

STANDIN_EXPORT sword OCIPing(OCISvcCtx* svchp, OCIError* errhp, ub4 mode) {
    auto* S = As<TSvc>(svchp, OCI_HTYPE_SVCCTX);
    auto* E = As<TErr>(errhp, OCI_HTYPE_ERROR);
    if (!S || !E) return OCI_INVALID_HANDLE;
    if (Injected("OCIPing", E)) return OCI_ERROR;
    if (S->Killed) return SetError(E, 3113, "end-of-file on communication channel");
    return OCI_SUCCESS;
}

// The stand-in's exports must match the driver's declarations exactly.
#define STANDIN_SAME(Name, Ret, Args) static_assert(std::is_same_v<decltype(&::Name), oci::P##Name>);
#ifndef STANDIN_WITHOUT_FETCH
TAVREL_OCI_ENTRY_POINTS(STANDIN_SAME)
#endif

// ---- test controls ----------------------------------------------------------------

STANDIN_EXPORT void StandinReset() {
    Aliases.clear();
    Logins.clear();
    SessionSettings.clear();
    FailRules.clear();
    Calls.clear();
    LastCharset = 0;
}

STANDIN_EXPORT void StandinServe(const char* Alias, const char* File) { Aliases[Upper(Alias)] = File; }

STANDIN_EXPORT void StandinAddLogin(const char* User, const char* Password) { Logins[Upper(User)] = Password; }

STANDIN_EXPORT void StandinFailAt(const char* Entry, int Occurrence, int Code, const char* Text) {
    FailRules[Entry] = TFailRule{Occurrence + Calls[Entry], Code, Text};
}

STANDIN_EXPORT int StandinLiveHandles() { return LiveHandles; }

STANDIN_EXPORT int StandinCalls(const char* Entry) {
    auto It = Calls.find(Entry);
    return It == Calls.end() ? 0 : It->second;
}

STANDIN_EXPORT const char* StandinSessionSetting(const char* Name) {
    auto It = SessionSettings.find(Upper(Name));
    return It == SessionSettings.end() ? "" : It->second.c_str();
}

STANDIN_EXPORT void StandinKillSessions() {
    for (TSvc* S : Sessions) S->Killed = true;
}

STANDIN_EXPORT int StandinLastCharset() { return LastCharset; }
