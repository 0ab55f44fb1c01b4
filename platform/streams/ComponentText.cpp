/*
 * Parses the text form of a component stream back into a TComponentObject tree with a
 * recursive-descent parser over a string view. TextToComponent drops a UTF-8 byte order mark and
 * hands the rest to TTextParser. Object reads a header and then properties until "end", recursing
 * into child objects, while Value dispatches on the first character of each value. Every method
 * shares the position P and the line counter Line; Fail writes Line into each error. A depth is
 * passed down so that objects, lists and collections nested beyond MaxNesting are refused.
 */
#include "streams/ComponentText.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace cstream {

namespace {

// The casts to unsigned char keep bytes above 127 from reaching the <cctype> functions as negative
// values; a digit may follow the first character but never start an identifier.
bool IsIdentStart(char C) { return std::isalpha(static_cast<unsigned char>(C)) || C == '_'; }
bool IsIdentChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; }

// Keywords (object, end, item, True, nil, ...) are matched through this, so "END" and "End" are
// accepted as well.
bool SameText(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (std::size_t I = 0; I < A.size(); ++I)
        if (std::tolower(static_cast<unsigned char>(A[I])) != std::tolower(static_cast<unsigned char>(B[I])))
            return false;
    return true;
}

class TTextParser {
public:
    // Only a view is held: the text must outlive the parser, while the returned model holds copies
    // of its strings.
    explicit TTextParser(std::string_view Text) : S(Text) {}

    // Reads one object at depth 0; whatever follows the root's "end" is never looked at.
    TComponentObject Root() {
        SkipBlanks();
        TComponentObject Obj = Object(0);
        return Obj;
    }

private:
    std::string_view S;
    std::size_t P = 0;
    // Counts the line ends SkipBlanks has passed, starting at 1, for the messages of Fail.
    int Line = 1;

    [[noreturn]] void Fail(const std::string& What) {
        throw EComponentStreamError("Line " + std::to_string(Line) + ": " + What);
    }

    // Blanks are spaces, tabs, CR and LF; only LF counts a line, so a CR LF pair counts once.
    void SkipBlanks() {
        while (P < S.size()) {
            char C = S[P];
            if (C == '\n') {
                ++Line;
                ++P;
            } else if (C == ' ' || C == '\t' || C == '\r') {
                ++P;
            } else {
                break;
            }
        }
    }

    bool AtEnd() { return P >= S.size(); }
    // At the end this gives '\0', which matches none of the characters callers test for.
    char Peek() { return AtEnd() ? '\0' : S[P]; }

    // Blanks are skipped before the character, not after it.
    void Expect(char C) {
        SkipBlanks();
        if (Peek() != C) Fail(std::string("'") + C + "' expected");
        ++P;
    }

    std::string Ident() {
        SkipBlanks();
        if (!IsIdentStart(Peek())) Fail("identifier expected");
        std::size_t Start = P;
        while (P < S.size() && IsIdentChar(S[P])) ++P;
        return std::string(S.substr(Start, P - Start));
    }

    // A property name may be dotted ("Font.Name").
    std::string DottedIdent() {
        std::string Name = Ident();
        // No blanks may stand around the dot: after "Font " the name ends, and the following "."
        // then fails where '=' is expected.
        while (Peek() == '.') {
            ++P;
            Name += '.';
            Name += Ident();
        }
        return Name;
    }

    // Returns the run of identifier characters at P without consuming it (only the blanks in front
    // are passed); it is empty at the end or before punctuation.
    std::string PeekWord() {
        SkipBlanks();
        std::size_t Q = P;
        while (Q < S.size() && IsIdentChar(S[Q])) ++Q;
        return std::string(S.substr(P, Q - P));
    }

