// Finding and loading the Oracle client library at run time, the way Oracle
// installs it: a full Oracle home (the library in its lib folder) or an
// Instant Client folder (the library and its sibling libraries side by side,
// often under versioned names only).
#pragma once

#include "OciApi.h"

namespace ora {

// The entry points of one loaded client library.
struct TOciLibrary {
#define TAVREL_OCI_FIELD(Name, Ret, Args) oci::P##Name Name = nullptr;
    TAVREL_OCI_ENTRY_POINTS(TAVREL_OCI_FIELD)
#undef TAVREL_OCI_FIELD
};

// Loads the client library named by "OCIDLL=", else the first found in the
// "ORACLEHOME=" folder, in $ORACLE_HOME/lib, or on the loader's own search
// path. Throws EOracleError (ClientLibraryError) when none can be used. A
// library is loaded once and stays loaded.
const TOciLibrary& LoadClient();

}  // namespace ora
