// How far past a line the search may read before the rows up to it are
// settled: texts cut that far past the row limit (each just after a line,
// the least any reader keeps) align within the limit as the whole texts do.
#include "engine_util.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The text of the first Lines lines of Text (lines end in CR LF).
std::string FirstLines(const std::string& Text, int64_t Lines) {
    size_t Pos = 0;
    for (int64_t N = 0; N < Lines; ++N) {
        const size_t At = Text.find("\r\n", Pos);
        if (At == std::string::npos)
            return Text;
        Pos = At + 2;
    }
    return Text.substr(0, Pos);
}

// The rows within the limit of the two texts under the rules.
std::vector<TResultRow> RowsWithin(const std::string& A, const std::string& B, int Limit, const TRulesObject& Rules) {
    TMessageRecorder Messages;
    TEngineFixture F;
    F.E.MaxLines = Limit;
    F.E.Rules->SyncSettings = Rules.SyncSettings;
    F.E.Rules->Weights = Rules.Weights;
    F.Load(&A, &B);
    F.E.Execute();
    return ResultRows(F.E);
}

}  // namespace

// Random texts of few distinct lines (an empty one among them), the second made from the first with
// lines changed, under random limits, tolerances and match requirements:
// both texts cut SearchReach lines past the limit (and the one line more
// that tells a reader the text goes on) give the rows of the whole texts.
TEST(SearchReach, TextsCutThatFarPastTheLimitAlignAsTheWholeTexts) {
    std::mt19937 Rng(20261218);
    int Cut = 0;
    for (int Round = 0; Round < 2000; ++Round) {
        TRulesObject Rules;
        const int Limit = 5 + int(Rng() % 60);
        Rules.SetTolerance(1 + int(Rng() % 40));
        Rules.SetMinMatch(1 + int(Rng() % 4));
        if (Round % 5 == 0)
            Rules.Weights.push_back({"l1", 1 + int32_t(Rng() % 3)});
        const int64_t Keep = int64_t(Limit) + SearchReach(Rules) + 1;
        const int Alphabet = 2 + int(Rng() % 6);
        // Both texts longer than what is kept of them.
        const int Length1 = int(Keep) + 1 + int(Rng() % 80), Length2 = int(Keep) + 1 + int(Rng() % 80);
        // Empty lines among them: a pair of them weighs the least.
        auto Pick = [&] { const unsigned K = Rng() % Alphabet; return K == 0 ? std::string() : "l" + std::to_string(K); };
        std::vector<std::string> A, B;
        for (int I = 0; I < Length1; ++I)
            A.push_back(Pick());
        for (int I = 0; I < Length2; ++I)
            B.push_back(I < Length1 && Rng() % 3 ? A[size_t(I)] : Pick());
        const std::string TextA = JoinLines(A), TextB = JoinLines(B);
        const std::vector<TResultRow> Whole = RowsWithin(TextA, TextB, Limit, Rules);
        ASSERT_EQ(Whole.size(), size_t(Limit));
        const std::vector<TResultRow> Kept =
            RowsWithin(FirstLines(TextA, Keep), FirstLines(TextB, Keep), Limit, Rules);
        Cut += Kept != Whole;
        EXPECT_EQ(Kept, Whole) << "round " << Round << ": limit " << Limit << ", tolerance " << Rules.Tolerance()
                               << ", match requirement " << Rules.MinMatch();
    }
    EXPECT_EQ(Cut, 0);
}
