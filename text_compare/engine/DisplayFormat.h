// Formatting of a pair of result lines for display: tabs expanded, the
// compared columns cut out and each line split into five segments around the
// part in which the pair differs. Columns count characters, so a segment
// never ends inside a character; indexes into a line stay byte indexes.
#pragma once

#include "charset/SystemCharset.h"

#include <cstdint>
#include <string>

using TLineKind = uint8_t;

// The five display segments of a line, numbered 1 to 5: before the compared
// columns, compared text before the differing middle, the differing middle,
// compared text after it, after the compared columns.
struct TSegments {
    std::string Seg[5];
    std::string& operator[](int N) { return Seg[N - 1]; }
    const std::string& operator[](int N) const { return Seg[N - 1]; }
};

// What one FormatLinePair call works with.
struct TLineFormat {
    int StartCol = 1;          // first compared column, 1-based
    int StopCol = INT32_MAX;   // last compared column; INT32_MAX: to the line's end
    int FirstVisibleCol = 0;   // 0-based column of the first character shown
    int TabSize = 4;           // at least 1
    char TabChar = ' ';
    char SpaceChar = ' ';
    int MaxWidth = 0;          // raised to the widest expanded line
    // Columns from FirstVisibleCol on that the caller can show; the columns
    // after them are measured but not put into the segments, so that a huge
    // tab stop costs no more than the visible width.
    int64_t VisibleCols = INT64_MAX;
    // A character, and so a display column, is a whole UTF-8 sequence when
    // the system's texts are UTF-8, else one byte.
    bool Utf8 = charset::IsUtf8();
};

constexpr int NoDiffIndex = INT32_MAX;

void FormatLinePair(const char* Line1, const char* Line2, TLineKind Kind, int StartCol,
                    int StopCol, int FirstVisibleCol, int TabSize, char TabChar,
                    char SpaceChar, TSegments& Segments1, TSegments& Segments2,
                    int& MaxWidth, int VisibleCols = INT32_MAX);
void ExpandLine(TLineFormat& Fmt, const char* Line, int DiffStart, int DiffEnd,
                TSegments& Segments);
void FindDifferingMiddle(const TLineFormat& Fmt, const char* Line, int& Start, int& Len);
char LowerChar(char C);
