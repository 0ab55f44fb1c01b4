// Driver for real Oracle databases: the Oracle client library is loaded at run
// time, never linked, so the program starts and the embedded demo works on a
// machine without any Oracle client.
#pragma once

#include "OracleAccess.h"

namespace ora {

// Connects through the Oracle client library. Throws EOracleError when the
// library cannot be found or loaded, or when the log-on fails.
std::unique_ptr<IDriverConnection> OpenOciConnection(const std::string& Username,
                                                     const std::string& Password,
                                                     const std::string& Database);

}  // namespace ora
