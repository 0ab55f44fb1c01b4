// Alignment benchmark: the text comparison engine against GNU diff on the
// same two files, 16,000 lines a side, in one run. Prints per case the
// engine's processor time (best of five runs), its line comparisons, result
// lines, chunk reads, the peak heap growth from the engine's creation on,
// diff's processor time on the same files (best of five) and the ratio of
// the two times.
#include "TextComparison.h"

#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <random>
#include <string>
#include <vector>

// ---- heap accounting ---------------------------------------------------------

namespace {
std::atomic<size_t> HeapNow{0};
std::atomic<size_t> HeapPeak{0};

void* Allocate(size_t N) {
    void* P = std::malloc(N ? N : 1);
    if (!P)
        throw std::bad_alloc();
    const size_t Now = HeapNow += malloc_usable_size(P);
    size_t Peak = HeapPeak.load();
    while (Now > Peak && !HeapPeak.compare_exchange_weak(Peak, Now)) {
    }
    return P;
}

void Release(void* P) noexcept {
    if (!P)
        return;
    HeapNow -= malloc_usable_size(P);
    std::free(P);
}
}  // namespace

void* operator new(size_t N) { return Allocate(N); }
void* operator new[](size_t N) { return Allocate(N); }
void operator delete(void* P) noexcept { Release(P); }
void operator delete[](void* P) noexcept { Release(P); }
void operator delete(void* P, size_t) noexcept { Release(P); }
void operator delete[](void* P, size_t) noexcept { Release(P); }

namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

constexpr int LineCount = 16000;
constexpr int Repeats = 5;

// Code-like lines: mostly distinct statements, with the blank lines and
// block words that real program text repeats.
class TTextMaker {
public:
    explicit TTextMaker(unsigned Seed, const char* Prefix = "v") : FRng(Seed), FPrefix(Prefix) {}

    std::string Line() {
        const unsigned K = FRng() % 16;
        if (K == 0)
            return "";
        if (K == 1)
            return Indent() + "BEGIN";
        if (K == 2)
            return Indent() + "END;";
        return Indent() + FPrefix + "_total_" + Num(1000) + " := " + FPrefix + "_sum_" + Num(100000) +
               " + p_amount_" + Num(1000) + " * " + Num(100) + "; -- step " + Num(1000000);
    }
    Lines Text(int N) {
        Lines L;
        for (int I = 0; I < N; ++I)
            L.push_back(Line());
        return L;
    }
    std::string Long(int Length) {
        std::string S;
        while (int(S.size()) < Length)
            S += Line() + ' ';
        S.resize(size_t(Length));
        return S;
    }
    unsigned Next() { return FRng(); }

private:
    std::string Indent() { return std::string(2 * (FRng() % 4), ' '); }
    std::string Num(unsigned Range) { return std::to_string(FRng() % Range); }
    std::mt19937 FRng;
    std::string FPrefix;
};

struct TCase {
    std::string Name;
    Lines Text1, Text2;
};

std::vector<TCase> MakeCases(const std::string& Only) {
    auto Wanted = [&Only](const char* Name) { return std::string(Name).find(Only) != std::string::npos; };
    std::vector<TCase> Cases;
    TTextMaker M(1);
    const Lines Base = M.Text(LineCount);

    if (Wanted("identical"))
        Cases.push_back({"identical", Base, Base});

    Lines Fifth = Base;
    for (size_t I = 4; I < Fifth.size(); I += 5)
        Fifth[I] += " changed";
    if (Wanted("every fifth line changed"))
        Cases.push_back({"every fifth line changed", Base, Fifth});

    // Side 1 loses a block of 15 lines and side 2 gains a block of 20 in
    // every stretch of 400 lines; both stay at 16,000 lines.
    Lines Blocks1, Blocks2;
    for (int S = 0; S < LineCount / 400; ++S) {
        const Lines Part(Base.begin() + S * 400, Base.begin() + (S + 1) * 400);
        for (int I = 0; I < 400; ++I) {
            if (I < 100 || I >= 115)
                Blocks2.push_back(Part[size_t(I)]);
            if (I == 300)
                for (int K = 0; K < 20; ++K)
                    Blocks2.push_back("  inserted line " + std::to_string(S) + "." + std::to_string(K));
            Blocks1.push_back(Part[size_t(I)]);
        }
    }
    Blocks2.resize(Blocks1.size(), "  tail");
    if (Wanted("blocks inserted and deleted"))
        Cases.push_back({"blocks inserted and deleted", Blocks1, Blocks2});

    TTextMaker Other(2, "w");
    Lines Unrelated = Other.Text(LineCount);
    if (Wanted("unrelated texts"))
        Cases.push_back({"unrelated texts", Base, Unrelated});

    // Every 100th line 100,000 characters long; every fifth long line differs
    // near its end.
    if (!Wanted("lines of 100,000 characters"))
        return Cases;
    Lines Long1 = Base, Long2 = Base;
    TTextMaker L(3);
    for (size_t I = 50, N = 0; I < Long1.size(); I += 100, ++N) {
        Long1[I] = L.Long(100000);
        Long2[I] = Long1[I];
        if (N % 5 == 0)
            Long2[I][99990] = '#';
    }
    Cases.push_back({"lines of 100,000 characters", Long1, Long2});
    return Cases;
}

