// Two texts (the input split at its first NUL byte) aligned under several
// rule sets. The result places every line of each side once and in order,
// the search through the line keys gives the same result as the plain search
// of a descendant engine, and a manual link re-aligns as both agree. A
// progress handler changes no result, and with the stretches of tries passed
// by making one call each, every call is one that full reporting makes.
#include "FuzzSupport.h"

#include "LineReader.h"
#include "TextComparison.h"
#include "ui/UiServices.h"
#include "widgets/ScriptedUi.h"

#include <QBuffer>

#include <array>
#include <tuple>
#include <vector>

namespace {

// A descendant classifies every pair it tries: the search as it is defined.
class TPlainSearch : public TTextComparison {};

using TRows = std::vector<std::tuple<int, int, int>>;

TRows Rows(TTextComparison& E) {
    TRows R;
    for (int I = 0; I < E.Count(); ++I) {
        const TLineResult L = E.Results->Get(I);
        R.emplace_back(L.Line1, L.Line2, int(L.Kind));
    }
    return R;
}

// The result of the comparison, then the result after a manual link of the
// first side-1 line to the last side-2 line.
struct TAligned {
    TRows Compared, Linked;
    int Count1 = 0, Count2 = 0;
    bool operator==(const TAligned&) const = default;
};

TAligned Align(TTextComparison& E, const char* Rules, const QByteArray& T1, const QByteArray& T2) {
    QBuffer B1, B2;
    B1.setData(T1);
    B2.setData(T2);
    B1.open(QIODevice::ReadOnly);
    B2.open(QIODevice::ReadOnly);
    E.Rules->LoadFromString(Rules);
    E.MaxLines = 1 << 24;
    E.LoadStream1(&B1);
    E.LoadStream2(&B2);
    E.Execute();
    TAligned A;
    A.Count1 = E.Handles1->GetCount();
    A.Count2 = E.Handles2->GetCount();
    A.Compared = Rows(E);
    if (E.Count() > 1) {
        int I1 = 0, I2 = E.Count() - 1;
        while (I1 < E.Count() && E.LineNumber1(I1) == 0) ++I1;
        while (I2 >= 0 && E.LineNumber2(I2) == 0) --I2;
        if (I1 < E.Count() && I2 >= 0) E.AlignManually(I1, I2);
    }
    A.Linked = Rows(E);
    // The streams end here: the engine must not read them again.
    E.LoadStream1(nullptr);
    E.LoadStream2(nullptr);
    return A;
}

using TCalls = std::vector<std::array<int, 7>>;

// Records every call of E's progress handler into Calls.
void Record(TTextComparison& E, bool Coalesce, TCalls& Calls) {
    E.ProgressInterval = 3;
    E.CoalesceSkippedProgress = Coalesce;
    E.OnProgress = [&Calls](TTextComparison*, int C1, int C2, int L1, int L2, int S1, int S2, int Need, bool&) {
        Calls.push_back({C1, C2, L1, L2, S1, S2, Need});
    };
}

bool IsSubsequence(const TCalls& Some, const TCalls& All) {
    size_t J = 0;
    for (const auto& C : Some) {
        while (J < All.size() && All[J] != C) ++J;
        if (J++ == All.size()) return false;
    }
    return true;
}

// Each side's lines appear once each, in order.
void CheckPlacement(const TRows& Rows, int Count1, int Count2) {
    int Next1 = 0, Next2 = 0;
    for (const auto& [L1, L2, Kind] : Rows) {
        if (L1 < 0 && L2 < 0) FuzzFault("a result line without lines");
        if (L1 >= 0 && L1 != Next1++) FuzzFault("side 1 out of order");
        if (L2 >= 0 && L2 != Next2++) FuzzFault("side 2 out of order");
    }
    if (Next1 != Count1 || Next2 != Count2) FuzzFault("lines left out of the result");
}

const char* const RuleSets[] = {
    "t4;s1F40A00;mE",           // the defaults
    "s30300;m1F",               // short runs, every white-space difference minor
    "t8;s50200;m3F31F/2D2D",    // comments and literals of every kind, "--" token
    "s80401;mC;w7FFFFFFF/END",  // recursion suppressed, a huge weight
    "s60302;c50003;l2",         // columns 3 to 5, header lines, unmatched apart
    "t3;s30300;m2A1F;c100002",  // columns 2 to 16, comments, literals, all white space minor
    "t2;s40300;mE;c120001",     // columns 1 to 18, the default flags
    "t0;sA0300;o7;w80000000/;", // flexible ends, EBCDIC, CTRL-Z as text
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static ui::TScriptedUi* Ui = new ui::TScriptedUi;
    Ui->Messages.clear();
    const QByteArray Input(reinterpret_cast<const char*>(Data), qsizetype(Size));
    const qsizetype Split = Input.indexOf('\0');
    // A kilobyte a side: the plain search is slow by design, and short texts
    // reach every branch of the alignment as well as long ones.
    constexpr qsizetype Most = 768;
    const QByteArray T1 = (Split < 0 ? Input : Input.left(Split)).left(Most);
    const QByteArray T2 = (Split < 0 ? QByteArray() : Input.mid(Split + 1)).left(Most);
    for (const char* Rules : RuleSets) {
        TTextComparison Fast;
        TPlainSearch Plain;
        const TAligned A = Align(Fast, Rules, T1, T2);
        if (!(A == Align(Plain, Rules, T1, T2)))
            FuzzFault(std::string("key search and plain search differ under ") + Rules);
        CheckPlacement(A.Compared, A.Count1, A.Count2);
        TTextComparison Full, Merged;
        TCalls FullCalls, MergedCalls;
        Record(Full, false, FullCalls);
        Record(Merged, true, MergedCalls);
        if (!(Align(Full, Rules, T1, T2) == A) || !(Align(Merged, Rules, T1, T2) == A))
            FuzzFault(std::string("a progress handler changes the result under ") + Rules);
        if (!IsSubsequence(MergedCalls, FullCalls))
            FuzzFault(std::string("a merged progress call that full reporting does not make under ") + Rules);
    }
    return 0;
}
