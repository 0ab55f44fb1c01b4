#include "OciDriver.h"

#include "OciApi.h"
#include "OciCharset.h"
#include "OciClientLibrary.h"
#include "charset/SystemCharset.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace ora {

using namespace oci;

namespace {

// ---- environment, error handle and session shared by a connection and its cursors

struct TOciContext {
    const TOciLibrary* Lib = nullptr;
    OCIEnv* Env = nullptr;
    OCIError* Err = nullptr;
    OCISvcCtx* Svc = nullptr;  // null once logged off
    // Bytes one character of the environment's character set takes at most.
    sb4 MaxBytesPerChar = 1;
    // The connection itself was lost: its statements are no longer freed one
    // by one, but go with the environment.
    bool Lost = false;
    // The statement handles of the open cursors, each the cursor's own field:
    // they belong to the session and must be freed before it ends.
    std::vector<OCIStmt**> Statements;

    ~TOciContext() { Close(); }

    // Frees the open cursors' statements, ends the session and frees the
    // environment. The cursors stay, holding nothing of the client.
    void Close() noexcept {
        for (OCIStmt** Stmt : Statements) FreeStatement(*Stmt);
        Statements.clear();
        if (Svc) {
            Lib->OCILogoff(Svc, Err);
            Svc = nullptr;
        }
        if (Err) Lib->OCIHandleFree(Err, OCI_HTYPE_ERROR);
        Err = nullptr;
        // Frees whatever handles are left with it, the statements of a lost
        // connection among them.
        if (Env) Lib->OCIHandleFree(Env, OCI_HTYPE_ENV);
        Env = nullptr;
    }

    void Track(OCIStmt*& Stmt) { Statements.push_back(&Stmt); }

    // Called by a cursor that goes: a cursor whose connection is gone finds
    // its field already cleared, and frees nothing.
    void Release(OCIStmt*& Stmt) noexcept {
        Statements.erase(std::remove(Statements.begin(), Statements.end(), &Stmt), Statements.end());
        FreeStatement(Stmt);
    }

    void FreeStatement(OCIStmt*& Stmt) noexcept {
        if (Stmt && !Lost) Lib->OCIHandleFree(Stmt, OCI_HTYPE_STMT);
        Stmt = nullptr;
    }

    // The client's own text of the last error, without its trailing newline.
    // Notes a lost connection on the way.
    std::string ErrorText(sword Status, sb4& Code, void* Handle, ub4 HandleType) {
        Code = 0;
        if (Status == OCI_INVALID_HANDLE) return "OCI_INVALID_HANDLE";
        if (Status == OCI_NEED_DATA) return "OCI_NEED_DATA";
        if (Status == OCI_STILL_EXECUTING) return "OCI_STILL_EXECUTING";
        if (!Handle) return "Oracle client error " + std::to_string(Status);
        OraText Buf[3072] = {0};
        if (Lib->OCIErrorGet(Handle, 1, nullptr, &Code, Buf, sizeof Buf, HandleType) != OCI_SUCCESS)
            return "Oracle client error " + std::to_string(Status);
        if (Code == ORA_END_OF_FILE_ON_CHANNEL || Code == ORA_NOT_CONNECTED) Lost = true;
        std::string Text(reinterpret_cast<const char*>(Buf), strnlen(reinterpret_cast<const char*>(Buf), sizeof Buf));
        while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= 0x20) Text.pop_back();
        return Text;
    }

    [[noreturn]] void Fail(sword Status) {
        sb4 Code = 0;
        std::string Text = ErrorText(Status, Code, Err, OCI_HTYPE_ERROR);
        throw EOracleError(Text, Code);
    }

    void Check(sword Status) {
        if (Status != OCI_SUCCESS && Status != OCI_SUCCESS_WITH_INFO) Fail(Status);
    }

    // Handle allocation reports through the environment, having no error handle.
    void CheckAlloc(sword Status) {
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
// The longest value a fixed buffer can report: its length comes back in 16 bits.
constexpr ub4 MaxFixedWidth = 0xffff;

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
    // What stopped the callback from handing out a buffer, kept to be thrown
    // once the client has returned.
    std::exception_ptr Failure;
    OCIDefine* Handle = nullptr;  // released with the statement
};

// The name of a column type no text can be made of; empty for the others.
std::string UntextualTypeName(ub2 Type) {
    switch (Type) {
    case SQLT_NTY:
        return "OBJECT";
    case SQLT_NCO:
        return "COLLECTION";
    case SQLT_REF:
        return "REF";
    case SQLT_BLOB:
        return "BLOB";
    case SQLT_BFILEE:
        return "BFILE";
    case SQLT_CFILEE:
        return "CFILE";
    case SQLT_CUR:
    case SQLT_RSET:
        return "CURSOR";
    default:
        return {};
    }
}

class TOciCursor final : public IDriverCursor {
public:
    TOciCursor(TContextPtr Ctx) : FCtx(std::move(Ctx)) { FCtx->Track(FStmt); }