bool WriteFile(const QString& Path, const Lines& Text, int64_t& Bytes) {
    std::string S;
    for (const auto& Line : Text)
        S += Line + "\r\n";
    QFile F(Path);
    if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    Bytes = int64_t(S.size());
    return F.write(S.data(), qint64(S.size())) == qint64(S.size());
}

// Processor time (user and system) of one run of GNU diff on the two files,
// output discarded. posix_spawn shares the address space until the exec, so
// the benchmark's own memory is not marked copy-on-write by starting diff.
double DiffSeconds(const QString& A, const QString& B) {
    const QByteArray PA = A.toLocal8Bit(), PB = B.toLocal8Bit();
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    char* Argv[] = {const_cast<char*>("diff"), const_cast<char*>(PA.constData()),
                    const_cast<char*>(PB.constData()), nullptr};
    pid_t Pid = 0;
    int Status = 0;
    struct rusage Usage = {};
    if (posix_spawn(&Pid, "/usr/bin/diff", &Actions, nullptr, Argv, environ) == 0)
        wait4(Pid, &Status, 0, &Usage);
    posix_spawn_file_actions_destroy(&Actions);
    auto Seconds = [](const timeval& T) { return double(T.tv_sec) + double(T.tv_usec) / 1e6; };
    return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}

double CpuNow() {
    timespec T;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) / 1e9;
}

// A file that counts how often the engine positions it: once per chunk read.
class TCountingFile : public QFile {
public:
    using QFile::QFile;
    bool seek(qint64 Pos) override {
        ++Seeks;
        return QFile::seek(Pos);
    }
    int Seeks = 0;
};

struct TEngineRun {
    double Seconds = 0;
    int64_t Comparisons = 0;
    int Results = 0;
    int Outcome = 0;
    size_t PeakGrowth = 0;
    int ChunkReads = 0;
};

// One run on an engine that lives for the whole case, as the viewer keeps
// one for its whole life: attaching the files anew drops everything the
// engine knew of the texts, so each run reads, indexes and aligns again.
TEngineRun EngineRun(TTextComparison& E, const QString& A, const QString& B) {
    TEngineRun R;
    TCountingFile F1(A), F2(B);
    F1.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    F2.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    int Progress = 0;
    E.OnProgress = [&Progress](TTextComparison*, int, int, int, int, int, int, int, bool&) {
        ++Progress;
    };
    const double T0 = CpuNow();
    E.LoadStream1(&F1);
    E.LoadStream2(&F2);
    R.Outcome = E.Execute();
    R.Seconds = CpuNow() - T0;
    R.Comparisons = E.Classifications;
    R.Results = E.Count();
    R.ChunkReads = F1.Seeks + F2.Seeks;
    E.LoadStream1(nullptr);
    E.LoadStream2(nullptr);
    E.Clear();
    return R;
}

}  // namespace

// An argument picks the cases whose name contains it.
int main(int argc, char** argv) {
    const std::string Only = argc > 1 ? argv[1] : "";
    QTemporaryDir Dir;
    if (!Dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    std::printf("%-30s %6s %9s %12s %8s %7s %8s %9s %9s %7s\n", "case", "lines", "engine ms",
                "comparisons", "results", "chunks", "peak KB", "texts KB", "diff ms", "ratio");
    int Slow = 0;
    for (const TCase& C : MakeCases(Only)) {
        const QString A = Dir.filePath("side1.txt"), B = Dir.filePath("side2.txt");
        int64_t Bytes1 = 0, Bytes2 = 0;
        if (!WriteFile(A, C.Text1, Bytes1) || !WriteFile(B, C.Text2, Bytes2)) {
            std::fprintf(stderr, "cannot write the texts\n");
            return 1;
        }
        TEngineRun Best;
        double Diff = 1e9;
        const size_t Base = HeapNow.load();
        HeapPeak = Base;
        {
            TTextComparison E;
            for (int I = 0; I < Repeats; ++I) {
                const TEngineRun R = EngineRun(E, A, B);
                if (I == 0 || R.Seconds < Best.Seconds)
                    Best = R;
                Diff = std::min(Diff, DiffSeconds(A, B));
            }
        }
        Best.PeakGrowth = HeapPeak.load() - Base;
        const double Ratio = Best.Seconds / Diff;
        if (Ratio > 2.0)
            ++Slow;
        std::printf("%-30s %6zu %9.2f %12lld %8d %7d %8zu %9lld %9.2f %7.2f%s\n", C.Name.c_str(),
                    C.Text1.size(), Best.Seconds * 1000, static_cast<long long>(Best.Comparisons),
                    Best.Results, Best.ChunkReads, Best.PeakGrowth / 1024,
                    static_cast<long long>((Bytes1 + Bytes2) / 1024), Diff * 1000, Ratio,
                    Best.Outcome == 0 ? "" : "  (aborted)");
    }
    std::printf("%d case(s) slower than twice GNU diff\n", Slow);
    return 0;
}
