/*
 * Holds the rules for a text comparison and turns them into a compact string and back. The bit and
 * byte helpers read and write fields packed into 32-bit words. SaveToString writes
 * semicolon-separated items, each a letter plus hexadecimal digits, using Hex. LoadFromString
 * first calls Reset, then uses Trim and ReadHex on each item, so any item that is missing or
 * unreadable keeps its default. The comment and literal scanners return the flag of the kind they
 * recognize, or 0 when there is none, and the same kind is passed back in to find where it ends.
 */
#include "ComparisonRules.h"

#include <cstring>

bool IsFlagSet(uint32_t Value, uint32_t Mask) { return (Value & Mask) != 0; }

void ChangeFlag(uint32_t& Value, uint32_t Mask, bool Set) {
    if (Set)
        Value |= Mask;
    else
        Value &= ~Mask;
}

uint8_t GetByteOf(uint32_t Value, int N) { return uint8_t(Value >> (8 * N)); }

// Clears byte N and then ORs in B, so N counts from the lowest byte. For example, Value 0x11223344
// with N 1 and B 0xAB gives 0x1122AB44.
void PutByteOf(uint32_t& Value, int N, uint8_t B) {
    Value = (Value & ~(uint32_t(0xFF) << (8 * N))) | (uint32_t(B) << (8 * N));
}

namespace {

std::string Hex(uint32_t V) {
    static const char Digits[] = "0123456789ABCDEF";
    std::string S;
    // The do-while makes zero give "0" rather than an empty string. There is no padding, so 255
    // gives "FF".
    do {
        S.insert(S.begin(), Digits[V & 15]);
        V >>= 4;
    } while (V != 0);
    return S;
}

// A hexadecimal number, optionally preceded by spaces, with at most eight
// significant digits and nothing else.
bool ReadHex(const std::string& S, uint32_t& Value) {
    size_t I = 0;
    while (I < S.size() && S[I] == ' ')
        ++I;
    // A string that is empty or holds only spaces is rejected. Trailing spaces are rejected too,
    // because they reach the digit test below.
    if (I == S.size())
        return false;
    uint64_t V = 0;
    int Significant = 0;
    for (; I < S.size(); ++I) {
        const char C = S[I];
        int D;
        if (C >= '0' && C <= '9')
            D = C - '0';
        else if (C >= 'A' && C <= 'F')
            D = C - 'A' + 10;
        else if (C >= 'a' && C <= 'f')
            D = C - 'a' + 10;
        else
            return false;
        // Leading zeros are not counted as significant. "0000000FF" has 2 significant digits and
        // is accepted, while 9 nonzero digits are refused. This keeps V within 32 bits.
        if (V != 0 || D != 0)
            ++Significant;
        if (Significant > 8)
            return false;
        V = V * 16 + uint64_t(D);
    }
    Value = uint32_t(V);
    return true;
}

std::string Trim(const std::string& S) {
    size_t B = 0, E = S.size();
    // Every byte up to and including space is stripped, so tabs and control characters go as well.
    while (B < E && static_cast<unsigned char>(S[B]) <= ' ')
        ++B;
    while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ')
        --E;
    return S.substr(B, E - B);
}

}  // namespace

TRulesObject::TRulesObject() { Reset(); }

void TRulesObject::Reset() {
    TabStop = DefaultTabStop;
    SyncSettings = DefaultSyncSettings;
    MinorFlags = DefaultMinorFlags;
    ColumnRange = DefaultColumnRange;
    FHeaderLines = 0;
    Options = 0;
    CommentToken.clear();
    Weights.clear();
}

// The self-assignment guard returns early. Name is copied here but is not changed by Reset.
void TRulesObject::Assign(const TRulesObject& Source) {
    if (&Source == this)
        return;
    Name = Source.Name;
    TabStop = Source.TabStop;
    SyncSettings = Source.SyncSettings;
    MinorFlags = Source.MinorFlags;
    ColumnRange = Source.ColumnRange;
    FHeaderLines = Source.FHeaderLines;
    Options = Source.Options;
    CommentToken = Source.CommentToken;
    Weights = Source.Weights;
}

std::string TRulesObject::SaveToString() const {
    // For example, TabStop 8, SyncSettings 0x10, MinorFlags 3 and token "--" give
    // "t8;s10;m3/2D2D". Each token byte is padded to two hex digits.
    std::string S = "t" + Hex(uint32_t(TabStop)) + ";s" + Hex(SyncSettings) + ";m" + Hex(MinorFlags);
    if (!CommentToken.empty()) {
        S += '/';
        for (const char C : CommentToken) {
            const std::string H = Hex(static_cast<unsigned char>(C));
            S += H.size() < 2 ? "0" + H : H;
        }
    }
    // Items that equal their reset value are left out, and loading restores that value.
    // ColumnRange is left out only when it is 1.
    if (ColumnRange != 1)
        S += ";c" + Hex(ColumnRange);
    if (FHeaderLines != 0)
        S += ";l" + Hex(FHeaderLines);
    if (Options != 0)
        S += ";o" + Hex(Options);
    for (const TWeightItem& W : Weights)
        S += ";w" + Hex(uint32_t(W.Weight)) + "/" + W.Text;
    return S;
}

