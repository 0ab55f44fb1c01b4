// Component streams from outside: every fault ends in EComponentStreamError,
// never in a crash, an endless loop or a read past the end.
#include "streams/ComponentStream.h"

#include <gtest/gtest.h>

using namespace cstream;

namespace {

using V = TStreamValue;

// One property of every value type, a child with flags, behind a header.
std::string EveryKindFile() {
    // The item has an index as well as a property, so the file holds the index bytes that the
    // truncation test can cut into.
    TCollectionItem Item;
    Item.HasIndex = true;
    Item.Index = 1;
    Item.Properties = {{"A", V::Integer(1)}};
    TComponentObject Root;
    Root.ClassName = "TForm1";
    Root.Name = "Form1";
    // There is one property for each value kind, so every value's encoding is cut at some prefix
    // length.
    Root.Properties = {
        {"N", V::Of(TValueKind::Null)},
        {"L", V::ListOf({V::Integer(1), V::String("s")})},
        {"I8", V::Integer(TValueKind::Int8, 1)},
        {"I16", V::Integer(TValueKind::Int16, 1)},
        {"I32", V::Integer(TValueKind::Int32, 1)},
        {"E", V::Floating(TValueKind::Extended, 2.5L)},
        {"S", V::String("ab")},
        {"Id", V::Identifier("x")},
        {"F", V::Boolean(false)},
        {"T", V::Boolean(true)},
        {"B", V::BinaryData("bin")},
        {"Set", V::SetOf({"a", "b"})},
        {"LS", V::String(TValueKind::LString, "long")},
        {"Nil", V::Of(TValueKind::Nil)},
        {"C", V::CollectionOf({Item})},
        {"Sg", V::Floating(TValueKind::Single, 1)},
        {"Cu", V::CurrencyRaw(1)},
        {"D", V::Floating(TValueKind::Date, 1)},
        {"W", V::WideString(u"w")},
        {"I64", V::Integer(TValueKind::Int64, 1)},
        {"U", V::String(TValueKind::Utf8String, "u")},
    };
    TComponentObject Child;
    Child.ClassName = "TButton";
    // The child carries flags and a position, so cuts also fall inside that prefix of the child's
    // bytes.
    Child.Flags = ffInherited | ffChildPos;
    Child.ChildPos = 300;
    Root.Children.push_back(Child);
    // The resource header with name "TFORM1" comes before the stream, so the first cuts land
    // inside the header.
    return WriteComponentResource(Root, "TFORM1");
}

TEST(ComponentStreamMalformed, EveryTruncationIsRejected) {
    const std::string File = EveryKindFile();
    // The full file must read without error, or a throw from every prefix would prove nothing.
    ASSERT_NO_THROW(ReadComponent(File));
    // N runs from 0 to size - 1: every proper prefix, the empty string included, must throw; a
    // 300-byte file makes 300 reads.
    for (std::size_t N = 0; N < File.size(); ++N) {
        SCOPED_TRACE(N);
        // A copy of exactly N bytes, so that a read past it is caught by the sanitizers.
        std::string Prefix = File.substr(0, N);
        EXPECT_THROW(ReadComponent(Prefix), EComponentStreamError);
    }
}

std::string Stream(const std::string& PropertyBytes) {
    // The 11 bytes are "TPF0", the class "TC" and the name "X", each after a length byte, then the
    // property name "P". The value type is therefore read at offset 11, as the message expects.
    // The two NUL bytes need an explicit length, because a plain literal would stop at the first
    // of them.
    return std::string("TPF0\x02TC\x01X\x01P", 11) + PropertyBytes + std::string("\x00\x00", 2);
}

struct BadCase {
    const char* Label;
    std::string Data;
    const char* Message;  // part of the error text
    EComponentStreamError::TKind Kind;
};

TEST(ComponentStreamMalformed, FaultyStreamsAreRejectedWithTheirReason) {
    const auto R = EComponentStreamError::ReadError;
    const auto I = EComponentStreamError::InvalidImage;
    // Cases whose bytes hold NUL are built with an explicit length; without it the 0x12
    // wide-string case would keep only its first byte.
    const std::vector<BadCase> Cases = {
        {"no signature", "TPF1", "signature", R},
        {"header type not RCDATA", std::string("\xFF\x0B\x00N\x00\x30\x10\x00\x00\x00\x00", 11), "Invalid stream format", I},
        {"header name not ended", "\xFF\x0A" + std::string(1, '\0') + std::string(90, 'N'), "Invalid stream format", I},
        {"header cut short", std::string("\xFF\x0A\x00N\x00\x30", 6), "Invalid stream format", I},
        {"unknown value type", Stream("\x15"), "Invalid property value type 21 (offset 11, in X.P)", R},
        {"huge long string", Stream("\x0C\xFF\xFF\xFF\xFF"), "ends inside a value of 4294967295 bytes", R},
        {"huge binary", Stream("\x0A\xFF\xFF\xFF\x7F" "abc"), "ends inside a value", R},
        {"huge wide string", Stream(std::string("\x12\x00\x00\x00\x80", 5)), "ends inside a wide string", R},
        {"short string past the end", Stream("\x06\xFF" "abc"), "ends inside a value", R},
        {"collection item without list", Stream("\x0E\x02\x01\x07x"), "Collection item expected", R},
        {"child position not an integer", std::string("TPF0\x02TC\x01X\x00\xF2\x06\x01", 13) + "x", "Integer value expected", R},
        {"list without end", Stream("\x01\x08\x08\x08"), "ends unexpectedly", R},
    };
    for (const BadCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        try {
            ReadComponent(C.Data);
            // This is reached only if nothing was thrown. It records the failure and goes on to
            // the next case, while an exception of another type ends the test.
            ADD_FAILURE() << "accepted";
        } catch (const EComponentStreamError& E) {
            // A substring match lets the error text carry more context around the expected words.
            EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << E.what();
            EXPECT_EQ(E.Kind, C.Kind);
        }
    }
}

TEST(ComponentStreamMalformed, ReportFilesNeedTheResourceHeader) {
    TComponentObject Root;
    Root.ClassName = "TForm";
    try {
        // The true argument asks for a report file, which must start with the resource header that
        // this bare stream lacks.
        ReadComponent(WriteComponentStream(Root), true);
        ADD_FAILURE() << "accepted";
    } catch (const EComponentStreamError& E) {
        EXPECT_STREQ(E.what(), "Invalid stream format");
        EXPECT_STREQ(E.ClassName(), "EInvalidImage");
    }
}

TEST(ComponentStreamMalformed, NestingIsLimited) {
    // Objects nested by hand: class "C", no name, no properties; then the ends.
    auto Objects = [](int Depth) {
        std::string S = "TPF0";
        // Each level adds four bytes: the length byte, 'C', an empty name and the end of the
        // properties. Depth 2 gives "TPF0" plus 8 bytes plus 2 closing NULs.
        for (int I = 0; I < Depth; ++I) S += std::string("\x01" "C\x00\x00", 4);
        return S + std::string(std::size_t(Depth), '\0');
    };
    EXPECT_NO_THROW(ReadComponent(Objects(MaxNesting)));
    // The limit is checked at its edge: MaxNesting levels read, one more does not.
    EXPECT_THROW(ReadComponent(Objects(MaxNesting + 1)), EComponentStreamError);
    EXPECT_THROW(ReadComponent(Objects(100000)), EComponentStreamError);

    // Lists and collections inside one property.
    std::string Lists = Stream(std::string(100000, '\x01') + std::string(100000, '\0'));
    EXPECT_THROW(ReadComponent(Lists), EComponentStreamError);
    std::string Collections;
    for (int I = 0; I < 50000; ++I) Collections += std::string("\x0E\x01\x01P", 4);
    EXPECT_THROW(ReadComponent(Stream(Collections)), EComponentStreamError);

    // The writer refuses to make what the reader would refuse.
    TStreamValue Deep = V::Integer(1);
    // MaxNesting list levels around the integer go past the reader's limit, so the writer must
    // throw rather than produce a stream the reader rejects.
    for (int I = 0; I < MaxNesting; ++I) Deep = V::ListOf({Deep});
    TComponentObject Root;
    Root.ClassName = "TC";
    Root.Properties.push_back({"P", Deep});
    EXPECT_THROW(WriteComponentStream(Root), EComponentStreamError);
}

}  // namespace
