#include "OciDriver.h"

#include "OciApi.h"
#include "OciCharset.h"
#include "charset/SystemCharset.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace ora {

using namespace oci;

namespace {

// ---- the client library -------------------------------------------------------

struct TOciLibrary {
#define TAVREL_OCI_FIELD(Name, Ret, Args) P##Name Name = nullptr;
    TAVREL_OCI_ENTRY_POINTS(TAVREL_OCI_FIELD)
#undef TAVREL_OCI_FIELD
};

const char* const ClientLibraryName = "libclntsh.so";

std::string JoinPath(const std::string& Dir, const std::string& Name) {
    if (Dir.empty() || Dir.back() == '/') return Dir + Name;
    return Dir + "/" + Name;
}

struct TCandidate {
    std::string Path;
    std::string Home;  // the ORACLEHOME= folder the path lies in, if any
};

// Where the client library is looked for, best first. A library named on the
// command line is the only one tried: silently using another client would hide
// a mistyped path behind a different client's behaviour.
std::vector<TCandidate> ClientCandidates() {
    const TClientParameters& P = ClientParameters();
    if (!P.OciDll.empty()) return {{P.OciDll, ""}};
    std::vector<TCandidate> Result;
    if (!P.OracleHome.empty())
        Result.push_back({JoinPath(JoinPath(P.OracleHome, "lib"), ClientLibraryName), P.OracleHome});
    if (const char* Home = std::getenv("ORACLE_HOME"); Home && *Home)
        Result.push_back({JoinPath(JoinPath(Home, "lib"), ClientLibraryName), ""});
    Result.push_back({ClientLibraryName, ""});  // the loader's own search path
    return Result;
}

// A client taken from an ORACLEHOME= folder reads its messages and its net
// configuration from that home, which it learns from the environment.
void UseHome(const TCandidate& C) {
    if (!C.Home.empty()) setenv("ORACLE_HOME", C.Home.c_str(), 1);
}

// Client libraries are loaded once and never unloaded: an Oracle client keeps
// threads and exit handlers of its own that do not survive being unmapped.
const TOciLibrary& LoadClient() {
    static std::mutex Lock;
    static std::map<std::string, TOciLibrary> Loaded;
    std::lock_guard<std::mutex> Guard(Lock);

    std::string Tried;
    for (const TCandidate& C : ClientCandidates()) {
        const std::string& Path = C.Path;
        if (auto It = Loaded.find(Path); It != Loaded.end()) {
            UseHome(C);
            return It->second;
        }
        void* Handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!Handle) {
            const char* Why = dlerror();
            Tried += "\n" + (Why ? std::string(Why) : Path);
            continue;
        }
        TOciLibrary Lib;
        std::string Missing;
#define TAVREL_OCI_RESOLVE(Name, Ret, Args)                     \
    Lib.Name = reinterpret_cast<P##Name>(dlsym(Handle, #Name)); \
    if (!Lib.Name) Missing += (Missing.empty() ? "" : ", ") + std::string(#Name);
        TAVREL_OCI_ENTRY_POINTS(TAVREL_OCI_RESOLVE)
#undef TAVREL_OCI_RESOLVE
        if (!Missing.empty()) {
            dlclose(Handle);
            throw EOracleError("The Oracle client library " + Path + " cannot be used: it lacks the entry points " +
                                   Missing + ".",
                               ClientLibraryError);
        }
        UseHome(C);
        return Loaded.emplace(Path, Lib).first->second;
    }
    throw EOracleError("The Oracle client library could not be loaded:" + Tried +
                           "\nInstall the Oracle client, or name it with OCIDLL=path or ORACLEHOME=dir.",
                       ClientLibraryError);
}

// ---- environment, error handle and session shared by a connection and its cursors

struct TOciContext {
    const TOciLibrary* Lib = nullptr;
    OCIEnv* Env = nullptr;
    OCIError* Err = nullptr;
    OCISvcCtx* Svc = nullptr;  // null once logged off

    ~TOciContext() {
        LogOff();
        if (Err) Lib->OCIHandleFree(Err, OCI_HTYPE_ERROR);
        if (Env) Lib->OCIHandleFree(Env, OCI_HTYPE_ENV);
    }

    void LogOff() {
        if (Svc) {
            Lib->OCILogoff(Svc, Err);
            Svc = nullptr;
        }
    }

