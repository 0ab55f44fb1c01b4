// The text form read back: what ComponentToText writes, TextToComponent reads
// as the same values (inputs the fuzz targets of tests/fuzz found).
#include "streams/ComponentStream.h"
#include "streams/ComponentText.h"

#include <gtest/gtest.h>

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
                                   std::int64_t(1) << 50}) {
        const std::string Text = ComponentToText(WithProperty(TStreamValue::CurrencyRaw(Raw)));
        const TComponentObject Back = TextToComponent(Text);
        ASSERT_EQ(Back.Properties.size(), 1u) << Text;
        EXPECT_EQ(Back.Properties[0].Value.Kind, TValueKind::Currency) << Text;
        EXPECT_EQ(Back.Properties[0].Value.Int, Raw) << Text;
        EXPECT_EQ(ComponentToText(Back), Text);
    }
    // A currency beyond 64 bits is refused like any over-long number.
    EXPECT_THROW(TextToComponent("object A: T\n P = 99999999999999999999c\nend\n"), EComponentStreamError);
}

}  // namespace
