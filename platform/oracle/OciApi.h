// The part of the Oracle Call Interface the driver uses, declared from the
// client's public reference: the scalar types, the constants and the entry
// points, resolved at run time from the client library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace oci {

using sword = int32_t;
using sb4 = int32_t;
using ub4 = uint32_t;
using sb2 = int16_t;
using ub2 = uint16_t;
using ub1 = uint8_t;
using OraText = unsigned char;

// Opaque handles: only ever passed back to the client.
struct OCIEnv;
struct OCIError;
struct OCISvcCtx;
struct OCIStmt;
struct OCIBind;
struct OCIDefine;
struct OCIParam;
struct OCISnapshot;

// Return codes
constexpr sword OCI_SUCCESS = 0;
constexpr sword OCI_SUCCESS_WITH_INFO = 1;
constexpr sword OCI_NO_DATA = 100;
constexpr sword OCI_ERROR = -1;
constexpr sword OCI_INVALID_HANDLE = -2;
constexpr sword OCI_NEED_DATA = 99;
constexpr sword OCI_STILL_EXECUTING = -3123;
constexpr sb4 OCI_CONTINUE = -24200;

// Modes
constexpr ub4 OCI_DEFAULT = 0x0;
constexpr ub4 OCI_THREADED = 0x1;
constexpr ub4 OCI_DYNAMIC_FETCH = 0x2;  // define mode
constexpr ub4 OCI_NTV_SYNTAX = 1;
constexpr ub2 OCI_FETCH_NEXT = 0x2;

// Handle and descriptor types
constexpr ub4 OCI_HTYPE_ENV = 1;
constexpr ub4 OCI_HTYPE_ERROR = 2;
constexpr ub4 OCI_HTYPE_SVCCTX = 3;
constexpr ub4 OCI_HTYPE_STMT = 4;
constexpr ub4 OCI_DTYPE_PARAM = 53;

// Attributes
constexpr ub4 OCI_ATTR_DATA_SIZE = 1;
constexpr ub4 OCI_ATTR_DATA_TYPE = 2;
constexpr ub4 OCI_ATTR_NAME = 4;
constexpr ub4 OCI_ATTR_TYPE_NAME = 8;
constexpr ub4 OCI_ATTR_PREFETCH_ROWS = 11;
constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;
constexpr ub4 OCI_ATTR_STMT_TYPE = 24;
constexpr ub4 OCI_ATTR_ROWS_FETCHED = 197;
constexpr ub4 OCI_ATTR_CHAR_SIZE = 286;

// Items of OCINlsNumericInfoGet
constexpr ub2 OCI_NLS_CHARSET_MAXBYTESZ = 91;

constexpr ub2 OCI_STMT_SELECT = 1;

// Pieces of a value fetched through a dynamic define
constexpr ub1 OCI_ONE_PIECE = 0;
constexpr ub1 OCI_FIRST_PIECE = 1;
constexpr ub1 OCI_NEXT_PIECE = 2;
constexpr ub1 OCI_LAST_PIECE = 3;

// External data types
constexpr ub2 SQLT_CHR = 1;    // VARCHAR2
constexpr ub2 SQLT_NUM = 2;    // NUMBER
constexpr ub2 SQLT_INT = 3;
constexpr ub2 SQLT_FLT = 4;
constexpr ub2 SQLT_LNG = 8;    // LONG
constexpr ub2 SQLT_VCS = 9;
constexpr ub2 SQLT_DAT = 12;   // DATE
constexpr ub2 SQLT_BFLOAT = 21;
constexpr ub2 SQLT_BDOUBLE = 22;
constexpr ub2 SQLT_BIN = 23;   // RAW
constexpr ub2 SQLT_LBI = 24;   // LONG RAW
constexpr ub2 SQLT_AFC = 96;   // CHAR
constexpr ub2 SQLT_AVC = 97;
constexpr ub2 SQLT_IBFLOAT = 100;
constexpr ub2 SQLT_IBDOUBLE = 101;
constexpr ub2 SQLT_CUR = 102;  // cursor variable
constexpr ub2 SQLT_NTY = 108;  // object type, collection, XMLType
constexpr ub2 SQLT_REF = 110;
constexpr ub2 SQLT_CLOB = 112;
constexpr ub2 SQLT_BLOB = 113;
constexpr ub2 SQLT_BFILEE = 114;
constexpr ub2 SQLT_CFILEE = 115;
constexpr ub2 SQLT_RSET = 116;  // cursor expression
constexpr ub2 SQLT_NCO = 122;   // named collection