    // The client's own text of the last error, without its trailing newline.
    std::string ErrorText(sword Status, sb4& Code, void* Handle, ub4 HandleType) const {
        Code = 0;
        if (Status == OCI_INVALID_HANDLE) return "OCI_INVALID_HANDLE";
        if (Status == OCI_NEED_DATA) return "OCI_NEED_DATA";
        if (Status == OCI_STILL_EXECUTING) return "OCI_STILL_EXECUTING";
        if (!Handle) return "Oracle client error " + std::to_string(Status);
        OraText Buf[3072] = {0};
        if (Lib->OCIErrorGet(Handle, 1, nullptr, &Code, Buf, sizeof Buf, HandleType) != OCI_SUCCESS)
            return "Oracle client error " + std::to_string(Status);
        std::string Text(reinterpret_cast<const char*>(Buf), strnlen(reinterpret_cast<const char*>(Buf), sizeof Buf));
        while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= 0x20) Text.pop_back();
        return Text;
    }

    [[noreturn]] void Fail(sword Status) const {
        sb4 Code = 0;
        std::string Text = ErrorText(Status, Code, Err, OCI_HTYPE_ERROR);
        throw EOracleError(Text, Code);
    }

    void Check(sword Status) const {
        if (Status != OCI_SUCCESS && Status != OCI_SUCCESS_WITH_INFO) Fail(Status);
    }

    // Handle allocation reports through the environment, having no error handle.
    void CheckAlloc(sword Status) const {
        if (Status == OCI_SUCCESS || Status == OCI_SUCCESS_WITH_INFO) return;
        sb4 Code = 0;
        std::string Text = ErrorText(Status, Code, Env, OCI_HTYPE_ENV);
        throw EOracleError(Text, Code);
    }
};

using TContextPtr = std::shared_ptr<TOciContext>;

// ---- cursor --------------------------------------------------------------------

// Fixed-size columns are fetched this many bytes per array at most.
constexpr size_t FetchArrayBytes = 256 * 1024;
constexpr ub4 MaxArrayRows = 200;
constexpr ub4 PrefetchRows = 100;
// A LONG value is collected in pieces, each as large as all earlier ones
// together, up to a megabyte.
constexpr ub4 FirstPieceBytes = 8 * 1024;
constexpr ub4 MaxPieceBytes = 1024 * 1024;

struct TLongSlot {
    std::string Data;
    size_t Used = 0;   // bytes of earlier pieces
    ub4 PieceLen = 0;  // size offered for, then length of, the latest piece
    bool Started = false;
    sb2 Ind = -1;
    ub2 RCode = 0;
};

struct TDefine {
    ub2 Type = SQLT_CHR;
    bool Dynamic = false;
    ub4 Width = 0;  // bytes per row of a fixed buffer
    std::vector<char> Buf;
    std::vector<sb2> Ind;
    std::vector<ub2> Len;
    std::vector<ub2> RCode;
    std::vector<TLongSlot> Slots;
    OCIDefine* Handle = nullptr;  // released with the statement
};

class TOciCursor final : public IDriverCursor {
public:
    TOciCursor(TContextPtr Ctx) : FCtx(std::move(Ctx)) {}

    ~TOciCursor() override {
        if (FStmt) FCtx->Lib->OCIHandleFree(FStmt, OCI_HTYPE_STMT);
    }

    void Open(const std::string& Sql, const TBindList& Binds) {
        const TOciLibrary& L = *FCtx->Lib;
        FCtx->CheckAlloc(L.OCIHandleAlloc(FCtx->Env, reinterpret_cast<void**>(&FStmt), OCI_HTYPE_STMT, 0, nullptr));
        FCtx->Check(L.OCIStmtPrepare(FStmt, FCtx->Err, reinterpret_cast<const OraText*>(Sql.data()), ub4(Sql.size()),
                                     OCI_NTV_SYNTAX, OCI_DEFAULT));
        ub2 StmtType = 0;
        FCtx->Check(L.OCIAttrGet(FStmt, OCI_HTYPE_STMT, &StmtType, nullptr, OCI_ATTR_STMT_TYPE, FCtx->Err));

        // The values stay here until the statement is gone.
        FBindValues.reserve(Binds.size());
        for (const auto& [Name, Value] : Binds) {
            std::string Placeholder = ":" + Name;
            FBindValues.push_back(Value);
            std::string& V = FBindValues.back();
            OCIBind* Bind = nullptr;
            sword Status = L.OCIBindByName(
                FStmt, &Bind, FCtx->Err, reinterpret_cast<const OraText*>(Placeholder.data()), sb4(Placeholder.size()),
                V.data(), sb4(V.size()), SQLT_CHR, nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT);
            if (Status == OCI_ERROR) {
                // A variable the statement does not use is left out, as the
                // embedded driver does.
                sb4 Code = 0;
                std::string Text = FCtx->ErrorText(Status, Code, FCtx->Err, OCI_HTYPE_ERROR);
                if (Code == ORA_ILLEGAL_VARIABLE) continue;
                throw EOracleError(Text, Code);
            }
            FCtx->Check(Status);
        }

        bool Query = StmtType == OCI_STMT_SELECT;
        if (Query) {
            // The first rows travel back with the execution: most dictionary
            // queries of a comparison are small, one per object.
            ub4 Prefetch = PrefetchRows;
            FCtx->Check(
                L.OCIAttrSet(FStmt, OCI_HTYPE_STMT, &Prefetch, sizeof Prefetch, OCI_ATTR_PREFETCH_ROWS, FCtx->Err));
        }
        FCtx->Check(L.OCIStmtExecute(FCtx->Svc, FStmt, FCtx->Err, Query ? 0 : 1, 0, nullptr, nullptr, OCI_DEFAULT));
        if (!Query) {
            FDone = true;
            return;
        }
        Describe();
    }

