// The stand-in client's fetch (tests only): rows into the driver's fixed
// buffers, LONG values through its callbacks in pieces.
#include "OciStandinHandles.h"

#include <algorithm>
#include <cstring>

using namespace oci;
using namespace standin;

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

// Asks the define's callback for a buffer. The client is C: an exception
// thrown through it would never reach the caller.
sb4 AskCallback(TDefine& D, ub4 Row, void** Buf, ub4** ALen, ub1* Piece, void** Ind, ub2** RCode) {
    try {
        return D.Cb(D.CbCtx, reinterpret_cast<OCIDefine*>(&D), Row, Buf, ALen, Piece, Ind, RCode);
    } catch (...) {
        Misused("an exception thrown through the client by a define callback");
        return OCI_ERROR;
    }
}

// The status of a value sent in pieces: when the whole is longer than what
// has been sent so far, the part sent counts as cut.
void ReportPiece(void* Ind, ub2* RCode, bool Null, size_t Sent, size_t Len) {
    if (Ind) *static_cast<sb2*>(Ind) = Null ? -1 : Sent < Len ? (Len > 32767 ? -2 : sb2(Len)) : 0;
    if (RCode) *RCode = !Null && Sent < Len ? ORA_TRUNCATED : 0;
}

// One value through the define's callback, in as many pieces as it asks for.
// Clients differ in when they report the value's indicator and return code:
// with the last piece (0), with the first piece only (1), or with every
// piece, each piece's own (2).
bool FillDynamic(TDefine& D, ub4 Row, const char* Value, size_t Len, bool Null) {
    size_t Done = 0;
    ub1 Piece = OCI_FIRST_PIECE;
    for (;;) {
        void* Buf = nullptr;
        ub4* ALen = nullptr;
        void* Ind = nullptr;
        ub2* RCode = nullptr;
        if (!D.Cb || AskCallback(D, Row, &Buf, &ALen, &Piece, &Ind, &RCode) != OCI_CONTINUE) return false;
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
        bool Last = Null || Done == Len || Final;
        if (PieceReportMode() == 2 || (PieceReportMode() == 1 && First) || (PieceReportMode() == 0 && Last))
            ReportPiece(Ind, RCode, Null, Done, Len);
        if (Last) return true;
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
    if (!SessionLive(S->SessionId)) return SetError(E, 3114, "not connected to ORACLE");
    if (S->Svc->Killed) return SetError(E, 3113, "end-of-file on communication channel");
    bool Cut = false;
    while (S->RowsFetched < nrows && S->HasRow) {
        ub4 Row = S->RowsFetched;
        for (auto& D : S->Defines) {
            int C = int(D->Position) - 1;
            if (C >= sqlite3_column_count(S->Query)) return SetError(E, 1007, "variable not in select list");
            TParam P;
            DescribeColumn(S->Query, C, S->HasRow, P);
            bool Null = sqlite3_column_type(S->Query, C) == SQLITE_NULL;
            std::string Hex;
            const char* V = nullptr;
            size_t Len = 0;
            if (P.DataType == SQLT_BLOB || P.DataType == SQLT_BFILEE || P.DataType == SQLT_RSET ||
                P.DataType == SQLT_NTY) {
                const char* Name = P.DataType == SQLT_BLOB     ? "BLOB"
                                   : P.DataType == SQLT_BFILEE ? "FILE"
                                   : P.DataType == SQLT_RSET   ? "CURSOR"
                                                               : "ADT";
                return SetError(E, 932, std::string("inconsistent datatypes: expected CHAR got ") + Name);
            } else if (P.DataType == SQLT_LBI) {
                // Raw bytes become text as two hex digits each.
                const auto* B = static_cast<const unsigned char*>(sqlite3_column_blob(S->Query, C));
                for (int I = 0, N = sqlite3_column_bytes(S->Query, C); I < N; ++I) {
                    Hex.push_back("0123456789ABCDEF"[B[I] >> 4]);
                    Hex.push_back("0123456789ABCDEF"[B[I] & 15]);
                }
                V = Hex.data();
                Len = Hex.size();
            } else {
                V = reinterpret_cast<const char*>(sqlite3_column_text(S->Query, C));
                Len = size_t(sqlite3_column_bytes(S->Query, C));
            }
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
