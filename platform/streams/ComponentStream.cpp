/*
 * Converts component trees to and from a binary stream and renders them as indented text.
 * TStreamReader walks the bytes after the signature, and after any resource header, into a
 * TComponentObject tree of properties, values and child objects. TStreamWriter does the reverse
 * with the same layout and the same nesting limit. TTextWriter prints a tree as "object ... end"
 * blocks. The entry points tie these together: ReadComponent skips a header found by
 * ResourceHeaderLength, WriteComponentResource wraps WriteComponentStream's output in a header,
 * and FormFileToText converts binary input while passing other input through. Every failure is
 * raised as EComponentStreamError.
 */
#include "streams/ComponentStream.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <type_traits>
#include <limits>

namespace cstream {

namespace {

// Four bytes that open every stream: ReadRoot checks them, WriteComponentStream emits them and
// IsBinaryForm tests for them.
constexpr char Signature[4] = {'T', 'P', 'F', '0'};
// Longest resource name the header accepts. ResourceHeaderLength searches this many bytes plus one
// for the terminating zero.
constexpr std::size_t MaxResourceName = 75;
// The memory flags a resource compiler gives an RCDATA entry (moveable,
// pure, discardable); the reader does not look at them.
constexpr std::uint16_t ResourceMemoryFlags = 0x1030;

// Used for resource header faults and carries the InvalidImage code. The reader's own Fail builds
// its errors without that argument.
[[noreturn]] void InvalidFormat() {
    throw EComponentStreamError("Invalid stream format", EComponentStreamError::InvalidImage);
}

// ---- extended (80-bit) floats ----------------------------------------------
// Decoded by hand so the result does not depend on the host's long double.

long double DecodeExtended(const unsigned char* B) {
    // Bytes 0-7 hold the 64-bit mantissa, little-endian, with an explicit integer bit at bit 63.
    std::uint64_t Mant = 0;
    for (int I = 7; I >= 0; --I) Mant = (Mant << 8) | B[I];
    // Bytes 8-9 hold the sign in bit 15 and a 15-bit exponent biased by 16383.
    unsigned SignExp = B[8] | (unsigned(B[9]) << 8);
    bool Negative = (SignExp & 0x8000) != 0;
    int Exp = int(SignExp & 0x7FFF);
    long double V;
    // All-ones exponent: infinity when the 63 bits below the integer bit are zero, NaN otherwise.
    if (Exp == 0x7FFF) {
        V = (Mant << 1) == 0 ? std::numeric_limits<long double>::infinity()
                             : std::numeric_limits<long double>::quiet_NaN();
    } else if (Exp == 0) {
        // Zero exponent marks a denormal, scaled with the fixed minimum exponent 1 - 16383.
        V = std::ldexp(static_cast<long double>(Mant), -16382 - 63);
    } else {
        // The mantissa is read as an integer, so 63 more is taken off the exponent. Example: 1.0
        // has Exp 16383 and Mant 2^63, giving 2^63 * 2^-63 = 1.
        V = std::ldexp(static_cast<long double>(Mant), Exp - 16383 - 63);
    }
    return Negative ? -V : V;
}

void EncodeExtended(long double V, unsigned char* B) {
    std::uint64_t Mant = 0;
    unsigned Exp = 0;
    // signbit rather than V < 0, so that -0 keeps its sign bit.
    bool Negative = std::signbit(V);
    if (std::isnan(V)) {
        // Top two mantissa bits set: the quiet NaN pattern.
        Exp = 0x7FFF;
        Mant = 0xC000000000000000ull;
    } else if (std::isinf(V)) {
        Exp = 0x7FFF;
        Mant = 0x8000000000000000ull;
    } else if (V != 0) {
        long double A = std::fabs(V);
        int E2 = 0;
        long double F = std::frexp(A, &E2);  // A = F * 2^E2, F in [0.5, 1)
        // frexp gives F in [0.5, 1), so A = 2F * 2^(E2-1). Example: A = 1 gives F = 0.5, E2 = 1,
        // Biased = 16383.
        int Biased = E2 - 1 + 16383;
        if (Biased <= 0) {
            Exp = 0;
            // Too small for a normal exponent: the value is scaled straight into an integer
            // mantissa with no integer bit, mirroring the denormal branch of DecodeExtended.
            Mant = static_cast<std::uint64_t>(std::ldexp(A, 16382 + 63));
        } else if (Biased >= 0x7FFF) {
            // Too large for 15 exponent bits: written as infinity.
            Exp = 0x7FFF;
            Mant = 0x8000000000000000ull;
        } else {
            Exp = unsigned(Biased);
            // Scaling F by 2^64 puts its leading bit (worth 0.5) at bit 63. The cast drops any
            // bits past 64.
            Mant = static_cast<std::uint64_t>(std::ldexp(F, 64));
        }
    }
    // Same little-endian layout that DecodeExtended reads. A zero value leaves every byte zero
    // apart from the sign bit of -0.
    for (int I = 0; I < 8; ++I) B[I] = static_cast<unsigned char>(Mant >> (8 * I));
    unsigned SignExp = Exp | (Negative ? 0x8000u : 0u);
    B[8] = static_cast<unsigned char>(SignExp);
    B[9] = static_cast<unsigned char>(SignExp >> 8);
}

// ---- reader ----------------------------------------------------------------

class TStreamReader {
public:
    // P points into Data, so the caller's bytes must outlive the reader. Start is the offset just
    // past any resource header.
    TStreamReader(std::string_view Data, std::size_t Start)
        : P(reinterpret_cast<const unsigned char*>(Data.data())), Size(Data.size()), Pos(Start) {}