    ~TOciCursor() override { FCtx->Release(FStmt); }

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

    // One attribute of a column's description.
    template <class T>
    void Attribute(void* Param, T* Value, ub4* Size, ub4 Attr, sword& Status) {
        if (Status == OCI_SUCCESS) Status = FCtx->Lib->OCIAttrGet(Param, OCI_DTYPE_PARAM, Value, Size, Attr, FCtx->Err);
    }

    void Describe() {
        const TOciLibrary& L = *FCtx->Lib;
        ub4 Count = 0;
        FCtx->Check(L.OCIAttrGet(FStmt, OCI_HTYPE_STMT, &Count, nullptr, OCI_ATTR_PARAM_COUNT, FCtx->Err));
        FColumns.resize(Count);
        FDefines.resize(Count);
        const bool MultiByte = FCtx->MaxBytesPerChar > 1;
        size_t RowBytes = 0;
        for (ub4 I = 0; I < Count; ++I) {
            void* Param = nullptr;
            FCtx->Check(L.OCIParamGet(FStmt, OCI_HTYPE_STMT, FCtx->Err, &Param, I + 1));
            ub2 Type = 0, Size = 0, Chars = 0;
            OraText* Name = nullptr;
            ub4 NameLen = 0;
            OraText* TypeName = nullptr;
            ub4 TypeNameLen = 0;
            sword Status = OCI_SUCCESS;
            Attribute(Param, &Type, nullptr, OCI_ATTR_DATA_TYPE, Status);
            Attribute(Param, &Size, nullptr, OCI_ATTR_DATA_SIZE, Status);
            Attribute(Param, &Name, &NameLen, OCI_ATTR_NAME, Status);
            if (Status == OCI_SUCCESS && Name) FColumns[I].Name.assign(reinterpret_cast<const char*>(Name), NameLen);
            if (MultiByte && KindOf(Type) == TFieldKind::String)
                Attribute(Param, &Chars, nullptr, OCI_ATTR_CHAR_SIZE, Status);
            std::string Untextual = UntextualTypeName(Type);
            if (Status == OCI_SUCCESS && (Type == SQLT_NTY || Type == SQLT_REF)) {
                // The object type's own name says more than "OBJECT", when
                // the client tells it.
                sword Named = OCI_SUCCESS;
                Attribute(Param, &TypeName, &TypeNameLen, OCI_ATTR_TYPE_NAME, Named);
                if (Named == OCI_SUCCESS && TypeName && TypeNameLen)
                    Untextual = (Type == SQLT_REF ? "REF " : "") +
                                std::string(reinterpret_cast<const char*>(TypeName), TypeNameLen);
            }
            L.OCIDescriptorFree(Param, OCI_DTYPE_PARAM);
            FCtx->Check(Status);
            if (!Untextual.empty())
                throw EOracleError("Column " + FColumns[I].Name + " is of type " + Untextual +
                                   ", which cannot be fetched as text");

            TDefine& D = FDefines[I];
            D.Type = Type;
            FColumns[I].Kind = KindOf(Type);
            switch (FColumns[I].Kind) {
            case TFieldKind::Long:
                D.Dynamic = true;
                break;
            case TFieldKind::String:
                // A character of an 8-bit client set is one byte, never more
                // than the server's own bytes for it. In a multi-byte set any
                // character may take the set's longest form.
                if (MultiByte)
                    D.Width = ub4(std::min<size_t>(size_t(Chars ? Chars : Size) * size_t(FCtx->MaxBytesPerChar),
                                                   MaxFixedWidth));
                else
                    D.Width = Size;
                D.Width = std::max<ub4>(D.Width, 1);
                break;
            case TFieldKind::Number:
                D.Width = 64;  // the longest NUMBER text is 40 digits, sign, point and exponent
                break;
            case TFieldKind::Other:
                // LONG RAW has no size to fix a buffer by: its text (two hex
                // digits a byte) comes in pieces as LONG's does.
                if (Type == SQLT_LBI)
                    D.Dynamic = true;
                else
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
    // It runs inside the client's C code, which no exception may cross: a
    // failure (no memory for a larger buffer) is kept for the cursor to throw
    // and the client is told to stop.
    static sb4 LongPiece(void* Ctx, OCIDefine*, ub4 Iter, void** Buf, ub4** Len, ub1* Piece, void** Ind,
                         ub2** RCode) noexcept {
        auto& D = *static_cast<TDefine*>(Ctx);
        try {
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
            S.Data.resize(S.Used + Room);
            S.Started = true;
            S.PieceLen = Room;
            *Buf = S.Data.data() + S.Used;
            *Len = &S.PieceLen;
            *Ind = &S.Ind;
            *RCode = &S.RCode;
            return OCI_CONTINUE;
        } catch (...) {
            D.Failure = std::current_exception();
            return OCI_ERROR;
        }
    }

    void FetchArray() {
        const TOciLibrary& L = *FCtx->Lib;
        FPos = FFetched = 0;
        if (!FStmt || !FCtx->Svc) {
            FDone = true;
            throw EOracleError("Not logged on");
        }
        for (TDefine& D : FDefines) {
            for (TLongSlot& S : D.Slots) S = TLongSlot();
            D.Failure = nullptr;
        }
        sword Status = L.OCIStmtFetch2(FStmt, FCtx->Err, FArrayRows, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
        for (size_t C = 0; C < FDefines.size(); ++C)
            if (FDefines[C].Failure) CallbackFailed(C);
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
            // A value in pieces has no size to be cut to: of what the client
            // says about it only the NULL indicator counts.
            TLongSlot& S = D.Slots[Row];
            if (!S.Started || S.Ind == -1) return std::nullopt;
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

    [[noreturn]] void CallbackFailed(size_t Column) {
        FDone = true;
        std::string Why = "unknown error";
        try {
            std::rethrow_exception(FDefines[Column].Failure);
        } catch (const std::exception& E) {
            Why = E.what();
        } catch (...) {
        }
        FDefines[Column].Failure = nullptr;
        throw EOracleError("The value of column " + FColumns[Column].Name + " could not be fetched: " + Why);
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

    // Cursors still open lose their statements first and then find the
    // session gone.
    ~TOciConnection() override { FCtx->Close(); }

    std::unique_ptr<IDriverCursor> Execute(const std::string& Sql, const TBindList& Binds) override {
        if (!FCtx->Svc) throw EOracleError("Not logged on");
        auto Cursor = std::make_unique<TOciCursor>(FCtx);
        Cursor->Open(Sql, Binds);
        return Cursor;
    }

    // A warning is still an answer, and a server older than 10.2 answers
    // the ping itself with "invalid OCI operation".
    bool IsAlive() override {
        if (!FCtx->Svc) return false;
        sword Status = FCtx->Lib->OCIPing(FCtx->Svc, FCtx->Err, OCI_DEFAULT);
        if (Status == OCI_SUCCESS || Status == OCI_SUCCESS_WITH_INFO) return true;
        if (Status != OCI_ERROR) return false;
        sb4 Code = 0;
        FCtx->ErrorText(Status, Code, FCtx->Err, OCI_HTYPE_ERROR);
        return Code == ORA_INVALID_OCI_OPERATION;
    }

private:
    TContextPtr FCtx;
};

// The client's id of the character set the program keeps its text in
// (ClientCharsetName). The client names its character sets only to an
// environment, so a throw-away one is asked.
ub2 ClientCharsetId(const TOciLibrary& L) {
    const std::string Codeset = charset::SystemCharsetName().toStdString();
    const std::string Name = ClientCharsetName(std::getenv("NLS_LANG"), Codeset);
    if (Name.empty())
        throw EOracleError("The locale's character set " + Codeset +
                               " has no Oracle counterpart: start the program in a UTF-8 locale, or set NLS_LANG "
                               "to the Oracle character set to ask for (e.g. NLS_LANG=AMERICAN_AMERICA.AL32UTF8).",
                           ClientLibraryError);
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
    // Text buffers are sized by the character set the environment really
    // uses, whichever that is.
    Ctx->Check(L.OCINlsNumericInfoGet(Ctx->Env, Ctx->Err, &Ctx->MaxBytesPerChar, OCI_NLS_CHARSET_MAXBYTESZ));
    Ctx->MaxBytesPerChar = std::clamp<sb4>(Ctx->MaxBytesPerChar, 1, 8);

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
