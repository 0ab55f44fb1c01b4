// Form files as the viewer loads them: a compiled form is converted to its
// text form, anything else is taken as text. A form that reads must also
// write back and read again as the same form, and its text form, where it
// reads, must read back as the same text.
#include "FuzzSupport.h"

#include "streams/ComponentStream.h"
#include "streams/ComponentText.h"

using namespace cstream;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    std::string Text;
    try {
        Text = FormFileToText(Bytes);
    } catch (const EComponentStreamError&) {
        return 0;
    }
    if (!IsBinaryForm(Bytes)) {
        if (Text != Bytes) FuzzFault("a text form was changed");
        return 0;
    }
    const TComponentObject Root = ReadComponent(Bytes);
    std::string Again;
    try {
        Again = WriteComponentStream(Root);
    } catch (const EComponentStreamError&) {
        return 0;  // a model the writer cannot carry, such as an over-long name
    }
    FuzzExpectEqual("a written form reads differently", Text, ComponentToText(ReadComponent(Again)));
    // A compiled form may name classes and properties with bytes that no
    // text form can name; a text form that does read must read as the same.
    TComponentObject FromText;
    try {
        FromText = TextToComponent(Text);
    } catch (const EComponentStreamError&) {
        return 0;
    }
    FuzzExpectEqual("a text form reads back differently", Text, ComponentToText(FromText));
    return 0;
}