    // Used for #codes and bracketed positions. The magnitude is limited to INT64_MAX, so the range
    // read is -INT64_MAX to INT64_MAX.
    std::int64_t Integer() {
        SkipBlanks();
        bool Neg = false;
        if (Peek() == '-' || Peek() == '+') {
            Neg = Peek() == '-';
            ++P;
        }
        if (!std::isdigit(static_cast<unsigned char>(Peek()))) Fail("number expected");
        std::int64_t V = 0;
        while (std::isdigit(static_cast<unsigned char>(Peek()))) {
            const int D = S[P] - '0';
            // Checks that V * 10 + D stays within INT64_MAX: with V = 922337203685477580, D = 7
            // passes (giving INT64_MAX) and D = 8 fails.
            if (V > (INT64_MAX - D) / 10) Fail("number out of range");
            V = V * 10 + D;
            ++P;
        }
        return Neg ? -V : V;
    }

    // Positions in brackets are 32-bit in the stream.
    std::int32_t Index() {
        const std::int64_t V = Integer();
        if (V < INT32_MIN || V > INT32_MAX) Fail("index out of range");
        return static_cast<std::int32_t>(V);
    }

    // The leading keyword sets ffInherited or ffInline, or none for "object".
    TComponentObject Object(int Depth) {
        if (Depth > MaxNesting) Fail("nesting too deep");
        TComponentObject Obj;
        std::string Word = Ident();
        if (SameText(Word, "inherited"))
            Obj.Flags |= ffInherited;
        else if (SameText(Word, "inline"))
            Obj.Flags |= ffInline;
        else if (!SameText(Word, "object"))
            Fail("'object' expected");
        // "object Button1: TButton" gives Name Button1 and ClassName TButton; "object TButton"
        // leaves Name empty.
        std::string First = Ident();
        SkipBlanks();
        if (Peek() == ':') {
            ++P;
            Obj.Name = First;
            Obj.ClassName = Ident();
        } else {
            Obj.ClassName = First;
        }
        SkipBlanks();
        if (Peek() == '[') {
            ++P;
            Obj.Flags |= ffChildPos;
            Obj.ChildPos = Index();
            Expect(']');
        }
        for (;;) {
            std::string W = PeekWord();
            // At the end of the text the message asks for "end"; before punctuation such as a
            // stray "=" it asks for a property or object.
            if (W.empty()) Fail(AtEnd() ? "'end' expected" : "property or object expected");
            if (SameText(W, "end")) {
                // PeekWord returns the whole run, so a property called "ending" is not taken for
                // "end".
                P += W.size();
                SkipBlanks();
                return Obj;
            }
            if (SameText(W, "object") || SameText(W, "inherited") || SameText(W, "inline")) {
                Obj.Children.push_back(Object(Depth + 1));
                continue;
            }
            // All properties must come before the first child object.
            if (!Obj.Children.empty()) Fail("property after a child object");
            TComponentProperty Prop;
            Prop.Name = DottedIdent();
            Expect('=');
            // Passes Depth unchanged; lists and collections inside the value count one level
            // deeper.
            Prop.Value = Value(Depth);
            Obj.Properties.push_back(std::move(Prop));
        }
    }

    // Quoted pieces and #codes, joined by "+" across lines.
    TStreamValue Chars() {
        std::u16string Wide;
        bool NeedsWide = false;
        for (;;) {
            SkipBlanks();
            if (Peek() == '\'') {
                ++P;
                for (;;) {
                    if (AtEnd() || S[P] == '\n') Fail("unterminated string");
                    char C = S[P++];
                    // A doubled quote stands for one quote: 'it''s' reads as it's, because the
                    // second quote is skipped and the first is added.
                    if (C == '\'') {
                        if (Peek() == '\'') {
                            ++P;
                        } else {
                            break;
                        }
                    }
                    Wide += static_cast<char16_t>(static_cast<unsigned char>(C));
                }
            } else if (Peek() == '#') {
                ++P;
                std::int64_t Code = Integer();
                if (Code < 0 || Code > 0xFFFF) Fail("character code out of range");
                if (Code > 255) NeedsWide = true;
                Wide += static_cast<char16_t>(Code);
            } else {
                break;
            }
            // Pieces written next to each other are one string; after a
            // blank or a line end only a "+" continues it (two strings of a
            // list stand on lines of their own).
            if (Peek() == '\'' || Peek() == '#') continue;
            // Looking for a "+" may pass line ends; when none is found, position and line count go
            // back to just after the string.
            std::size_t Save = P;
            int SaveLine = Line;
            SkipBlanks();
            if (Peek() == '+') {
                ++P;
                SkipBlanks();
                // A "+" must be followed by another piece; "'a' +" followed by "end" fails here.
                if (Peek() != '\'' && Peek() != '#') Fail("string expected after '+'");
            } else {
                P = Save;
                Line = SaveLine;
                break;
            }
        }
        if (NeedsWide) return TStreamValue::WideString(std::move(Wide));
        std::string Narrow;
        Narrow.reserve(Wide.size());
        for (char16_t C : Wide) Narrow += static_cast<char>(C);
        return TStreamValue::String(std::move(Narrow));
    }