// Column-level return code of a value cut to fit its buffer.
constexpr ub2 ORA_TRUNCATED = 1406;
// "illegal variable name/number": a bind name the statement does not use.
constexpr sb4 ORA_ILLEGAL_VARIABLE = 1036;
// "invalid OCI operation": a server older than 10.2 answering OCIPing.
constexpr sb4 ORA_INVALID_OCI_OPERATION = 1010;
// "end-of-file on communication channel" and "not connected to ORACLE": the
// connection itself is gone.
constexpr sb4 ORA_END_OF_FILE_ON_CHANNEL = 3113;
constexpr sb4 ORA_NOT_CONNECTED = 3114;

using OCICallbackDefine = sb4 (*)(void* octxp, OCIDefine* defnp, ub4 iter, void** bufpp, ub4** alenp,
                                  ub1* piecep, void** indp, ub2** rcodep);

// Entry points, in the order they are resolved.
#define TAVREL_OCI_ENTRY_POINTS(X)                                                                      \
    X(OCIEnvNlsCreate, sword, (OCIEnv * *envhpp, ub4 mode, void* ctxp,                                 \
                               void* (*malocfp)(void*, size_t), void* (*ralocfp)(void*, void*, size_t), \
                               void (*mfreefp)(void*, void*), size_t xtramemsz, void** usrmempp,        \
                               ub2 charset, ub2 ncharset))                                               \
    X(OCINlsCharSetNameToId, ub2, (void* envhp, const OraText* name))                                    \
    X(OCIHandleAlloc, sword, (const void* parenth, void** hndlpp, ub4 type, size_t xtramem_sz, void** usrmempp)) \
    X(OCIHandleFree, sword, (void* hndlp, ub4 type))                                                     \
    X(OCIDescriptorFree, sword, (void* descp, ub4 type))                                                 \
    X(OCIErrorGet, sword, (void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp,  \
                           ub4 bufsiz, ub4 type))                                                        \
    X(OCILogon, sword, (OCIEnv * envhp, OCIError * errhp, OCISvcCtx * *svchp, const OraText* username,  \
                        ub4 uname_len, const OraText* password, ub4 passwd_len, const OraText* dbname,   \
                        ub4 dbname_len))                                                                 \
    X(OCILogoff, sword, (OCISvcCtx * svchp, OCIError * errhp))                                           \
    X(OCIStmtPrepare, sword, (OCIStmt * stmtp, OCIError * errhp, const OraText* stmt, ub4 stmt_len,      \
                              ub4 language, ub4 mode))                                                   \
    X(OCIBindByName, sword, (OCIStmt * stmtp, OCIBind * *bindp, OCIError * errhp,                        \
                             const OraText* placeholder, sb4 placeh_len, void* valuep, sb4 value_sz,     \
                             ub2 dty, void* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len, ub4* curelep, \
                             ub4 mode))                                                                  \
    X(OCIStmtExecute, sword, (OCISvcCtx * svchp, OCIStmt * stmtp, OCIError * errhp, ub4 iters,           \
                              ub4 rowoff, const OCISnapshot* snap_in, OCISnapshot* snap_out, ub4 mode))  \
    X(OCIAttrGet, sword, (const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep,           \
                          ub4 attrtype, OCIError* errhp))                                                \
    X(OCIAttrSet, sword, (void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype,      \
                          OCIError* errhp))                                                              \
    X(OCIParamGet, sword, (const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos))      \
    X(OCIDefineByPos, sword, (OCIStmt * stmtp, OCIDefine * *defnpp, OCIError * errhp, ub4 position,      \
                              void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* rlenp, ub2* rcodep,  \
                              ub4 mode))                                                                 \
    X(OCIDefineDynamic, sword, (OCIDefine * defnp, OCIError * errhp, void* octxp, OCICallbackDefine ocbfp)) \
    X(OCIStmtFetch2, sword, (OCIStmt * stmtp, OCIError * errhp, ub4 nrows, ub2 orientation,              \
                             sb4 scrollOffset, ub4 mode))                                                \
    X(OCIPing, sword, (OCISvcCtx * svchp, OCIError * errhp, ub4 mode))                                   \
    X(OCINlsNumericInfoGet, sword, (void* hndl, OCIError* errhp, sb4* val, ub2 item))

#define TAVREL_OCI_TYPEDEF(Name, Ret, Args) using P##Name = Ret(*) Args;
TAVREL_OCI_ENTRY_POINTS(TAVREL_OCI_TYPEDEF)
#undef TAVREL_OCI_TYPEDEF

}  // namespace oci
