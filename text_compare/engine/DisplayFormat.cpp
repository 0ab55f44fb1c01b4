// Display formatting of result lines. Columns here are display columns: a
// TAB fills up to the next tab stop.
#include "DisplayFormat.h"

#include <algorithm>
#include <climits>

char LowerChar(char C) { return (C >= 'A' && C <= 'Z') ? char(C + ('a' - 'A')) : C; }

namespace {

inline bool IsWhite(char C) { return C == ' ' || C == '\t'; }

// Columns a TAB at 0-based Column fills.
inline int64_t TabWidth(int64_t Column, int64_t TabSize) { return TabSize - Column % TabSize; }

}  // namespace

void FindDifferingMiddle(const TLineFormat& Fmt, const char* Line, int& Start, int& Len) {
    Start = 0;
    Len = 0;
    if (!Line)
        return;
    const int TabSize = std::max(1, Fmt.TabSize);
    const int64_t FirstCol = int64_t(Fmt.StartCol) - 1;  // 0-based
    const int64_t LastCol = Fmt.StopCol == INT32_MAX ? INT64_MAX : int64_t(Fmt.StopCol) - 1;
    // Compared text: characters occupying at least one column FirstCol..LastCol.
    int64_t Column = 0;
    int I = 0;
    int First = -1, LastI = -1;
    for (; Line[I]; ++I) {
        const int64_t Width = Line[I] == '\t' ? TabWidth(Column, TabSize) : 1;
        const int64_t End = Column + Width - 1;
        if (Column > LastCol)
            break;
        if (End >= FirstCol) {
            if (First < 0)
                First = I;
            LastI = I;
        }
        Column += Width;
    }
    if (First < 0) {
        // Empty compared text: it lies where the line ends or the range begins.
        Start = I;
        return;
    }
    while (First <= LastI && IsWhite(Line[First]))
        ++First;
    while (LastI >= First && IsWhite(Line[LastI]))
        --LastI;
    Start = First;
    Len = LastI >= First ? LastI - First + 1 : 0;
}

void ExpandLine(TLineFormat& Fmt, const char* Line, int DiffStart, int DiffEnd,
                TSegments& Segments) {
    for (auto& S : Segments.Seg)
        S.clear();
    if (!Line)
        return;
    const int TabSize = std::max(1, Fmt.TabSize);
    int Column = 0;
    int Segment = 1;
    auto Emit = [&](char C) {
        if (Column >= Fmt.FirstVisibleCol) {
            const unsigned char U = static_cast<unsigned char>(C);
            Segments[Segment] += (U < 32 || U == 255) ? char(1) : C;
        }
        ++Column;
    };
    for (int I = 0; Line[I]; ++I) {
        if (Segment == 1 && Column >= Fmt.StartCol - 1)
            Segment = 2;
        if (I == DiffStart)
            ++Segment;
        if (DiffEnd != NoDiffIndex && I == DiffEnd + 1)
            ++Segment;
        if (Column >= Fmt.StopCol)
            Segment = 5;
        Segment = std::min(Segment, 5);
        const char C = Line[I];
        if (C == ' ') {
            Emit(Fmt.SpaceChar);
        } else if (C == '\t') {
            Emit(Fmt.TabChar);
            while (Column % TabSize != 0)
                Emit(' ');
        } else {
            Emit(C);
        }
    }
    Fmt.MaxWidth = std::max(Fmt.MaxWidth, Column);
}

void FormatLinePair(const char* Line1, const char* Line2, TLineKind Kind, int StartCol,
                    int StopCol, int FirstVisibleCol, int TabSize, char TabChar,
                    char SpaceChar, TSegments& Segments1, TSegments& Segments2,
                    int& MaxWidth) {
    TLineFormat Fmt;
    Fmt.StartCol = StartCol;
    Fmt.StopCol = StopCol;
    Fmt.FirstVisibleCol = FirstVisibleCol;
    Fmt.TabSize = TabSize;
    Fmt.TabChar = TabChar;
    Fmt.SpaceChar = SpaceChar;
    Fmt.MaxWidth = MaxWidth;

    int Start1 = NoDiffIndex, End1 = NoDiffIndex;
    int Start2 = NoDiffIndex, End2 = NoDiffIndex;
    if (Kind == 1 || Kind == 2) {
        int Len1 = 0, Len2 = 0;
        FindDifferingMiddle(Fmt, Line1, Start1, Len1);
        FindDifferingMiddle(Fmt, Line2, Start2, Len2);
        End1 = Start1 + Len1 - 1;
        End2 = Start2 + Len2 - 1;
        while (Start1 <= End1 && Start2 <= End2 &&
               LowerChar(Line1[Start1]) == LowerChar(Line2[Start2])) {
            ++Start1;
            ++Start2;
        }
        while (Start1 <= End1 && Start2 <= End2 &&
               LowerChar(Line1[End1]) == LowerChar(Line2[End2])) {
            --End1;
            --End2;
        }
    }
    ExpandLine(Fmt, Line1, Start1, End1, Segments1);
    ExpandLine(Fmt, Line2, Start2, End2, Segments2);
    MaxWidth = Fmt.MaxWidth;
}