    // Reads exactly one root object. Bytes left after the root's closing zero are not checked.
    TComponentObject ReadRoot() {
        if (Size - Pos < 4 || std::memcmp(P + Pos, Signature, 4) != 0)
            Fail("Invalid stream format: the component stream signature is missing");
        Pos += 4;
        TComponentObject Root;
        ReadObject(Root);
        return Root;
    }

private:
    const unsigned char* P;
    std::size_t Size;
    std::size_t Pos;
    // Count of the objects, lists, collections and collection items currently open. Enter throws
    // past MaxNesting, which bounds the recursion.
    int Depth = 0;
    std::string Context;  // object.property being read, for messages

    // The offset reported is Pos. Callers that have already consumed the offending byte step Pos
    // back first, so the offset points at that byte.
    [[noreturn]] void Fail(const std::string& What) {
        std::string Msg = What + " (offset " + std::to_string(Pos);
        if (!Context.empty()) Msg += ", in " + Context;
        throw EComponentStreamError(Msg + ")");
    }

    void Need(std::size_t N) {
        // Written as N > Size - Pos rather than Pos + N > Size, so a huge N cannot overflow the
        // sum.
        if (N > Size - Pos) Fail("Component stream ends unexpectedly");
    }

    void Enter() {
        if (++Depth > MaxNesting)
            Fail("Component stream nested deeper than " + std::to_string(MaxNesting) + " levels");
    }
    void Leave() { --Depth; }

    std::uint8_t Byte() {
        Need(1);
        return P[Pos++];
    }
    // Little-endian: the loop starts at the highest byte, so bytes 34 12 give 0x1234.
    std::uint64_t Unsigned(int Bytes) {
        Need(std::size_t(Bytes));
        std::uint64_t V = 0;
        for (int I = Bytes - 1; I >= 0; --I) V = (V << 8) | P[Pos + std::size_t(I)];
        Pos += std::size_t(Bytes);
        return V;
    }
    std::string Bytes(std::uint64_t N) {
        // N can come from a 4-byte length in the stream, so it is checked against the remaining
        // bytes before any allocation.
        if (N > Size - Pos) Fail("Component stream ends inside a value of " + std::to_string(N) + " bytes");
        std::string S(reinterpret_cast<const char*>(P + Pos), std::size_t(N));
        Pos += std::size_t(N);
        return S;
    }
    // One length byte, then 0 to 255 bytes.
    std::string ShortStr() { return Bytes(Byte()); }
    // Peeks without consuming. A zero byte closes property lists, child lists, value lists and
    // collections.
    bool EndOfList() {
        Need(1);
        return P[Pos] == 0;
    }
    void ListEnd() { Byte(); }

    // Accepts only the three small integer kinds; used for ChildPos and collection indexes. The
    // narrowing cast sign-extends, so Int8 byte 0xFF gives -1.
    std::int32_t Integer() {
        TValueKind K = static_cast<TValueKind>(Byte());
        switch (K) {
        case TValueKind::Int8: return static_cast<std::int8_t>(Unsigned(1));
        case TValueKind::Int16: return static_cast<std::int16_t>(Unsigned(2));
        case TValueKind::Int32: return static_cast<std::int32_t>(Unsigned(4));
        default: --Pos; Fail("Integer value expected, found value type " + std::to_string(int(K)));
        }
    }

    // Reads name/value pairs up to the zero byte. Context names each property while its value is
    // read and is left at Owner afterwards.
    void ReadProperties(std::vector<TComponentProperty>& Props, const std::string& Owner) {
        while (!EndOfList()) {
            TComponentProperty Prop;
            Prop.Name = ShortStr();
            Context = Owner + "." + Prop.Name;
            Prop.Value = ReadValue();
            Props.push_back(std::move(Prop));
        }
        ListEnd();
        Context = Owner;
    }