void TRulesObject::LoadFromString(const std::string& S) {
    Reset();
    size_t From = 0;
    // The test uses <= so the last item is handled even without a trailing ';'. An empty string
    // yields one empty item, which is skipped.
    while (From <= S.size()) {
        size_t To = S.find(';', From);
        if (To == std::string::npos)
            To = S.size();
        const std::string Item = Trim(S.substr(From, To - From));
        From = To + 1;
        if (Item.empty())
            continue;
        const char Letter = Item[0];
        const std::string Value = Item.substr(1);
        uint32_t V = 0;
        switch (Letter) {
        case 't':
            if (ReadHex(Value, V))
                TabStop = int32_t(V);
            break;
        case 's':
            if (ReadHex(Value, V))
                SyncSettings = V;
            break;
        case 'c':
            if (ReadHex(Value, V))
                ColumnRange = V;
            break;
        case 'l':
            if (ReadHex(Value, V))
                FHeaderLines = V;
            break;
        case 'o':
            if (ReadHex(Value, V))
                Options = V;
            break;
        case 'm': {
            CommentToken.clear();
            const size_t Slash = Value.find('/');
            if (Slash != std::string::npos) {
                uint32_t T = 0;
                if (ReadHex(Value.substr(Slash + 1), T)) {
                    // Lowest byte is the token's last character.
                    while (T != 0) {
                        CommentToken.insert(CommentToken.begin(), char(T & 0xFF));
                        T >>= 8;
                    }
                }
            }
            // When there is no slash, npos makes substr take the whole value. For example,
            // "3/2D2D" gives MinorFlags 3 and a token built from 0x2D2D.
            if (ReadHex(Value.substr(0, Slash), V))
                MinorFlags = V;
            break;
        }
        case 'w': {
            const size_t Slash = Value.find('/');
            if (Slash == std::string::npos) {
                if (ReadHex(Value, V))
                    Weights.push_back({Value, int32_t(V)});
            } else if (ReadHex(Value.substr(0, Slash), V)) {
                Weights.push_back({Value.substr(Slash + 1), int32_t(V)});
            }
            break;
        }
        // Unknown letters are ignored, so they keep their reset values.
        default:
            break;
        }
    }
}

int TRulesObject::CommentStart(const char* P) const {
    // The kinds are tested in a fixed order and the first one that applies wins.
    if (CurlyBraceComments() && P[0] == '{')
        return mfCurlyBraceComments;
    if (SlashStarComments() && P[0] == '/' && P[1] == '*')
        return mfSlashStarComments;
    if (ParenStarComments() && P[0] == '(' && P[1] == '*')
        return mfParenStarComments;
    if (BangComments() && P[0] == '!')
        return mfBangComments;
    if (ApostropheComments() && P[0] == '\'')
        return mfApostropheComments;
    if (DblQuoteComments() && P[0] == '"')
        return mfDblQuoteComments;
    // strncmp stops at P's terminator, so a line shorter than the token does not match.
    if (TokenComments() && !CommentToken.empty() &&
        std::strncmp(P, CommentToken.c_str(), CommentToken.size()) == 0)
        return mfTokenComments;
    return 0;
}

int TRulesObject::CommentEnd(const char* P, int Kind) const {
    switch (Kind) {
    case mfCurlyBraceComments:
        return P[0] == '}' ? 0 : Kind;
    case mfSlashStarComments:
        return (P[-1] == '*' && P[0] == '/') ? 0 : Kind;
    case mfParenStarComments:
        return (P[-1] == '*' && P[0] == ')') ? 0 : Kind;
    case mfApostropheComments:
        return P[0] == '\'' ? 0 : Kind;
    case mfDblQuoteComments:
        return P[0] == '"' ? 0 : Kind;
    default:
        return Kind;  // bang and token comments run to the end
    }
}

int TRulesObject::LiteralStart(const char* P) const {
    // When both literal kinds are enabled, an apostrophe is checked first.
    if (P[0] == '\'' && LiteralsInApostrophes())
        return mfLiteralsInApostrophes;
    if (P[0] == '"' && LiteralsInDblQuotes())
        return mfLiteralsInDblQuotes;
    return 0;
}

int TRulesObject::LiteralEnd(const char* P, int Kind) const {
    if (Kind == int(mfLiteralsInApostrophes) && P[0] == '\'')
        return 0;
    if (Kind == int(mfLiteralsInDblQuotes) && P[0] == '"')
        return 0;
    return Kind;
}
