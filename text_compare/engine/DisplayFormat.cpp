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

// Moves Start back and End (inclusive) forward to the bounds of the UTF-8
// characters they fall into, parsing from the line's start.
void WidenToCharacters(const char* Line, int& Start, int& End) {
    int I = 0;
    while (Line[I]) {
        const int N = charset::CharLength(Line + I, true);
        if (I + N > Start)
            break;
        I += N;
    }
    const int NewStart = std::min(I, Start);
    int Stop = End + 1;  // exclusive
    while (Line[I] && I < Stop)
        I += charset::CharLength(Line + I, true);
    if (Stop > NewStart)
        Stop = std::max(Stop, I);
    Start = NewStart;
    End = Stop - 1;
}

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
    int First = -1, End = -1;  // End: one past the last compared byte
    for (; Line[I]; I += charset::CharLength(Line + I, Fmt.Utf8)) {
        const int64_t Width = Line[I] == '\t' ? TabWidth(Column, TabSize) : 1;
        const int64_t LastColumn = Column + Width - 1;
        if (Column > LastCol)
            break;
        if (LastColumn >= FirstCol) {
            if (First < 0)
                First = I;
            End = I + charset::CharLength(Line + I, Fmt.Utf8);
        }
        Column += Width;
    }
    if (First < 0) {
        // Empty compared text: it lies where the line ends or the range begins.
        Start = I;
        return;
    }
    // White space is single bytes, and no byte of a longer character is one.
    while (First < End && IsWhite(Line[First]))
        ++First;
    while (End > First && IsWhite(Line[End - 1]))
        --End;
    Start = First;
    Len = End - First;
}

void ExpandLine(TLineFormat& Fmt, const char* Line, int DiffStart, int DiffEnd,
                TSegments& Segments) {
    for (auto& S : Segments.Seg)
        S.clear();
    if (!Line)
        return;
    const int64_t TabSize = std::max(1, Fmt.TabSize);
    const int64_t FirstShown = Fmt.FirstVisibleCol;
    // Columns from here on are counted, never built.
    const int64_t EndShown = Fmt.VisibleCols >= INT64_MAX - std::max<int64_t>(FirstShown, 0)
                                 ? INT64_MAX
                                 : FirstShown + std::max<int64_t>(Fmt.VisibleCols, 0);
    // The largest Integer means no stop column, also past that many columns.
    const int64_t StopColumn = Fmt.StopCol == INT32_MAX ? INT64_MAX : Fmt.StopCol;
    int64_t Column = 0;
    int Segment = 1;
    // One character, of N bytes, fills one column.
    auto Emit = [&](const char* C, int N) {
        if (Column >= FirstShown && Column < EndShown) {
            const unsigned char U = static_cast<unsigned char>(C[0]);
            if (N == 1)
                Segments[Segment] += (U < 32 || U == 255) ? char(1) : C[0];
            else
                Segments[Segment].append(C, size_t(N));
        }
        ++Column;
    };
    // A bound that falls inside a character takes effect at that character.
    auto Within = [](int Index, int I, int N) { return Index >= I && Index < I + N; };
    for (int I = 0, N = 0; Line[I]; I += N) {
        N = charset::CharLength(Line + I, Fmt.Utf8);
        if (Segment == 1 && Column >= int64_t(Fmt.StartCol) - 1)
            Segment = 2;
        if (DiffStart != NoDiffIndex && Within(DiffStart, I, N))
            ++Segment;
        if (DiffEnd != NoDiffIndex && Within(DiffEnd + 1, I, N))
            ++Segment;
        if (Column >= StopColumn)
            Segment = 5;
        Segment = std::min(Segment, 5);
        const char C = Line[I];
        if (C == ' ') {
            Emit(&Fmt.SpaceChar, 1);
        } else if (C == '\t') {
            Emit(&Fmt.TabChar, 1);
            // The blanks up to the next tab stop, only as many as are shown:
            // a huge tab stop costs no more than the visible width.
            const int64_t TabEnd = (Column + TabSize - 1) / TabSize * TabSize;
            const int64_t From = std::max(Column, FirstShown), To = std::min(TabEnd, EndShown);
            if (To > From)
                Segments[Segment].append(size_t(To - From), ' ');
            Column = TabEnd;
        } else {
            Emit(Line + I, N);
        }
    }
    // Kept below the largest Integer so that scroll limits built on it stay in range.
    Fmt.MaxWidth = int(std::max<int64_t>(Fmt.MaxWidth, std::min<int64_t>(Column, INT32_MAX - 1)));
}

void FormatLinePair(const char* Line1, const char* Line2, TLineKind Kind, int StartCol,
                    int StopCol, int FirstVisibleCol, int TabSize, char TabChar,
                    char SpaceChar, TSegments& Segments1, TSegments& Segments2,
                    int& MaxWidth, int VisibleCols) {
    TLineFormat Fmt;
    Fmt.StartCol = StartCol;
    Fmt.StopCol = StopCol;
    Fmt.FirstVisibleCol = FirstVisibleCol;
    Fmt.TabSize = TabSize;
    Fmt.TabChar = TabChar;
    Fmt.SpaceChar = SpaceChar;
    Fmt.MaxWidth = MaxWidth;
    if (VisibleCols != INT32_MAX)
        Fmt.VisibleCols = std::max(0, VisibleCols);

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
        // The common parts were found byte by byte; the middle takes in the
        // whole of any character they cut.
        if (Fmt.Utf8 && Line1)
            WidenToCharacters(Line1, Start1, End1);
        if (Fmt.Utf8 && Line2)
            WidenToCharacters(Line2, Start2, End2);
    }
    ExpandLine(Fmt, Line1, Start1, End1, Segments1);
    ExpandLine(Fmt, Line2, Start2, End2, Segments2);
    MaxWidth = Fmt.MaxWidth;
}
