// Progress over the stretches of tries the search passes by without looking
// at them: with each stretch making only its last call, a run gives the same
// results and ends in the same state, every call it makes is one that full
// reporting makes, in the same order, a long stretch still calls every few
// thousand fronts, and an abort in a call acts as it does there.
#include "engine_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

namespace {

using Lines = std::vector<std::string>;
using TCall = std::array<int, 7>;

struct TRecorded {
    int Result = 0;
    std::vector<TResultRow> Rows;
    std::vector<TCall> Calls;
    std::array<int, 5> State{};  // search lines, last lines, ticks
};

TRecorded RunEngine(const std::string& Rules, const std::string& T1, const std::string& T2, bool Coalesce,
              int Interval, int AbortAtCall = 0) {
    TTextComparison E;
    E.MaxLines = 100000;
    TTextStream S1(T1), S2(T2);
    E.Rules->LoadFromString(Rules);
    E.LoadStream1(S1.Device());
    E.LoadStream2(S2.Device());
    E.ProgressInterval = Interval;
    E.CoalesceSkippedProgress = Coalesce;
    TRecorded R;
    E.OnProgress = [&](TTextComparison*, int C1, int C2, int L1, int L2, int Sl1, int Sl2, int Need, bool& Abort) {
        R.Calls.push_back({C1, C2, L1, L2, Sl1, Sl2, Need});
        if (int(R.Calls.size()) == AbortAtCall)
            Abort = true;
    };
    R.Result = E.Execute();
    R.Rows = ResultRows(E);
    R.State = {E.SearchLine1, E.SearchLine2, E.LastLine1, E.LastLine2, E.ProgressTicks};
    return R;
}

// Where each call of Some stands among those of All, or an empty list when
// Some is not a subsequence of All.
std::vector<size_t> PlacesIn(const std::vector<TCall>& Some, const std::vector<TCall>& All) {
    std::vector<size_t> Places;
    size_t J = 0;
    for (const TCall& C : Some) {
        while (J < All.size() && All[J] != C)
            ++J;
        if (J == All.size())
            return {};
        Places.push_back(J++);
    }
    return Places;
}

Lines Numbered(int N, const std::string& Prefix) {
    Lines L;
    for (int I = 0; I < N; ++I)
        L.push_back(Prefix + std::to_string(I));
    return L;
}

struct TCase {
    const char* Name;
    const char* Rules;
    Lines A, B;
    std::vector<int> Intervals;
    bool Long;  // a stretch of several thousand fronts
};

std::vector<TCase> Cases() {
    std::mt19937 Rng(99);
    auto Pick = [&](int N) { return int(Rng() % unsigned(N)); };
    std::vector<TCase> C;
    C.push_back({"unrelated, one side long", "", Numbered(9000, "a"), Numbered(120, "b"), {128, 1000}, true});

    Lines Code;
    for (int I = 0; I < 1500; ++I)
        Code.push_back(Pick(9) == 0 ? "}" : "  v" + std::to_string(I) + " := w;");
    Lines Moved = Code;
    Moved.insert(Moved.begin() + 1200, Code.begin() + 100, Code.begin() + 400);
    Moved.erase(Moved.begin() + 100, Moved.begin() + 400);
    C.push_back({"block moved past the tolerance", "s500300", Code, Moved, {1, 7}, false});
    // A weight below zero: the keyed search that goes front by front.
    C.push_back({"keyed search front by front", "s1F40A00;wFFFFFFFE/}", Code, Moved, {1, 7}, false});

    Lines P1, P2;
    for (int I = 0; I < 900; ++I) {
        P1.push_back(I % 7 == 0 ? "{" : I % 7 == 3 ? "}" : "");
        P2.push_back(I % 5 == 0 ? "{" : I % 5 == 2 ? "}" : "");
    }
    C.push_back({"periods 7 and 5", "", P1, P2, {1, 7}, false});
    return C;
}

TEST(EngineProgressCoalescing, SkippedStretchesMakeOnlyTheirLastCall) {
    for (const TCase& C : Cases()) {
        const std::string T1 = JoinLines(C.A), T2 = JoinLines(C.B);
        for (const int Interval : C.Intervals) {
            SCOPED_TRACE(std::string(C.Name) + ", interval " + std::to_string(Interval));
            const TRecorded Full = RunEngine(C.Rules, T1, T2, false, Interval);
            const TRecorded Merged = RunEngine(C.Rules, T1, T2, true, Interval);
            ASSERT_EQ(Merged.Result, Full.Result);
            ASSERT_EQ(Merged.Rows, Full.Rows);
            ASSERT_EQ(Merged.State, Full.State);
            ASSERT_FALSE(Merged.Calls.empty());
            const std::vector<size_t> Places = PlacesIn(Merged.Calls, Full.Calls);
            ASSERT_EQ(Places.size(), Merged.Calls.size()) << "a call full reporting does not make";
            EXPECT_LT(Merged.Calls.size() * 4, Full.Calls.size());
            if (C.Long) {
                // No more than 4,096 fronts of at most 621 tries (the
                // tolerance and the short side's 120 lines) between two calls.
                EXPECT_GT(Merged.Calls.size(), 2u);
                for (size_t K = 1; K < Places.size(); ++K)
                    ASSERT_LE(int64_t(Places[K] - Places[K - 1]) * Interval, 4097 * 621 + Interval) << K;
            }

            // An abort in the first call, one in the middle and the last.
            for (const size_t K : {size_t(0), Merged.Calls.size() / 2, Merged.Calls.size() - 1}) {
                const TRecorded A = RunEngine(C.Rules, T1, T2, true, Interval, int(K) + 1);
                const TRecorded B = RunEngine(C.Rules, T1, T2, false, Interval, int(Places[K]) + 1);
                EXPECT_EQ(A.Result, -1) << K;
                EXPECT_EQ(A.Result, B.Result) << K;
                EXPECT_EQ(A.Rows, B.Rows) << K;
                EXPECT_EQ(A.State, B.State) << K;
                // The calls up to the abort, then those the search still
                // makes to end the distance it was at.
                ASSERT_GT(A.Calls.size(), K);
                ASSERT_GT(B.Calls.size(), Places[K]);
                EXPECT_TRUE(std::equal(A.Calls.begin(), A.Calls.begin() + K + 1, Merged.Calls.begin())) << K;
                EXPECT_TRUE(std::equal(A.Calls.begin() + K + 1, A.Calls.end(), B.Calls.begin() + Places[K] + 1,
                                       B.Calls.end()))
                    << K;
            }
        }
    }
}

}  // namespace