    TStreamValue ReadValue() {
        // The tag's offset is remembered so that an unknown tag is reported where it starts.
        std::size_t At = Pos;
        std::uint8_t Tag = Byte();
        TStreamValue V;
        V.Kind = static_cast<TValueKind>(Tag);
        switch (V.Kind) {
        // These kinds carry no payload.
        case TValueKind::Null:
        case TValueKind::False:
        case TValueKind::True:
        case TValueKind::Nil:
            break;
        case TValueKind::List:
            // Each nested list counts toward MaxNesting.
            Enter();
            while (!EndOfList()) V.Items.push_back(ReadValue());
            ListEnd();
            Leave();
            break;
        case TValueKind::Int8: V.Int = static_cast<std::int8_t>(Unsigned(1)); break;
        case TValueKind::Int16: V.Int = static_cast<std::int16_t>(Unsigned(2)); break;
        case TValueKind::Int32: V.Int = static_cast<std::int32_t>(Unsigned(4)); break;
        // Both kinds are stored as 8 raw bytes. Currency stays the scaled integer, with no
        // division applied.
        case TValueKind::Int64:
        case TValueKind::Currency: V.Int = static_cast<std::int64_t>(Unsigned(8)); break;
        case TValueKind::Extended:
            // Extended values take 10 bytes, decoded by hand.
            Need(10);
            V.Float = DecodeExtended(P + Pos);
            Pos += 10;
            break;
        case TValueKind::Single: {
            // The four bytes are reassembled little-endian, then their bits are copied into a
            // float.
            std::uint32_t Bits = static_cast<std::uint32_t>(Unsigned(4));
            float F;
            std::memcpy(&F, &Bits, 4);
            V.Float = F;
            break;
        }
        case TValueKind::Date: {
            std::uint64_t Bits = Unsigned(8);
            double D;
            std::memcpy(&D, &Bits, 8);
            V.Float = D;
            break;
        }
        // Short strings with a length byte.
        case TValueKind::String:
        case TValueKind::Ident:
            V.Str = ShortStr();
            break;
        // Long strings with a 4-byte length.
        case TValueKind::LString:
        case TValueKind::Utf8String:
        case TValueKind::Binary:
            V.Str = Bytes(Unsigned(4));
            break;
        case TValueKind::WString: {
            std::uint64_t N = Unsigned(4);
            // Compared with half the remaining bytes, so N * 2 can neither overflow nor run past
            // the end.
            if (N > (Size - Pos) / 2)
                Fail("Component stream ends inside a wide string of " + std::to_string(N) + " characters");
            V.WStr.resize(std::size_t(N));
            for (std::size_t I = 0; I < N; ++I)
                V.WStr[I] = static_cast<char16_t>(P[Pos + 2 * I] | (P[Pos + 2 * I + 1] << 8));
            Pos += std::size_t(N) * 2;
            break;
        }
        case TValueKind::Set:
            // Element names up to an empty name, which is a single zero byte.
            for (;;) {
                std::string S = ShortStr();
                if (S.empty()) break;
                V.Elements.push_back(std::move(S));
            }
            break;
        case TValueKind::Collection:
            Enter();
            while (!EndOfList()) {
                TCollectionItem Item;
                // Peeks at the item's first byte; EndOfList has just confirmed that a byte is
                // there. An integer tag means the item has an index.
                TValueKind Next = static_cast<TValueKind>(P[Pos]);
                if (Next == TValueKind::Int8 || Next == TValueKind::Int16 || Next == TValueKind::Int32) {
                    Item.HasIndex = true;
                    Item.Index = Integer();
                }
                // Every item must then open with the List tag.
                if (Byte() != std::uint8_t(TValueKind::List)) {
                    --Pos;
                    Fail("Collection item expected");
                }
                // The item is a second nesting level below the collection, matching the writer's
                // Depth + 2.
                Enter();
                std::string Owner = Context;
                // Context is still the collection property's "Owner.Prop", so item properties are
                // reported as "Owner.Prop.Name".
                ReadProperties(Item.Properties, Context);
                Context = Owner;
                Leave();
                V.CollectionItems.push_back(std::move(Item));
            }
            ListEnd();
            Leave();
            break;
        default:
            Pos = At;
            Fail("Invalid property value type " + std::to_string(Tag));
        }
        return V;
    }

    // Layout: optional flags prefix, class name, object name, properties, child objects, closing
    // zero.
    void ReadObject(TComponentObject& Obj) {
        Enter();
        Need(1);
        // A first byte with all four top bits set is a flags prefix whose low nibble holds the
        // flags. For this reason the writer refuses class names of 240 or more bytes when there
        // are no flags.
        if ((P[Pos] & 0xF0) == 0xF0) {
            Obj.Flags = Byte() & 0x0F;
            // A child position follows only when the ffChildPos flag is set.
            if (Obj.Flags & ffChildPos) Obj.ChildPos = Integer();
        }
        Obj.ClassName = ShortStr();
        Obj.Name = ShortStr();
        // Unnamed objects are reported by their class name.
        std::string Owner = Obj.Name.empty() ? Obj.ClassName : Obj.Name;
        Context = Owner;
        ReadProperties(Obj.Properties, Owner);
        while (!EndOfList()) {
            TComponentObject Child;
            ReadObject(Child);
            Obj.Children.push_back(std::move(Child));
            // Reset because the child's ReadObject left Context at the child's name.
            Context = Owner;
        }
        ListEnd();
        Leave();
    }
};

// ---- writer ----------------------------------------------------------------

class TStreamWriter {
public:
    // Bytes written so far. The entry points prime it with the signature or the resource header.
    std::string Out;

