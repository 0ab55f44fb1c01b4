// Alias list benchmark.
//
// 1. tnsnames.ora texts of growing size parsed into the log-on dialog's alias
//    list: per size the names, the processor time (best of three) and the time
//    per name, which stays flat as the file grows.
// 2. tnsnames.ora files read for the list, real ones and hostile ones up to
//    past the bounds, against a peer in the same run that reads the file whole
//    into memory and parses it at once. Each read runs in a fresh process of
//    its own, so that its peak memory is its own: processor time, peak memory
//    over the process's start, the names, whether the file was listed whole, and
//    the ratios to the peer.
#include "BenchTiming.h"
#include "OracleAccess.h"
#include "TnsNames.h"
#include "files/RegularFile.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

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

void ParseTable() {
    std::printf("%10s %10s %12s %14s\n", "entries", "names", "cpu ms", "ns per name");
    for (const int Count : {1000, 10000, 100000, 400000}) {
        const std::string Text = TnsNames(Count);
        double Best = 1e30;
        size_t Names = 0;
        for (int Run = 0; Run < 3; ++Run) {
            Best = std::min(Best, CpuSeconds(CLOCK_PROCESS_CPUTIME_ID,
                                             [&] { Names = ora::ParseTnsNames(Text).size(); }));
        }
        std::printf("%10d %10zu %12.1f %14.1f\n", Count, Names, Best * 1e3, Best * 1e9 / double(Names));
    }
}

struct TFigures {
    double CpuMs = 0;
    double PeakMb = 0;
    size_t Names = 0;
    bool Whole = false;
};

long PeakKb() {
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return U.ru_maxrss;
}

// Runs this program again on Path in Mode ("chunks" or "whole"), so that the
// read starts in a fresh process, and brings back its figures.
TFigures InChild(const char* Self, const char* Mode, const std::string& Path) {
    const std::string Command = std::string(Self) + " " + Mode + " " + Path;
    FILE* P = popen(Command.c_str(), "r");
    if (!P) std::abort();
    TFigures F;
    int Whole = 0;
    if (std::fscanf(P, "%lf %lf %zu %d", &F.CpuMs, &F.PeakMb, &F.Names, &Whole) != 4) F = {};
    F.Whole = Whole != 0;
    pclose(P);
    return F;
}

// The peer: the file read whole into memory, then parsed at once.
TFigures ReadWholeThenParse(const std::string& Path) {
    files::TRegularFile File(Path);
    std::string Bytes;
    TFigures F;
    if (!File.ReadAll(Bytes, int64_t(1) << 40)) return F;
    F.Names = ora::ParseTnsNames(Bytes).size();
    F.Whole = true;
    return F;
}

TFigures ReadInChunks(const std::string& Path) {
    ora::TTnsNamesFile File;
    TFigures F;
    if (!ora::ReadTnsNamesFile(Path, File)) return F;
    F.Names = File.Names.size();
    F.Whole = File.Whole;
    return F;
}

// Writes Bytes bytes made by repeating Unit (a sparse file of NULs when Unit
// is empty).
void WriteFile(const std::string& Path, const std::string& Unit, uint64_t Bytes) {
    FILE* F = std::fopen(Path.c_str(), "wb");
    if (!F) std::abort();
    if (Unit.empty()) {
        if (ftruncate(fileno(F), off_t(Bytes)) != 0) std::abort();
    } else {
        std::string Block;
        while (Block.size() < (1u << 20)) Block += Unit;
        for (uint64_t Done = 0; Done < Bytes; Done += Block.size())
            std::fwrite(Block.data(), 1, size_t(std::min<uint64_t>(Block.size(), Bytes - Done)), F);
    }
    std::fclose(F);
}

void FileTable(const char* Self) {
    char Dir[] = "/tmp/bench_aliases_XXXXXX";
    if (!mkdtemp(Dir)) std::abort();
    const std::string Path = std::string(Dir) + "/tnsnames.ora";
    const uint64_t Past = ora::MaxTnsNamesBytes + (1u << 20);
    struct TShape {
        const char* Name;
        std::string Unit;  // repeated; empty: NULs
        uint64_t Bytes;    // 0: Unit once
    };
    const std::string Entry = "SALES_REPORTING.EXAMPLE.COM = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)"
                              "(HOST = h)(PORT = 1521))(CONNECT_DATA = (SERVICE_NAME = s)))\n";
    std::string Distinct;  // names without a value, each new
    for (int I = 0; Distinct.size() < (1u << 20); ++I) Distinct += "N" + std::to_string(I) + ",";
    std::string Tiny;  // names past the bound of names, in a small file
    for (size_t I = 0; I < ora::MaxTnsNames * 2; ++I) Tiny += "T" + std::to_string(I) + "=()\n";
    const TShape Shapes[] = {
        {"2,000 entries", TnsNames(2000), 0},
        {"50,000 entries", TnsNames(50000), 0},
        {"one entry repeated", Entry, Past},
        {"NULs (sparse)", "", Past},
        {"open parentheses", "(", Past},
        {"one endless word", "A", Past},
        {"one name, commas", "A,", Past},
        {"new names, commas", Distinct, Past},
        {"tiny entries", Tiny, 0},
    };
    std::printf("\n%-22s %9s | %9s %8s %8s %6s | %9s %8s %8s | %6s %6s\n", "file", "MB", "chunks ms", "peak MB",
                "names", "whole", "whole ms", "peak MB", "names", "time", "memory");
    for (const TShape& S : Shapes) {
        WriteFile(Path, S.Unit, S.Bytes ? S.Bytes : S.Unit.size());
        const double Mb = double(files::TRegularFile(Path).Status().st_size) / (1 << 20);
        const TFigures New = InChild(Self, "chunks", Path);
        const TFigures Peer = InChild(Self, "whole", Path);
        std::printf("%-22s %9.1f | %9.1f %8.1f %8zu %6s | %9.1f %8.1f %8zu | %6.2f %6.2f\n", S.Name, Mb, New.CpuMs,
                    New.PeakMb, New.Names, New.Whole ? "yes" : "no", Peer.CpuMs, Peer.PeakMb, Peer.Names,
                    New.CpuMs / std::max(Peer.CpuMs, 1e-3), New.PeakMb / std::max(Peer.PeakMb, 1e-3));
        std::remove(Path.c_str());
    }
    rmdir(Dir);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3) {  // one read, in a process of its own
        const std::string Mode = argv[1], Path = argv[2];
        const long Before = PeakKb();
        TFigures F;
        const double Cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID,
                                      [&] { F = Mode == "chunks" ? ReadInChunks(Path) : ReadWholeThenParse(Path); });
        std::printf("%f %f %zu %d\n", Cpu * 1e3, double(PeakKb() - Before) / 1024.0, F.Names, int(F.Whole));
        return 0;
    }
    ParseTable();
    FileTable(argv[0]);
    return 0;
}
