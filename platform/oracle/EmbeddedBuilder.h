// Writing embedded dictionary files: used by the build to make the demo
// database from its SQL scripts, and by the benchmarks to make large ones.
#pragma once

#include <string>
#include <vector>

struct sqlite3;

namespace ora {

class TEmbeddedBuilder {
public:
    // Creates Path anew (an old file is replaced only when Finish succeeds).
    explicit TEmbeddedBuilder(const std::string& Path);
    ~TEmbeddedBuilder();
    TEmbeddedBuilder(const TEmbeddedBuilder&) = delete;
    TEmbeddedBuilder& operator=(const TEmbeddedBuilder&) = delete;

    void ExecScript(const std::string& Sql, const std::string& What);  // throws std::runtime_error
    sqlite3* Handle() const { return FDb; }
    // Splits SOURCE_TEXT into DBA_SOURCE lines, drops the staging table, and
    // moves the finished file into place.
    void Finish();

private:
    std::string FPath, FTempPath;
    sqlite3* FDb = nullptr;
};

std::string ReadTextFile(const std::string& Path);  // throws std::runtime_error

}  // namespace ora