    // The root is written at Depth 1, matching the reader's count after its first Enter. Each
    // child is one level deeper.
    void Object(const TComponentObject& Obj, int Depth) {
        if (Depth > MaxNesting) Fail("Component nested deeper than " + std::to_string(MaxNesting) + " levels");
        // Flags must fit the low nibble of the prefix byte.
        if (Obj.Flags & 0xF0) Fail("Invalid object flags");
        // No prefix when the flags are zero, so the reader meets the class name's length byte
        // directly.
        if (Obj.Flags != 0) {
            Byte(0xF0 | Obj.Flags);
            if (Obj.Flags & ffChildPos) SmallestInteger(Obj.ChildPos);
        }
        if (Obj.ClassName.empty()) Fail("Empty class name");
        // A length of 240 or more would be read back as the flags prefix.
        if (Obj.Flags == 0 && Obj.ClassName.size() >= 0xF0) Fail("Class name too long: " + Obj.ClassName);
        ShortStr(Obj.ClassName);
        ShortStr(Obj.Name);
        Properties(Obj.Properties, Depth);
        for (const TComponentObject& Child : Obj.Children) Object(Child, Depth + 1);
        Byte(0);
    }

    // Public because WriteComponentResource builds its header with it.
    void Byte(unsigned B) { Out.push_back(static_cast<char>(B)); }
    // Writes the low Bytes bytes, little-endian. Example: 0x1234 with 2 bytes gives 34 12.
    void Unsigned(std::uint64_t V, int Bytes) {
        for (int I = 0; I < Bytes; ++I) Byte(unsigned((V >> (8 * I)) & 0xFF));
    }

private:
    [[noreturn]] static void Fail(const std::string& What) { throw EComponentStreamError("Cannot write component stream: " + What); }

    void ShortStr(const std::string& S) {
        // 255 is the most one length byte can hold.
        if (S.size() > 255) Fail("name or string longer than 255 bytes");
        Byte(unsigned(S.size()));
        Out += S;
    }
    void LongStr(const std::string& S) {
        if (S.size() > 0x7FFFFFFF) Fail("value too long");
        // The 4-byte length that ReadValue reads for long strings and binary data.
        Unsigned(S.size(), 4);
        Out += S;
    }
    // Picks the narrowest of the three kinds. Example: 100 is written as Int8, and 1000 as Int16
    // followed by E8 03.
    void SmallestInteger(std::int64_t V) {
        if (V >= INT8_MIN && V <= INT8_MAX) {
            Byte(std::uint8_t(TValueKind::Int8));
            Unsigned(std::uint64_t(V), 1);
        } else if (V >= INT16_MIN && V <= INT16_MAX) {
            Byte(std::uint8_t(TValueKind::Int16));
            Unsigned(std::uint64_t(V), 2);
        } else {
            Byte(std::uint8_t(TValueKind::Int32));
            Unsigned(std::uint64_t(V), 4);
        }
    }

    void Properties(const std::vector<TComponentProperty>& Props, int Depth) {
        for (const TComponentProperty& Prop : Props) {
            // An empty name would be written as a zero byte, which the reader takes as the end of
            // the list.
            if (Prop.Name.empty()) Fail("empty property name");
            ShortStr(Prop.Name);
            Value(Prop.Value, Depth);
        }
        Byte(0);
    }