    // Collects sign, digits, points and exponents without checking their shape, then takes an
    // optional lowercase suffix. For example "42" gives an integer, "1.5" Extended, "1.5s" Single,
    // "2d" Date and "15000c" a currency stored as 15000 (1.5).
    TStreamValue Number() {
        std::size_t Start = P;
        if (Peek() == '-' || Peek() == '+') ++P;
        bool Float = false;
        while (P < S.size()) {
            char C = S[P];
            if (std::isdigit(static_cast<unsigned char>(C))) {
                ++P;
            } else if (C == '.' || C == 'E' || C == 'e') {
                Float = true;
                ++P;
                if ((C == 'E' || C == 'e') && (Peek() == '-' || Peek() == '+')) ++P;
            } else {
                break;
            }
        }
        std::string Text(S.substr(Start, P - Start));
        TValueKind Kind = TValueKind::Extended;
        if (Peek() == 's' || Peek() == 'c' || Peek() == 'd') {
            Kind = Peek() == 's' ? TValueKind::Single : Peek() == 'c' ? TValueKind::Currency : TValueKind::Date;
            Float = true;
            ++P;
        }
        if (!Float) {
            try {
                // std::stoll throws for "-" alone or for a value beyond 64 bits; both become
                // "invalid integer".
                return TStreamValue::Integer(std::stoll(Text));
            } catch (const std::exception&) {
                Fail("invalid integer " + Text);
            }
        }
        // A value too small for a normal number (which a stream can hold and
        // the text form writes) reads as it is; one too large is refused.
        errno = 0;
        char* End = nullptr;
        const long double V0 = std::strtold(Text.c_str(), &End);
        if (End == Text.c_str() || (errno == ERANGE && std::isinf(V0))) Fail("invalid number " + Text);
        long double V = V0;
        // The stream keeps a Single in 4 bytes and a Date in 8: the value is
        // what the stream can hold, and one beyond its range is refused.
        if (Kind == TValueKind::Single) {
            // Out-of-range values such as "1e39s" are refused; the value kept is rounded to float
            // precision, so "0.1s" keeps the float nearest to 0.1.
            if (!(V >= -FLT_MAX && V <= FLT_MAX)) Fail("invalid number " + Text);
            V = static_cast<float>(V);
        } else if (Kind == TValueKind::Date) {
            if (!(V >= -DBL_MAX && V <= DBL_MAX)) Fail("invalid number " + Text);
            V = static_cast<double>(V);
        }
        // The text form carries a currency as its stored integer (the value
        // times 10000), as ComponentToText writes it.
        if (Kind == TValueKind::Currency) {
            // The range is [-2^63, 2^63). std::llround rounds halves away from zero, so "1.5c" is
            // stored as 2.
            if (!(V >= -0x1p63L && V < 0x1p63L)) Fail("invalid number " + Text);
            return TStreamValue::CurrencyRaw(static_cast<std::int64_t>(std::llround(V)));
        }
        return TStreamValue::Floating(Kind, V);
    }

    static int HexDigit(char C) {
        if (C >= '0' && C <= '9') return C - '0';
        if (C >= 'A' && C <= 'F') return C - 'A' + 10;
        if (C >= 'a' && C <= 'f') return C - 'a' + 10;
        return -1;
    }

