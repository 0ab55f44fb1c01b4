#include "OciDriver.h"

namespace ora {

std::unique_ptr<IDriverConnection> OpenOciConnection(const std::string&, const std::string&,
                                                     const std::string& Database) {
    throw EOracleError("Oracle client library not available: cannot connect to \"" + Database +
                       "\". Use an embedded database (a .db file) or install the Oracle client.");
}

}  // namespace ora