    void Value(const TStreamValue& V, int Depth) {
        // The tag comes first; each payload mirrors ReadValue.
        Byte(std::uint8_t(V.Kind));
        switch (V.Kind) {
        case TValueKind::Null:
        case TValueKind::False:
        case TValueKind::True:
        case TValueKind::Nil:
            break;
        case TValueKind::List:
            if (Depth + 1 > MaxNesting) Fail("values nested too deeply");
            for (const TStreamValue& Item : V.Items) {
                if (Item.Kind == TValueKind::Null) Fail("a list cannot hold Null");
                Value(Item, Depth + 1);
            }
            Byte(0);
            break;
        case TValueKind::Int8:
            // Unsigned keeps only the low bytes, so an out-of-range value would be cut short
            // silently.
            if (V.Int < INT8_MIN || V.Int > INT8_MAX) Fail("8-bit integer out of range");
            Unsigned(std::uint64_t(V.Int), 1);
            break;
        case TValueKind::Int16:
            if (V.Int < INT16_MIN || V.Int > INT16_MAX) Fail("16-bit integer out of range");
            Unsigned(std::uint64_t(V.Int), 2);
            break;
        case TValueKind::Int32:
            if (V.Int < INT32_MIN || V.Int > INT32_MAX) Fail("32-bit integer out of range");
            Unsigned(std::uint64_t(V.Int), 4);
            break;
        case TValueKind::Int64:
        case TValueKind::Currency:
            Unsigned(std::uint64_t(V.Int), 8);
            break;
        case TValueKind::Extended: {
            unsigned char B[10];
            EncodeExtended(V.Float, B);
            Out.append(reinterpret_cast<const char*>(B), 10);
            break;
        }
        case TValueKind::Single: {
            // Narrowed to float, so precision beyond float is lost.
            float F = static_cast<float>(V.Float);
            std::uint32_t Bits;
            std::memcpy(&Bits, &F, 4);
            Unsigned(Bits, 4);
            break;
        }
        case TValueKind::Date: {
            // Written as the 8 bits of a double.
            double D = static_cast<double>(V.Float);
            std::uint64_t Bits;
            std::memcpy(&Bits, &D, 8);
            Unsigned(Bits, 8);
            break;
        }
        case TValueKind::String:
        case TValueKind::Ident:
            ShortStr(V.Str);
            break;
        case TValueKind::LString:
        case TValueKind::Utf8String:
        case TValueKind::Binary:
            LongStr(V.Str);
            break;
        case TValueKind::WString:
            // Keeps the byte count 2N within 0x7FFFFFFE, the same bound LongStr applies.
            if (V.WStr.size() > 0x3FFFFFFF) Fail("value too long");
            Unsigned(V.WStr.size(), 4);
            for (char16_t C : V.WStr) Unsigned(C, 2);
            break;
        case TValueKind::Set:
            for (const std::string& E : V.Elements) {
                // An empty element would be read back as the set's terminator.
                if (E.empty()) Fail("empty set element");
                ShortStr(E);
            }
            Byte(0);
            break;
        case TValueKind::Collection:
            if (Depth + 1 > MaxNesting) Fail("values nested too deeply");
            for (const TCollectionItem& Item : V.CollectionItems) {
                // Each item is counted at Depth + 2: one level for the collection and one for the
                // item, as the reader counts them.
                if (Depth + 2 > MaxNesting) Fail("values nested too deeply");
                if (Item.HasIndex) SmallestInteger(Item.Index);
                // The List tag marks the start of the item's properties, as the reader requires.
                Byte(std::uint8_t(TValueKind::List));
                Properties(Item.Properties, Depth + 2);
            }
            Byte(0);
            break;
        default:
            Fail("unknown value type " + std::to_string(int(V.Kind)));
        }
    }
};

// ---- text form -------------------------------------------------------------

constexpr std::size_t StringLineLength = 64;  // characters of a string per text line
// 32 bytes make 64 hex digits per text line.
constexpr std::size_t BinaryLineLength = 32;  // bytes of binary data per text line

// General number format with 15 significant digits: fixed notation from
// 0.00001 up to 15 integer digits, scientific ("1.5E-7", "1E20") outside.
std::string FloatText(long double V) {
    if (std::isnan(V)) return "NAN";
    if (std::isinf(V)) return V < 0 ? "-INF" : "INF";
    if (V == 0) return "0";
    char Buf[64];
    // "%.14Le" gives one digit, a point and 14 more: 15 significant digits, rounded by printf.
    // Example: 1234.5 becomes "1.23450000000000e+03".
    std::snprintf(Buf, sizeof Buf, "%.14Le", V);
    std::string S(Buf);
    std::string Result;
    std::size_t I = 0;
    // The sign goes straight to the result; only the digits and the exponent are reshaped.
    if (S[0] == '-') {
        Result = "-";
        I = 1;
    }
    std::size_t EPos = S.find('e');
    std::string Digits;
    for (std::size_t J = I; J < EPos; ++J)
        if (S[J] != '.') Digits += S[J];
    int Exp = std::stoi(S.substr(EPos + 1));
    while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
    // Example: 1.5e-7 has Digits "15" and Exp -7, giving "1.5E-7".
    if (Exp >= 15 || Exp < -5) {
        Result += Digits[0];
        if (Digits.size() > 1) Result += "." + Digits.substr(1);
        Result += "E" + std::to_string(Exp);
    } else if (Exp >= 0) {
        // Example: Digits "12345" with Exp 3 give IntDigits 4 and "1234.5". Digits "1" with Exp 3
        // are padded to "1000".
        std::size_t IntDigits = std::size_t(Exp) + 1;
        if (Digits.size() <= IntDigits) {
            Result += Digits + std::string(IntDigits - Digits.size(), '0');
        } else {
            Result += Digits.substr(0, IntDigits) + "." + Digits.substr(IntDigits);
        }
    } else {
        // Example: 0.00012 has Exp -4 and Digits "12", giving "0." + "000" + "12".
        Result += "0." + std::string(std::size_t(-Exp - 1), '0') + Digits;
    }
    return Result;
}

// An invalid or truncated sequence yields U+FFFD and consumes one byte, so decoding resumes at the
// next byte.
std::u16string Utf8ToUtf16(const std::string& S) {
    std::u16string R;
    std::size_t I = 0, N = S.size();
    auto Cont = [&](std::size_t K) { return K < N && (static_cast<unsigned char>(S[K]) & 0xC0) == 0x80; };
    while (I < N) {
        unsigned char C = static_cast<unsigned char>(S[I]);
        char32_t CP = 0xFFFD;
        std::size_t Len = 1;
        if (C < 0x80) {
            CP = C;
        } else if (C >= 0xC2 && C < 0xE0 && Cont(I + 1)) {
            CP = ((C & 0x1Fu) << 6) | (S[I + 1] & 0x3F);
            Len = 2;
        } else if (C >= 0xE0 && C < 0xF0 && Cont(I + 1) && Cont(I + 2)) {
            CP = ((C & 0x0Fu) << 12) | ((S[I + 1] & 0x3Fu) << 6) | (S[I + 2] & 0x3F);
            Len = 3;
            // Overlong three-byte forms and surrogate code points become U+FFFD, but all three
            // bytes are consumed.
            if (CP < 0x800 || (CP >= 0xD800 && CP < 0xE000)) CP = 0xFFFD;
        } else if (C >= 0xF0 && C < 0xF5 && Cont(I + 1) && Cont(I + 2) && Cont(I + 3)) {
            CP = ((C & 0x07u) << 18) | ((S[I + 1] & 0x3Fu) << 12) | ((S[I + 2] & 0x3Fu) << 6) | (S[I + 3] & 0x3F);
            Len = 4;
            // Lead bytes of F5 and above are not accepted. Overlong forms and values past U+10FFFF
            // become U+FFFD.
            if (CP < 0x10000 || CP > 0x10FFFF) CP = 0xFFFD;
        }
        // Split into a surrogate pair. Example: U+1F600 leaves 0xF600, giving D83D then DE00.
        if (CP >= 0x10000) {
            CP -= 0x10000;
            R += static_cast<char16_t>(0xD800 + (CP >> 10));
            R += static_cast<char16_t>(0xDC00 + (CP & 0x3FF));
        } else {
            R += static_cast<char16_t>(CP);
        }
        I += Len;
    }
    return R;
}

class TTextWriter {
public:
    std::string Out;