    const std::vector<TColumnInfo>& Columns() const override { return FColumns; }

    bool Fetch(TRawRow& Row) override {
        if (FPos >= FFetched) {
            if (FDone) return false;
            FetchArray();
            if (FFetched == 0) return false;
        }
        Row.assign(FColumns.size(), std::nullopt);
        for (size_t C = 0; C < FDefines.size(); ++C) Row[C] = Value(FDefines[C], FPos, C);
        ++FPos;
        return true;
    }

private:
    static TFieldKind KindOf(ub2 Type) {
        switch (Type) {
        case SQLT_CHR:
        case SQLT_AFC:
        case SQLT_VCS:
        case SQLT_AVC:
            return TFieldKind::String;
        case SQLT_LNG:
        case SQLT_CLOB:
            return TFieldKind::Long;
        case SQLT_NUM:
        case SQLT_INT:
        case SQLT_FLT:
        case SQLT_BFLOAT:
        case SQLT_BDOUBLE:
        case SQLT_IBFLOAT:
        case SQLT_IBDOUBLE:
            return TFieldKind::Number;
        default:
            return TFieldKind::Other;
        }
    }

    void Describe() {
        const TOciLibrary& L = *FCtx->Lib;
        ub4 Count = 0;
        FCtx->Check(L.OCIAttrGet(FStmt, OCI_HTYPE_STMT, &Count, nullptr, OCI_ATTR_PARAM_COUNT, FCtx->Err));
        FColumns.resize(Count);
        FDefines.resize(Count);
        size_t RowBytes = 0;
        for (ub4 I = 0; I < Count; ++I) {
            void* Param = nullptr;
            FCtx->Check(L.OCIParamGet(FStmt, OCI_HTYPE_STMT, FCtx->Err, &Param, I + 1));
            ub2 Type = 0, Size = 0;
            OraText* Name = nullptr;
            ub4 NameLen = 0;
            sword Status = L.OCIAttrGet(Param, OCI_DTYPE_PARAM, &Type, nullptr, OCI_ATTR_DATA_TYPE, FCtx->Err);
            if (Status == OCI_SUCCESS)
                Status = L.OCIAttrGet(Param, OCI_DTYPE_PARAM, &Size, nullptr, OCI_ATTR_DATA_SIZE, FCtx->Err);
            if (Status == OCI_SUCCESS)
                Status = L.OCIAttrGet(Param, OCI_DTYPE_PARAM, &Name, &NameLen, OCI_ATTR_NAME, FCtx->Err);
            if (Status == OCI_SUCCESS && Name) FColumns[I].Name.assign(reinterpret_cast<const char*>(Name), NameLen);
            L.OCIDescriptorFree(Param, OCI_DTYPE_PARAM);
            FCtx->Check(Status);

            TDefine& D = FDefines[I];
            D.Type = Type;
            FColumns[I].Kind = KindOf(Type);
            switch (FColumns[I].Kind) {
            case TFieldKind::Long:
                D.Dynamic = true;
                break;
            case TFieldKind::String:
                // Every character of the 8-bit client set is one byte, never
                // more than the server's own bytes for it.
                D.Width = std::max<ub4>(Size, 1);
                break;
            case TFieldKind::Number:
                D.Width = 64;  // the longest NUMBER text is 40 digits, sign, point and exponent
                break;
            case TFieldKind::Other:
                D.Width = std::max<ub4>(2u * Size, 128);  // dates, row ids and raw values as text
                break;
            }
            RowBytes += D.Width;
        }
        FArrayRows = ub4(std::clamp<size_t>(FetchArrayBytes / std::max<size_t>(RowBytes, 1), 1, MaxArrayRows));
        for (ub4 I = 0; I < Count; ++I) Define(I);
    }