    // Chooses the kind of value by its first character.
    TStreamValue Value(int Depth) {
        if (Depth > MaxNesting) Fail("nesting too deep");
        SkipBlanks();
        char C = Peek();
        if (C == '\'' || C == '#') return Chars();
        if (C == '-' || C == '+' || std::isdigit(static_cast<unsigned char>(C))) return Number();
        // "[fsBold, fsItalic]" gives those two names and "[]" none; each element is a plain
        // identifier, so "[a,]" fails.
        if (C == '[') {
            ++P;
            std::vector<std::string> Names;
            SkipBlanks();
            if (Peek() != ']') {
                for (;;) {
                    Names.push_back(Ident());
                    SkipBlanks();
                    if (Peek() == ',') {
                        ++P;
                        continue;
                    }
                    break;
                }
            }
            Expect(']');
            return TStreamValue::SetOf(std::move(Names));
        }
        // Pairs of hex digits, with blanks and line ends allowed between pairs but not inside one:
        // "{0A FF}" gives bytes 0x0A and 0xFF, and an odd digit count fails.
        if (C == '{') {
            ++P;
            std::string Bytes;
            for (;;) {
                SkipBlanks();
                if (Peek() == '}') {
                    ++P;
                    break;
                }
                int Hi = HexDigit(Peek());
                // Checks the bounds before reading the second digit of a pair.
                int Lo = P + 1 < S.size() ? HexDigit(S[P + 1]) : -1;
                if (Hi < 0 || Lo < 0) Fail("hexadecimal digits expected");
                Bytes += static_cast<char>(Hi * 16 + Lo);
                P += 2;
            }
            return TStreamValue::BinaryData(std::move(Bytes));
        }
        if (C == '(') {
            ++P;
            std::vector<TStreamValue> Items;
            for (;;) {
                SkipBlanks();
                if (Peek() == ')') {
                    ++P;
                    break;
                }
                // Tested before Value, so a list that is never closed reports the missing ")"
                // instead of "value expected".
                if (AtEnd()) Fail("')' expected");
                Items.push_back(Value(Depth + 1));
            }
            return TStreamValue::ListOf(std::move(Items));
        }
        if (C == '<') {
            ++P;
            std::vector<TCollectionItem> Items;
            for (;;) {
                SkipBlanks();
                if (Peek() == '>') {
                    ++P;
                    break;
                }
                // Each item is "item", an optional [index], then properties up to "end"; items
                // hold no child objects.
                if (!SameText(Ident(), "item")) Fail("'item' expected");
                TCollectionItem Item;
                SkipBlanks();
                if (Peek() == '[') {
                    ++P;
                    Item.HasIndex = true;
                    Item.Index = Index();
                    Expect(']');
                }
                for (;;) {
                    std::string W = PeekWord();
                    if (W.empty()) Fail("'end' expected");
                    // SkipBlanks is left out here because the next pass of the outer loop does it.
                    if (SameText(W, "end")) {
                        P += W.size();
                        break;
                    }
                    TComponentProperty Prop;
                    Prop.Name = DottedIdent();
                    Expect('=');
                    Prop.Value = Value(Depth + 1);
                    Item.Properties.push_back(std::move(Prop));
                }
                Items.push_back(std::move(Item));
            }
            return TStreamValue::CollectionOf(std::move(Items));
        }
        // Keywords are matched in any case; any other dotted name becomes an identifier value.
        if (IsIdentStart(C)) {
            std::string Name = DottedIdent();
            if (SameText(Name, "True")) return TStreamValue::Boolean(true);
            if (SameText(Name, "False")) return TStreamValue::Boolean(false);
            if (SameText(Name, "nil")) return TStreamValue::Of(TValueKind::Nil);
            if (SameText(Name, "Null")) return TStreamValue::Of(TValueKind::Null);
            return TStreamValue::Identifier(std::move(Name));
        }
        // Fail never returns, so this path needs no return value.
        Fail("value expected");
    }
};

}  // namespace

TComponentObject TextToComponent(std::string_view Text) {
    // A UTF-8 byte order mark in front is not part of the text.
    if (Text.size() >= 3 && Text.substr(0, 3) == "\xEF\xBB\xBF") Text.remove_prefix(3);
    TTextParser Parser(Text);
    return Parser.Root();
}

}  // namespace cstream