    // Writes a header line, then properties and children one level deeper (two spaces per level),
    // then "end". Lines end in CR LF.
    void Object(const TComponentObject& Obj, int Level) {
        Indent(Level);
        // When both flags are set, "inherited" wins over "inline".
        if (Obj.Flags & ffInherited)
            Out += "inherited ";
        else if (Obj.Flags & ffInline)
            Out += "inline ";
        else
            Out += "object ";
        // The name and colon are left out for an unnamed object.
        if (!Obj.Name.empty()) Out += Obj.Name + ": ";
        Out += Obj.ClassName;
        if (Obj.Flags & ffChildPos) Out += " [" + std::to_string(Obj.ChildPos) + "]";
        Out += "\r\n";
        for (const TComponentProperty& Prop : Obj.Properties) Property(Prop, Level + 1);
        for (const TComponentObject& Child : Obj.Children) Object(Child, Level + 1);
        Indent(Level);
        Out += "end\r\n";
    }

private:
    void Indent(int Level) { Out.append(std::size_t(Level) * 2, ' '); }
    void NewLine(int Level) {
        Out += "\r\n";
        Indent(Level);
    }

    void Property(const TComponentProperty& Prop, int Level) {
        Indent(Level);
        Out += Prop.Name + " = ";
        Value(Prop.Value, Level);
        Out += "\r\n";
    }

    // Printable ASCII goes in quotes (a quote doubled), every other character
    // as #code. Longer strings start on a line of their own and are cut into
    // pieces joined by " +".
    template <class TChars>
    void Chars(const TChars& S, int Level) {
        if (S.empty()) {
            Out += "''";
            return;
        }
        // Continuation lines sit one level deeper than the property.
        ++Level;
        // Only strings longer than 64 characters start on a line of their own. Example: 130
        // characters print as pieces of 64, 64 and 2 joined by " +".
        if (S.size() > StringLineLength) NewLine(Level);
        for (std::size_t Start = 0; Start < S.size(); Start += StringLineLength) {
            if (Start > 0) {
                Out += " +";
                NewLine(Level);
            }
            std::size_t End = std::min(S.size(), Start + StringLineLength);
            bool Quoted = false;
            for (std::size_t I = Start; I < End; ++I) {
                // Cast through the unsigned type, so bytes of 0x80 and above in a std::string
                // print as 128-255 rather than as negative numbers.
                unsigned C = static_cast<std::make_unsigned_t<typename TChars::value_type>>(S[I]);
                if (C >= 0x20 && C < 0x7F) {
                    if (!Quoted) Out += '\'';
                    Quoted = true;
                    Out += static_cast<char>(C);
                    if (C == '\'') Out += '\'';
                } else {
                    if (Quoted) Out += '\'';
                    Quoted = false;
                    // Example: a tab prints as #9. A UTF-8 "é" in a plain String prints as
                    // #195#169.
                    Out += '#' + std::to_string(C);
                }
            }
            if (Quoted) Out += '\'';
        }
    }

