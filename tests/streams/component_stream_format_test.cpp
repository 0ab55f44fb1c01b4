// Component streams: value round trips through writer, reader and text form;
// a whole form converted to text; bytes laid out by hand.
#include "streams/ComponentStream.h"

#include <gtest/gtest.h>

#include <limits>

using namespace cstream;

namespace {

using V = TStreamValue;

// Wraps Value as the only property, named P, of an object X of class TC, so every round trip and
// text check works on one fixed frame; the text form then puts the value just after "P = ".
TComponentObject OneProperty(const TStreamValue& Value) {
    TComponentObject Obj;
    Obj.ClassName = "TC";
    Obj.Name = "X";
    Obj.Properties.push_back({"P", Value});
    return Obj;
}

// Builds a collection item; the index is written only when HasIndex is set, so the default of
// false gives a plain "item" line and true with 3 gives "item [3]".
TCollectionItem Item(std::vector<TComponentProperty> Props, bool HasIndex = false, int Index = 0) {
    TCollectionItem I;
    I.HasIndex = HasIndex;
    I.Index = Index;
    I.Properties = std::move(Props);
    return I;
}

struct ValueCase {
    const char* Label;
    TStreamValue Value;
    std::string Text;  // as it follows "P = "
};

// Each case pairs a value with its expected text, covering every kind and the edges of its text
// form: 15 significant digits (123456789012345678 prints as 1.23456789012346E17), a single's float
// error in 0.1f, control and non-ASCII characters as #codes, a four-byte UTF-8 character as two
// UTF-16 codes (#55357#56832), and long strings and binary data broken onto indented lines.
std::vector<ValueCase> ValueCases() {
    const std::string X64(64, 'x');
    std::string Bytes33;
    // Bytes go 0, 8, 16 … up to I = 32, where 256 wraps to 0 in a char; the expected text holds 32
    // bytes on its first line and then the final 00 alone.
    for (int I = 0; I < 33; ++I) Bytes33 += char(I * 8);
    return {
        {"null", V::Of(TValueKind::Null), "Null"},
        {"int8", V::Integer(TValueKind::Int8, -5), "-5"},
        {"int16", V::Integer(TValueKind::Int16, 300), "300"},
        {"int32", V::Integer(TValueKind::Int32, -70000), "-70000"},
        {"int64", V::Integer(TValueKind::Int64, 1099511627776LL), "1099511627776"},
        {"extended", V::Floating(TValueKind::Extended, 1.5L), "1.5"},
        {"extended negative fraction", V::Floating(TValueKind::Extended, -0.1L), "-0.1"},
        {"extended smallest fixed", V::Floating(TValueKind::Extended, 0.00001L), "0.00001"},
        {"extended small", V::Floating(TValueKind::Extended, 1.25e-7L), "1.25E-7"},
        {"extended large", V::Floating(TValueKind::Extended, 1e20L), "1E20"},
        {"extended 15 digits", V::Floating(TValueKind::Extended, 123456789012345678.0L), "1.23456789012346E17"},
        {"extended zero", V::Floating(TValueKind::Extended, 0), "0"},
        {"single", V::Floating(TValueKind::Single, 1.5f), "1.5s"},
        {"single inexact", V::Floating(TValueKind::Single, 0.1f), "0.100000001490116s"},
        {"currency", V::CurrencyRaw(15000), "15000c"},
        {"date", V::Floating(TValueKind::Date, 36526.5), "36526.5d"},
        {"string", V::String("Hello"), "'Hello'"},
        {"string empty", V::String(""), "''"},
        {"string quote", V::String("Don't"), "'Don''t'"},
        {"string control", V::String("a\tb\r\n"), "'a'#9'b'#13#10"},
        {"string non-ASCII", V::String("\xE9t\xE9"), "#233't'#233"},
        {"long string of 64", V::String(TValueKind::LString, X64), "'" + X64 + "'"},
        {"long string split", V::String(TValueKind::LString, X64 + "yy"),
         "\r\n    '" + X64 + "' +\r\n    'yy'"},
        {"wide string", V::WideString(u"\u20ACx'"), "#8364'x'''"},
        {"utf-8 string", V::String(TValueKind::Utf8String, "caf\xC3\xA9 \xF0\x9F\x98\x80"),
         "'caf'#233' '#55357#56832"},
        {"identifier", V::Identifier("alClient"), "alClient"},
        {"false", V::Boolean(false), "False"},
        {"true", V::Boolean(true), "True"},
        {"nil", V::Of(TValueKind::Nil), "nil"},
        {"binary short", V::BinaryData(std::string("\x0A\x0B\xFF", 3)), "{0A0BFF}"},
        {"binary empty", V::BinaryData(""), "{}"},
        {"binary lines", V::BinaryData(Bytes33),
         "{\r\n    0008101820283038404850586068707880889098A0A8B0B8C0C8D0D8E0E8F0F8\r\n    00}"},
        {"set", V::SetOf({"fsBold", "fsItalic"}), "[fsBold, fsItalic]"},
        {"set empty", V::SetOf({}), "[]"},
        {"list", V::ListOf({V::String("a"), V::Integer(1), V::ListOf({})}), "(\r\n    'a'\r\n    1\r\n    ())"},
        {"collection",
         V::CollectionOf({Item({{"Width", V::Integer(10)}}),
                          Item({{"Title", V::String("t")}, {"Sub", V::CollectionOf({})}}, true, 3)}),
         "<\r\n    item\r\n      Width = 10\r\n    end\r\n    item [3]\r\n      Title = 't'\r\n      Sub = <>\r\n"
         "    end>"},
    };
}

// Three checks per value: it reads back with the same kind, writing the read object again gives
// the very same bytes, and its text uses CRLF line ends with properties indented two spaces inside
// "object X: TC" … "end".
TEST(ComponentStreamFormat, EveryValueTypeRoundTripsAndPrintsAsText) {
    for (const ValueCase& C : ValueCases()) {
        SCOPED_TRACE(C.Label);
        std::string Bytes = WriteComponentStream(OneProperty(C.Value));
        TComponentObject Back = ReadComponent(Bytes);
        ASSERT_EQ(Back.Properties.size(), 1u);
        EXPECT_EQ(Back.Properties[0].Value.Kind, C.Value.Kind);
        EXPECT_EQ(WriteComponentStream(Back), Bytes);
        EXPECT_EQ(ComponentToText(Back), "object X: TC\r\n  P = " + C.Text + "\r\nend\r\n");
    }
}

// Exact equality after a round trip: the Extended encoding must keep the whole value, including
// the far ends of the long double range and infinity.
TEST(ComponentStreamFormat, ExtremeExtendedValuesSurvive) {
    for (long double F : {1.0L, -2.5L, 3.141592653589793238L, 1e-4940L, 1e4000L,
                          std::numeric_limits<long double>::infinity()}) {
        std::string Bytes = WriteComponentStream(OneProperty(V::Floating(TValueKind::Extended, F)));
        EXPECT_EQ(ReadComponent(Bytes).Properties[0].Value.Float, F);
    }
}

TEST(ComponentStreamFormat, ReadsBytesLaidOutByHand) {
    // Each piece gives its length because the bytes hold zeros that would end a plain literal.
    // Literals such as "\x05" "Form1" are split so a hex escape cannot take the next letter, here
    // F, as one more hex digit.
    const std::string Bytes = std::string("TPF0\x06TForm1\x05" "Form1", 17) +
                              std::string("\x04Left\x02\x0A", 7) +                       // Int8 10
                              std::string("\x03Top\x03\x2C\x01", 7) +                    // Int16 300
                              std::string("\x01" "F\x05\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x3F", 13) +  // 1.0
                              std::string("\x01W\x12\x01\x00\x00\x00\xAC\x20", 9) +     // wide "€"
                              std::string("\x00", 1) +                                   // end of properties
                              std::string("\xF3\x02\x07\x07TButton\x02" "B1\x00\x00", 16) +  // inherited, child pos 7
                              std::string("\x00", 1);                                    // end of children
    TComponentObject Form = ReadComponent(Bytes);
    EXPECT_EQ(Form.ClassName, "TForm1");
    EXPECT_EQ(Form.Name, "Form1");
    ASSERT_NE(Form.Property("Left"), nullptr);
    EXPECT_EQ(Form.Property("Left")->Int, 10);
    EXPECT_EQ(Form.Property("Top")->Int, 300);
    EXPECT_EQ(Form.Property("F")->Float, 1.0L);
    EXPECT_EQ(Form.Property("W")->WStr, u"\u20AC");
    // A property absent from the stream comes back as nullptr, not as a default value.
    EXPECT_EQ(Form.Property("Missing"), nullptr);
    ASSERT_EQ(Form.Children.size(), 1u);
    // Both flags are read from the single flag byte ahead of the child's class name, and the
    // position they announce comes back as ChildPos.
    EXPECT_EQ(Form.Children[0].Flags, ffInherited | ffChildPos);
    EXPECT_EQ(Form.Children[0].ChildPos, 7);
    EXPECT_EQ(Form.Children[0].ClassName, "TButton");
    // The writer lays the same model out byte for byte as above.
    EXPECT_EQ(WriteComponentStream(Form), Bytes);
}

// The form covers each way a child can be headed: a plain object, an inherited one with a child
// position, an inline frame with no properties and a timer with no name. It also includes a
// property name holding a dot, which stays one name.
TComponentObject SampleForm() {
    TComponentObject Form;
    Form.ClassName = "TForm1";
    Form.Name = "Form1";
    Form.Properties = {{"Left", V::Integer(10)},
                       {"Caption", V::String("Main")},
                       {"Font.Style", V::SetOf({"fsBold"})},
                       {"Position", V::Identifier("poScreenCenter")}};
    TComponentObject Panel;
    Panel.ClassName = "TPanel";
    Panel.Name = "Panel1";
    Panel.Properties = {{"Align", V::Identifier("alTop")}, {"Tag", V::Integer(70000)}};
    TComponentObject Button;
    Button.ClassName = "TButton";
    Button.Name = "Button1";
    Button.Flags = ffInherited | ffChildPos;
    Button.ChildPos = 2;
    Button.Properties = {{"Visible", V::Boolean(false)}};
    Panel.Children.push_back(Button);
    TComponentObject Frame;
    Frame.ClassName = "TFrame1";
    Frame.Name = "Frame1";
    Frame.Flags = ffInline;
    TComponentObject Timer;
    Timer.ClassName = "TTimer";
    Form.Children = {Panel, Frame, Timer};
    return Form;
}

// Nesting adds two spaces per level; the inherited child shows its position in brackets after the
// class, and the unnamed timer prints its class alone.
const char* const SampleText =
    "object Form1: TForm1\r\n"
    "  Left = 10\r\n"
    "  Caption = 'Main'\r\n"
    "  Font.Style = [fsBold]\r\n"
    "  Position = poScreenCenter\r\n"
    "  object Panel1: TPanel\r\n"
    "    Align = alTop\r\n"
    "    Tag = 70000\r\n"
    "    inherited Button1: TButton [2]\r\n"
    "      Visible = False\r\n"
    "    end\r\n"
    "  end\r\n"
    "  inline Frame1: TFrame1\r\n"
    "  end\r\n"
    "  object TTimer\r\n"
    "  end\r\n"
    "end\r\n";

TEST(ComponentStreamFormat, CompiledFormFileConvertsToItsText) {
    std::string File = WriteComponentResource(SampleForm(), "TFORM1");
    // The thirteenth byte checked is the file size less the 16 header bytes that
    // ResourceHeaderLength reports next.
    EXPECT_EQ(File.substr(0, 13), std::string("\xFF\x0A\x00TFORM1\x00\x30\x10", 12) + char(File.size() - 16));
    EXPECT_EQ(ResourceHeaderLength(File), 16u);
    EXPECT_TRUE(IsBinaryForm(File));
    // A form file converts to text both with its resource header and without it, giving the same
    // text either way.
    EXPECT_EQ(FormFileToText(File), SampleText);
    // Without the resource header as well.
    EXPECT_EQ(FormFileToText(WriteComponentStream(SampleForm())), SampleText);
    // The report loader insists on the header.
    EXPECT_EQ(ReadComponent(File, true).Children.size(), 3u);
}

TEST(ComponentStreamFormat, TextFormFilesPassThroughUnchanged) {
    // None of these count as binary: the sample text, an empty file, UTF-16 and UTF-8 text with
    // byte order marks, and "TPF", one byte short of the TPF0 that the hand-made stream above
    // starts with.
    for (std::string Text : {std::string(SampleText), std::string(), std::string("\xFF\xFEo\0b\0", 6),
                             std::string("\xEF\xBB\xBFobject A: TA\nend\n"), std::string("TPF")}) {
        EXPECT_FALSE(IsBinaryForm(Text));
        EXPECT_EQ(FormFileToText(Text), Text);
    }
}

// Each object breaks one limit: a name of 256 characters, an empty class name, a 240-character
// class name, a list holding Null, an Int8 of 128 (above 127), a set with an empty element, and a
// short string of 256 characters. Each must throw rather than write.
TEST(ComponentStreamFormat, WriterRefusesWhatTheFormatCannotCarry) {
    TComponentObject LongName = OneProperty(V::Integer(1));
    LongName.Name = std::string(256, 'n');
    TComponentObject NoClass = OneProperty(V::Integer(1));
    NoClass.ClassName.clear();
    TComponentObject PrefixLikeClass = OneProperty(V::Integer(1));
    PrefixLikeClass.ClassName = std::string(240, 'T');
    for (const TComponentObject& Obj :
         {LongName, NoClass, PrefixLikeClass, OneProperty(V::ListOf({V::Of(TValueKind::Null)})),
          OneProperty(V::Integer(TValueKind::Int8, 128)), OneProperty(V::SetOf({""})),
          OneProperty(V::String(TValueKind::String, std::string(256, 's')))}) {
        EXPECT_THROW(WriteComponentStream(Obj), EComponentStreamError);
    }
    // The resource name has its own limit, so a 76-character name is refused even though the form
    // itself writes fine.
    EXPECT_THROW(WriteComponentResource(SampleForm(), std::string(76, 'N')), EComponentStreamError);
}

}  // namespace