    void Define(ub4 I) {
        const TOciLibrary& L = *FCtx->Lib;
        TDefine& D = FDefines[I];
        if (D.Dynamic) {
            D.Slots.resize(FArrayRows);
            // Buffers come from the callback; the size given here is the
            // largest value the fetch accepts.
            FCtx->Check(L.OCIDefineByPos(FStmt, &D.Handle, FCtx->Err, I + 1, nullptr, 0x7fffffff, SQLT_LNG, nullptr,
                                         nullptr, nullptr, OCI_DYNAMIC_FETCH));
            FCtx->Check(L.OCIDefineDynamic(D.Handle, FCtx->Err, &D, &TOciCursor::LongPiece));
            return;
        }
        D.Buf.assign(size_t(D.Width) * FArrayRows, 0);
        D.Ind.assign(FArrayRows, 0);
        D.Len.assign(FArrayRows, 0);
        D.RCode.assign(FArrayRows, 0);
        FCtx->Check(L.OCIDefineByPos(FStmt, &D.Handle, FCtx->Err, I + 1, D.Buf.data(), sb4(D.Width), SQLT_CHR,
                                     D.Ind.data(), D.Len.data(), D.RCode.data(), OCI_DEFAULT));
    }

    // Hands the client room for the next piece of a LONG value of row Iter.
    static sb4 LongPiece(void* Ctx, OCIDefine*, ub4 Iter, void** Buf, ub4** Len, ub1* Piece, void** Ind, ub2** RCode) {
        auto& D = *static_cast<TDefine*>(Ctx);
        if (Iter >= D.Slots.size()) return OCI_ERROR;
        TLongSlot& S = D.Slots[Iter];
        ub4 Room = FirstPieceBytes;
        if (S.Started) {
            S.Used += S.PieceLen;
            Room = ub4(std::min<size_t>(std::max<size_t>(S.Used, FirstPieceBytes), MaxPieceBytes));
        }
        // The piece the client names stays as it is: a first piece may
        // answer first, a next piece next, and every buffer here is a piece.
        (void)Piece;
        S.Started = true;
        S.Data.resize(S.Used + Room);
        S.PieceLen = Room;
        *Buf = S.Data.data() + S.Used;
        *Len = &S.PieceLen;
        *Ind = &S.Ind;
        *RCode = &S.RCode;
        return OCI_CONTINUE;
    }

    void FetchArray() {
        const TOciLibrary& L = *FCtx->Lib;
        FPos = FFetched = 0;
        if (!FCtx->Svc) {
            FDone = true;
            throw EOracleError("Not logged on");
        }
        for (TDefine& D : FDefines)
            for (TLongSlot& S : D.Slots) S = TLongSlot();
        sword Status = L.OCIStmtFetch2(FStmt, FCtx->Err, FArrayRows, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
        if (Status == OCI_NO_DATA)
            FDone = true;
        else if (Status != OCI_SUCCESS && Status != OCI_SUCCESS_WITH_INFO) {
            FDone = true;
            FCtx->Fail(Status);
        }
        ub4 Rows = 0;
        FCtx->Check(L.OCIAttrGet(FStmt, OCI_HTYPE_STMT, &Rows, nullptr, OCI_ATTR_ROWS_FETCHED, FCtx->Err));
        FFetched = std::min(Rows, FArrayRows);
        if (FFetched == 0) FDone = true;
    }

    std::optional<std::string> Value(TDefine& D, ub4 Row, size_t Column) {
        if (D.Dynamic) {
            TLongSlot& S = D.Slots[Row];
            if (!S.Started || S.Ind == -1) return std::nullopt;
            if (S.RCode == ORA_TRUNCATED || S.Ind > 0 || S.Ind == -2) Truncated(Column);
            std::string Result = std::move(S.Data);
            Result.resize(std::min(Result.size(), S.Used + S.PieceLen));
            return Result;
        }
        if (D.Ind[Row] == -1) return std::nullopt;
        if (D.RCode[Row] == ORA_TRUNCATED || D.Ind[Row] > 0 || D.Ind[Row] == -2) Truncated(Column);
        const char* P = D.Buf.data() + size_t(Row) * D.Width;
        return std::string(P, std::min<size_t>(D.Len[Row], D.Width));
    }

    [[noreturn]] void Truncated(size_t Column) {
        FDone = true;
        FPos = FFetched;
        throw EOracleError("The value of column " + FColumns[Column].Name + " does not fit its fetch buffer",
                           ORA_TRUNCATED);
    }

    TContextPtr FCtx;
    OCIStmt* FStmt = nullptr;
    std::vector<std::string> FBindValues;
    std::vector<TColumnInfo> FColumns;
    std::vector<TDefine> FDefines;
    ub4 FArrayRows = 1;
    ub4 FFetched = 0;
    ub4 FPos = 0;
    bool FDone = false;
};

// ---- connection ----------------------------------------------------------------

class TOciConnection final : public IDriverConnection {
public:
    explicit TOciConnection(TContextPtr Ctx) : FCtx(std::move(Ctx)) {}