    void Value(const TStreamValue& V, int Level) {
        static const char Hex[] = "0123456789ABCDEF";
        switch (V.Kind) {
        case TValueKind::Null: Out += "Null"; break;
        case TValueKind::False: Out += "False"; break;
        case TValueKind::True: Out += "True"; break;
        case TValueKind::Nil: Out += "nil"; break;
        case TValueKind::Ident: Out += V.Str; break;
        case TValueKind::Int8:
        case TValueKind::Int16:
        case TValueKind::Int32:
        // Currency is printed separately, below.
        case TValueKind::Int64: Out += std::to_string(V.Int); break;
        case TValueKind::Extended: Out += FloatText(V.Float); break;
        case TValueKind::Single: Out += FloatText(V.Float) + "s"; break;
        // The stored integer in full: fifteen digits of a float would lose
        // the last places of a large amount.
        case TValueKind::Currency: Out += std::to_string(V.Int) + "c"; break;
        case TValueKind::Date: Out += FloatText(V.Float) + "d"; break;
        case TValueKind::String:
        // These hold bytes, so each byte is one character.
        case TValueKind::LString: Chars(V.Str, Level); break;
        case TValueKind::WString: Chars(V.WStr, Level); break;
        // Converted first, so characters print as their UTF-16 units rather than as raw bytes.
        case TValueKind::Utf8String: Chars(Utf8ToUtf16(V.Str), Level); break;
        case TValueKind::List:
            Out += '(';
            for (const TStreamValue& Item : V.Items) {
                // Each list item goes on its own line, one level deeper.
                NewLine(Level + 1);
                Value(Item, Level + 1);
            }
            Out += ')';
            break;
        case TValueKind::Set:
            Out += '[';
            for (std::size_t I = 0; I < V.Elements.size(); ++I) {
                if (I > 0) Out += ", ";
                Out += V.Elements[I];
            }
            Out += ']';
            break;
        case TValueKind::Binary: {
            Out += '{';
            // Data under 32 bytes stays on the brace's line. From 32 bytes on, every 32-byte row
            // starts a new line.
            bool MultiLine = V.Str.size() >= BinaryLineLength;
            for (std::size_t I = 0; I < V.Str.size(); ++I) {
                if (MultiLine && I % BinaryLineLength == 0) NewLine(Level + 1);
                unsigned char B = static_cast<unsigned char>(V.Str[I]);
                Out += Hex[B >> 4];
                Out += Hex[B & 15];
            }
            Out += '}';
            break;
        }
        case TValueKind::Collection:
            Out += '<';
            for (const TCollectionItem& Item : V.CollectionItems) {
                // Each item prints as "item [index]", its properties two levels deeper, then
                // "end".
                NewLine(Level + 1);
                Out += "item";
                if (Item.HasIndex) Out += " [" + std::to_string(Item.Index) + "]";
                Out += "\r\n";
                for (const TComponentProperty& Prop : Item.Properties) Property(Prop, Level + 2);
                Indent(Level + 1);
                Out += "end";
            }
            Out += '>';
            break;
        }
    }
};

}  // namespace

// ---- values ----------------------------------------------------------------

TStreamValue TStreamValue::Of(TValueKind Kind) {
    // Sets only Kind; every other field keeps its default.
    TStreamValue V;
    V.Kind = Kind;
    return V;
}

TStreamValue TStreamValue::Integer(std::int64_t V) {
    // Example: 200 becomes Int16, 70000 becomes Int32 and 2^40 becomes Int64.
    TValueKind K = V >= INT8_MIN && V <= INT8_MAX     ? TValueKind::Int8
                   : V >= INT16_MIN && V <= INT16_MAX ? TValueKind::Int16
                   : V >= INT32_MIN && V <= INT32_MAX ? TValueKind::Int32
                                                      : TValueKind::Int64;
    return Integer(K, V);
}

TStreamValue TStreamValue::Integer(TValueKind Kind, std::int64_t V) {
    TStreamValue R = Of(Kind);
    R.Int = V;
    return R;
}

TStreamValue TStreamValue::Boolean(bool V) { return Of(V ? TValueKind::True : TValueKind::False); }

TStreamValue TStreamValue::String(std::string S) {
    // 255 bytes is ShortStr's limit, so anything longer becomes LString.
    TValueKind K = S.size() <= 255 ? TValueKind::String : TValueKind::LString;
    return String(K, std::move(S));
}

TStreamValue TStreamValue::String(TValueKind Kind, std::string S) {
    TStreamValue R = Of(Kind);
    R.Str = std::move(S);
    return R;
}

TStreamValue TStreamValue::WideString(std::u16string S) {
    TStreamValue R = Of(TValueKind::WString);
    R.WStr = std::move(S);
    return R;
}

TStreamValue TStreamValue::Identifier(std::string S) { return String(TValueKind::Ident, std::move(S)); }

TStreamValue TStreamValue::Floating(TValueKind Kind, long double V) {
    TStreamValue R = Of(Kind);
    R.Float = V;
    return R;
}

// Scaled is stored unchanged in Int; no scaling is applied here.
TStreamValue TStreamValue::CurrencyRaw(std::int64_t Scaled) { return Integer(TValueKind::Currency, Scaled); }

TStreamValue TStreamValue::BinaryData(std::string Bytes) { return String(TValueKind::Binary, std::move(Bytes)); }

TStreamValue TStreamValue::SetOf(std::vector<std::string> Names) {
    TStreamValue R = Of(TValueKind::Set);
    R.Elements = std::move(Names);
    return R;
}

TStreamValue TStreamValue::ListOf(std::vector<TStreamValue> Values) {
    TStreamValue R = Of(TValueKind::List);
    R.Items = std::move(Values);
    return R;
}

TStreamValue TStreamValue::CollectionOf(std::vector<TCollectionItem> Items) {
    TStreamValue R = Of(TValueKind::Collection);
    R.CollectionItems = std::move(Items);
    return R;
}

// Currency is not counted, although it is also stored in Int.
bool TStreamValue::IsInteger() const {
    return Kind == TValueKind::Int8 || Kind == TValueKind::Int16 || Kind == TValueKind::Int32 ||
           Kind == TValueKind::Int64;
}

// Ident and Binary are not counted, although both use Str.
bool TStreamValue::IsString() const {
    return Kind == TValueKind::String || Kind == TValueKind::LString || Kind == TValueKind::Utf8String ||
           Kind == TValueKind::WString;
}

// Returns the first property whose name matches exactly, with letter case counting, or null when
// there is none. The pointer stays valid only while Properties is not changed.
const TStreamValue* TComponentObject::Property(std::string_view PropName) const {
    for (const TComponentProperty& Prop : Properties)
        if (Prop.Name == PropName) return &Prop.Value;
    return nullptr;
}

// ---- entry points ----------------------------------------------------------

std::size_t ResourceHeaderLength(std::string_view Data) {
    // Returns 0 when the first byte is not 0xFF, so the caller reads the stream from its start.
    if (Data.empty() || static_cast<unsigned char>(Data[0]) != 0xFF) return 0;
    // After 0xFF, the next two bytes must be 10 and 0: the word WriteComponentResource writes.
    if (Data.size() < 3 || Data[1] != 10 || Data[2] != 0) InvalidFormat();
    // The name must end within the first 79 bytes.
    std::string_view Rest = Data.substr(3, MaxResourceName + 1);
    std::size_t NameLength = Rest.find('\0');
    if (NameLength == std::string_view::npos) InvalidFormat();
    // 3 leading bytes, the name, its zero, 2 flag bytes and a 4-byte size. Example: a 5-byte name
    // gives 15. The size field is not compared with the data.
    std::size_t Length = 3 + NameLength + 1 + 2 + 4;
    if (Data.size() < Length) InvalidFormat();
    return Length;
}

TComponentObject ReadComponent(std::string_view Data, bool RequireResourceHeader) {
    std::size_t Start = ResourceHeaderLength(Data);
    // Callers can demand the header and so reject a bare stream.
    if (Start == 0 && RequireResourceHeader) InvalidFormat();
    return TStreamReader(Data, Start).ReadRoot();
}

std::string WriteComponentStream(const TComponentObject& Root) {
    TStreamWriter W;
    W.Out.assign(Signature, 4);
    W.Object(Root, 1);
    return W.Out;
}

std::string WriteComponentResource(const TComponentObject& Root, std::string_view ResourceName) {
    // Enforces the limits ResourceHeaderLength applies on reading, so the header can be read back.
    if (ResourceName.size() > MaxResourceName || ResourceName.find('\0') != std::string_view::npos)
        throw EComponentStreamError("Cannot write component stream: invalid resource name");
    // The stream is built first so that its size can fill the header's 4-byte field.
    std::string Stream = WriteComponentStream(Root);
    TStreamWriter W;
    W.Byte(0xFF);
    W.Unsigned(10, 2);
    W.Out += ResourceName;
    W.Byte(0);
    W.Unsigned(ResourceMemoryFlags, 2);
    W.Unsigned(Stream.size(), 4);
    // The header is followed directly by the stream.
    return W.Out + Stream;
}

std::string ComponentToText(const TComponentObject& Root) {
    TTextWriter W;
    // The root is at level 0, with no indentation.
    W.Object(Root, 0);
    return W.Out;
}

bool IsBinaryForm(std::string_view FileBytes) {
    // Recognised by the signature or by the first three header bytes; anything else is taken as
    // text.
    return FileBytes.substr(0, 4) == std::string_view(Signature, 4) || FileBytes.substr(0, 3) == std::string_view("\xFF\x0A\x00", 3);
}

std::string FormFileToText(std::string_view FileBytes) {
    // Other input is returned unchanged.
    if (!IsBinaryForm(FileBytes)) return std::string(FileBytes);
    // A malformed binary form throws rather than falling back to its raw bytes.
    return ComponentToText(ReadComponent(FileBytes));
}

}  // namespace cstream
