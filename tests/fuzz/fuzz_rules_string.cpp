// The comparison rules string (the settings file's "[Rules] Default="): it
// loads whatever it holds, saves to a string that loads as the same rules,
// and two small texts align and format for display under it, with what
// display formatting builds bounded by the visible width, whatever the tab
// stop and the weights.
#include "FuzzSupport.h"

#include "LineReader.h"
#include "ComparisonRules.h"
#include "TextComparison.h"

#include <QBuffer>

#include <algorithm>
#include <climits>

namespace {

QBuffer* Stream(const char* Text) {
    auto* B = new QBuffer;
    B->setData(Text);
    B->open(QIODevice::ReadOnly);
    return B;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    TRulesObject Rules;
    Rules.LoadFromString(Text);
    const std::string Saved = Rules.SaveToString();
    TRulesObject Again;
    Again.LoadFromString(Saved);
    if (Again.SaveToString() != Saved) FuzzFault("saved rules load differently: " + Saved);

    static QBuffer* Left = Stream("begin\r\n\tx := 1; -- one\r\n  if a then\r\n  'LIT' /* c */\r\nend;\r\nEND\r\n\x1A tail\r\n");
    static QBuffer* Right = Stream("BEGIN\r\n    x := 2; {two}\r\nif a then\r\n  'lit'\r\n\r\nend;\r\nend\r\n");
    TTextComparison E;
    E.Rules->Assign(Rules);
    E.LoadStream1(Left);
    E.LoadStream2(Right);
    E.Execute();
    const int Tab = Rules.TabStop == 0 ? 1 : std::max(1, int(Rules.TabStop));
    const int StartCol = Rules.StartColumn();
    const int StopCol = Rules.StopColumn() < StartCol ? INT_MAX : Rules.StopColumn();
    constexpr int Visible = 300;
    int MaxWidth = 0;
    for (int I = 0; I < E.Count(); ++I) {
        const std::string Line1 = E.LineText1(I) ? E.LineText1(I) : "";
        const char* P2 = E.LineText2(I);
        TSegments S1, S2;
        for (const int First : {0, 5, INT_MAX / 2}) {
            FormatLinePair(E.LineText1(I) ? Line1.c_str() : nullptr, P2, E.LineKind(I), StartCol, StopCol, First, Tab,
                           ' ', ' ', S1, S2, MaxWidth, Visible);
            for (const TSegments* S : {&S1, &S2}) {
                size_t Built = 0;
                for (const std::string& Seg : S->Seg) Built += Seg.size();
                if (Built > size_t(Visible)) FuzzFault("display formatting built more than the visible width");
            }
        }
    }
    return 0;
}
