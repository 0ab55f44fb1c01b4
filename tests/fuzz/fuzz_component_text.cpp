// The text form of component streams (the report definition's source and
// text form files): a text that reads gives a model whose text form reads
// back as the same model, and whose stream behind a resource header reads
// back as the same model too.
#include "FuzzSupport.h"

#include "streams/ComponentStream.h"
#include "streams/ComponentText.h"

using namespace cstream;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    TComponentObject Root;
    try {
        Root = TextToComponent(Text);
    } catch (const EComponentStreamError&) {
        return 0;
    }
    const std::string Canonical = ComponentToText(Root);
    try {
        FuzzExpectEqual("a written text form reads back differently", Canonical,
                        ComponentToText(TextToComponent(Canonical)));
    } catch (const EComponentStreamError& E) {
        FuzzExpectEqual("a written text form does not read", Canonical, E.what());
    }
    std::string Bytes;
    try {
        Bytes = WriteComponentResource(Root, "FUZZ");
    } catch (const EComponentStreamError&) {
        return 0;  // a model the stream cannot carry
    }
    FuzzExpectEqual("a written stream reads differently", Canonical, ComponentToText(ReadComponent(Bytes, true)));
    return 0;
}
