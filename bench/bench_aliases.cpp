// Alias list benchmark: tnsnames.ora texts of growing size parsed into the
// log-on dialog's alias list. Prints per size the names, the processor time
// (best of three) and the time per name, which stays flat as the file grows.
#include "OracleAccess.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

double CpuSeconds() {
    timespec T{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) / 1e9;
}

// Count entries, every tenth a second name for the one before it, and a
// comment line now and then.
std::string TnsNames(int Count) {
    std::string S;
    for (int I = 0; I < Count; ++I) {
        if (I % 50 == 0) S += "# block " + std::to_string(I) + "\n";
        S += "SVC" + std::to_string(I);
        if (I % 10 == 9) S += ", SVC" + std::to_string(I - 1);
        S += " = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h" + std::to_string(I) +
             ")(PORT = 1521))(CONNECT_DATA = (SERVICE_NAME = s)))\n";
    }
    return S;
}

}  // namespace

int main() {
    std::printf("%10s %10s %12s %14s\n", "entries", "names", "cpu ms", "ns per name");
    for (const int Count : {1000, 10000, 100000, 400000}) {
        const std::string Text = TnsNames(Count);
        double Best = 1e30;
        size_t Names = 0;
        for (int Run = 0; Run < 3; ++Run) {
            const double T0 = CpuSeconds();
            Names = ora::ParseTnsNames(Text).size();
            Best = std::min(Best, CpuSeconds() - T0);
        }
        std::printf("%10d %10zu %12.1f %14.1f\n", Count, Names, Best * 1e3, Best * 1e9 / double(Names));
    }
    return 0;
}
