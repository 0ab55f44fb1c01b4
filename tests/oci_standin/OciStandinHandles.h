// The stand-in client's handles and the helpers its entry points share
// (tests only).
#pragma once

#include "OciApi.h"

#include <sqlite3.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace standin {

using namespace oci;

constexpr ub4 Magic = 0x5354414e;

struct TEnv;

struct THandle {
    explicit THandle(ub4 Type, TEnv* Parent = nullptr);
    virtual ~THandle();
    ub4 Tag = Magic;
    ub4 Type;
    TEnv* Parent;
    sb4 ErrCode = 0;
    std::string ErrText;
};

struct TEnv : THandle {
    TEnv() : THandle(OCI_HTYPE_ENV) {}
    // Freeing the environment frees every handle still allocated from it.
    ~TEnv() override {
        while (!Children.empty()) delete *Children.begin();
    }
    std::set<THandle*> Children;
    ub2 Charset = 0;
};

struct TErr : THandle {
    explicit TErr(TEnv* P) : THandle(OCI_HTYPE_ERROR, P) {}
};
void EndSession(long Id);
// A session: its id names it after it has ended.
struct TSvc : THandle {
    explicit TSvc(TEnv* P);
    ~TSvc() override {
        EndSession(Id);
        sqlite3_close_v2(Db);
    }
    long Id;
    sqlite3* Db = nullptr;
    std::string User;
    bool Killed = false;
};
struct TParam : THandle {
    TParam() : THandle(OCI_DTYPE_PARAM) {}
    std::string Name;
    std::string TypeName;  // of an object type
    ub2 DataType = SQLT_CHR;
    ub2 DataSize = 0;
    ub2 CharSize = 0;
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
    explicit TStmt(TEnv* P) : THandle(OCI_HTYPE_STMT, P) {}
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
    long SessionId = 0;  // of the session it was last executed on
    bool Executed = false;
    bool HasRow = false;
    ub4 RowsFetched = 0;
};

template <class T>
T* As(const void* P, ub4 Type) {
    auto* H = static_cast<THandle*>(const_cast<void*>(P));
    if (!H || H->Tag != Magic || H->Type != Type) return nullptr;
    return static_cast<T*>(H);
}

std::string Upper(std::string S);
// Records the first thing done that a real client would not survive.
void Misused(const std::string& What);
sword SetError(void* ErrHandle, int Code, const std::string& Text);
bool Injected(const char* Entry, void* ErrHandle);
void DescribeColumn(sqlite3_stmt* Q, int I, bool HasRow, TParam& P);
sword Step(TStmt* S, TErr* E);
bool SessionLive(long Id);
// When values in pieces report their indicator and return code.
int PieceReportMode();

}  // namespace standin

// Declared for the check that every export matches the driver's declaration.
STANDIN_EXPORT oci::sword OCIStmtFetch2(oci::OCIStmt* stmtp, oci::OCIError* errhp, oci::ub4 nrows,
                                        oci::ub2 orientation, oci::sb4 scrollOffset, oci::ub4 mode);
