// The text form read back: what ComponentToText writes, TextToComponent reads
// as the same values (inputs the fuzz targets of tests/fuzz found).
#include "streams/ComponentStream.h"
#include "streams/ComponentText.h"

#include <gtest/gtest.h>

#include <limits>

using namespace cstream;

namespace {

TComponentObject WithProperty(const TStreamValue& Value) {
    TComponentObject Obj;
    Obj.ClassName = "TC";
    Obj.Name = "X";
    Obj.Properties.push_back({"P", Value});
    return Obj;
}

TEST(ComponentTextRoundTrip, CurrencyKeepsItsStoredInteger) {
    for (const std::int64_t Raw : {std::int64_t(0), std::int64_t(1), std::int64_t(15000), std::int64_t(-123456),
                                   std::int64_t(1) << 50, std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max(), std::int64_t(-9223372036854652352)}) {
        const std::string Text = ComponentToText(WithProperty(TStreamValue::CurrencyRaw(Raw)));
        const TComponentObject Back = TextToComponent(Text);
        ASSERT_EQ(Back.Properties.size(), 1u) << Text;
        EXPECT_EQ(Back.Properties[0].Value.Kind, TValueKind::Currency) << Text;
        EXPECT_EQ(Back.Properties[0].Value.Int, Raw) << Text;
        EXPECT_EQ(ComponentToText(Back), Text);
    }
    // A currency beyond 64 bits is refused like any over-long number.
    EXPECT_THROW(TextToComponent("object A: T\n P = 99999999999999999999c\nend\n"), EComponentStreamError);
    EXPECT_THROW(TextToComponent("object A: T\n P = 9223372036854775808c\nend\n"), EComponentStreamError);
}

TEST(ComponentTextRoundTrip, SingleAndDateHoldWhatTheStreamHolds) {
    // -0.12 has no exact 4-byte form: the value read is the one the stream
    // keeps, so the text form, the model and the stream agree.
    const TComponentObject Read = TextToComponent("object A: T\n S = -0.12s\n D = 36526.123456789012345678d\nend\n");
    ASSERT_EQ(Read.Properties.size(), 2u);
    EXPECT_EQ(Read.Properties[0].Value.Float, static_cast<long double>(-0.12f));
    EXPECT_EQ(Read.Properties[1].Value.Float, static_cast<long double>(36526.123456789012345678));
    const TComponentObject Streamed = ReadComponent(WriteComponentStream(Read));
    EXPECT_EQ(ComponentToText(Streamed), ComponentToText(Read));
    EXPECT_EQ(ComponentToText(TextToComponent(ComponentToText(Read))), ComponentToText(Read));
    // Beyond what 4 or 8 bytes can hold: refused.
    EXPECT_THROW(TextToComponent("object A: T\n S = 1E39s\nend\n"), EComponentStreamError);
    EXPECT_THROW(TextToComponent("object A: T\n D = -1E309d\nend\n"), EComponentStreamError);
    EXPECT_NO_THROW(TextToComponent("object A: T\n E = 1E309\nend\n"));  // an Extended holds it
}

TEST(ComponentTextRoundTrip, StringsOfAListStayApart) {
    // Long strings are written over several lines joined by "+"; the next
    // item of the list starts on a line of its own and is a string of its own.
    const std::string Long(200, 'x');
    const TComponentObject Obj = WithProperty(TStreamValue::ListOf(
        {TStreamValue::String(Long + "\x01"), TStreamValue::String("#b"), TStreamValue::String("c")}));
    const std::string Text = ComponentToText(Obj);
    const TComponentObject Back = TextToComponent(Text);
    ASSERT_EQ(Back.Properties.size(), 1u);
    ASSERT_EQ(Back.Properties[0].Value.Items.size(), 3u) << Text;
    EXPECT_EQ(Back.Properties[0].Value.Items[0].Str, Long + "\x01");
    EXPECT_EQ(ComponentToText(Back), Text);
    // Pieces side by side are one string; side by side after a blank, two.
    const TComponentObject Joined = TextToComponent("object A: T\n P = 'a'#66'c' +\n 'd'\nend\n");
    EXPECT_EQ(Joined.Properties[0].Value.Str, "aBcd");
    EXPECT_THROW(TextToComponent("object A: T\n P = 'a' 'b'\nend\n"), EComponentStreamError);
}

TEST(ComponentTextRoundTrip, ExtendedBelowTheNormalRangeReadsBack) {
    // The smallest Extended values are subnormal: a stream can hold them and
    // the text form writes them, so the text form must read them too.
    for (const long double V : {std::numeric_limits<long double>::denorm_min() * 12345,
                                -std::numeric_limits<long double>::min() / 3}) {
        const std::string Text = ComponentToText(WithProperty(TStreamValue::Floating(TValueKind::Extended, V)));
        TComponentObject Back;
        ASSERT_NO_THROW(Back = TextToComponent(Text)) << Text;
        EXPECT_EQ(ComponentToText(Back), Text);
    }
    EXPECT_THROW(TextToComponent("object A: T\n E = 1E5000\nend\n"), EComponentStreamError);
}

}  // namespace