    // Cursors still open keep the environment alive but find the session gone.
    ~TOciConnection() override { FCtx->LogOff(); }

    std::unique_ptr<IDriverCursor> Execute(const std::string& Sql, const TBindList& Binds) override {
        if (!FCtx->Svc) throw EOracleError("Not logged on");
        auto Cursor = std::make_unique<TOciCursor>(FCtx);
        Cursor->Open(Sql, Binds);
        return Cursor;
    }

    bool IsAlive() override {
        return FCtx->Svc && FCtx->Lib->OCIPing(FCtx->Svc, FCtx->Err, OCI_DEFAULT) == OCI_SUCCESS;
    }

private:
    TContextPtr FCtx;
};

// The client's id of the character set the program keeps its text in
// (ClientCharsetName). The client names its character sets only to an
// environment, so a throw-away one is asked.
ub2 ClientCharsetId(const TOciLibrary& L) {
    const std::string Name = ClientCharsetName(std::getenv("NLS_LANG"), charset::SystemCharsetName().toStdString());
    TOciContext Probe;
    Probe.Lib = &L;
    const sword Status =
        L.OCIEnvNlsCreate(&Probe.Env, OCI_DEFAULT, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 0);
    if (Status != OCI_SUCCESS && Status != OCI_SUCCESS_WITH_INFO) {
        sb4 Code = 0;
        std::string Text = Probe.ErrorText(Status, Code, Probe.Env, OCI_HTYPE_ENV);
        throw EOracleError("The Oracle client environment could not be created: " + Text, ClientLibraryError);
    }
    const ub2 Id = L.OCINlsCharSetNameToId(Probe.Env, reinterpret_cast<const OraText*>(Name.c_str()));
    if (Id == 0)
        throw EOracleError("The Oracle client does not know the character set " + Name + ".", ClientLibraryError);
    return Id;
}

}  // namespace

std::unique_ptr<IDriverConnection> OpenOciConnection(const std::string& Username, const std::string& Password,
                                                     const std::string& Database) {
    const TOciLibrary& L = LoadClient();
    auto Ctx = std::make_shared<TOciContext>();
    Ctx->Lib = &L;

    const ub2 Charset = ClientCharsetId(L);
    sword Status = L.OCIEnvNlsCreate(&Ctx->Env, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                     Charset, Charset);
    if (Status != OCI_SUCCESS && Status != OCI_SUCCESS_WITH_INFO) {
        sb4 Code = 0;
        std::string Text = Ctx->ErrorText(Status, Code, Ctx->Env, OCI_HTYPE_ENV);
        throw EOracleError("The Oracle client environment could not be created: " + Text, ClientLibraryError);
    }
    Ctx->CheckAlloc(L.OCIHandleAlloc(Ctx->Env, reinterpret_cast<void**>(&Ctx->Err), OCI_HTYPE_ERROR, 0, nullptr));

    OCISvcCtx* Svc = nullptr;
    Status = L.OCILogon(Ctx->Env, Ctx->Err, &Svc, reinterpret_cast<const OraText*>(Username.data()),
                        ub4(Username.size()), reinterpret_cast<const OraText*>(Password.data()), ub4(Password.size()),
                        reinterpret_cast<const OraText*>(Database.data()), ub4(Database.size()));
    if (Status != OCI_SUCCESS && Status != OCI_SUCCESS_WITH_INFO)
        Ctx->Fail(Status);  // the environment frees any half-made session
    Ctx->Svc = Svc;

    auto Connection = std::make_unique<TOciConnection>(Ctx);
    // The comparisons merge name lists in byte order, so the server must
    // sort the same way whatever the client's language settings.
    Connection->Execute("ALTER SESSION SET NLS_SORT=BINARY", {});
    return Connection;
}

}  // namespace ora
