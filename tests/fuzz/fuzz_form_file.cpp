// Form files as the viewer loads them: a compiled form is converted to its
// text form, anything else is taken as text. A form that reads must also
// write back and read again as the same form, and its text form, where its
// names fit the text form, must read back as the same text.
#include "FuzzSupport.h"

#include "streams/ComponentStream.h"
#include "streams/ComponentText.h"

#include <cmath>

using namespace cstream;

namespace {

bool IsIdentifier(const std::string& S, bool Dotted) {
    if (S.empty()) return false;
    for (size_t I = 0; I < S.size(); ++I) {
        const unsigned char C = static_cast<unsigned char>(S[I]);
        const bool Letter = (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
        const bool Digit = C >= '0' && C <= '9';
        const bool Dot = Dotted && C == '.' && I > 0 && I + 1 < S.size() && S[I - 1] != '.';
        // Each dotted part is an identifier of its own.
        const bool PartStart = I == 0 || S[I - 1] == '.';
        if (!(Letter || (!PartStart && (Digit || Dot)))) return false;
    }
    return true;
}

bool NamesFit(const TStreamValue& V);

bool NamesFit(const std::vector<TComponentProperty>& Props) {
    for (const TComponentProperty& P : Props)
        if (!IsIdentifier(P.Name, true) || !NamesFit(P.Value)) return false;
    return true;
}

bool NamesFit(const TStreamValue& V) {
    if (V.Kind == TValueKind::Ident && !IsIdentifier(V.Str, true)) return false;
    // NAN and INF are written as such, and no text form reads them.
    const bool Floating = V.Kind == TValueKind::Extended || V.Kind == TValueKind::Single || V.Kind == TValueKind::Date;
    if (Floating && !std::isfinite(V.Float)) return false;
    for (const std::string& E : V.Elements)
        if (!IsIdentifier(E, false)) return false;
    for (const TStreamValue& Item : V.Items)
        if (!NamesFit(Item)) return false;
    for (const TCollectionItem& Item : V.CollectionItems)
        if (!NamesFit(Item.Properties)) return false;
    return true;
}

// Whether every name in the form is one the text form can write, and every
// number a finite one: only then can its text form read back as the same text.
bool NamesFit(const TComponentObject& Obj) {
    if (!IsIdentifier(Obj.ClassName, false) || (!Obj.Name.empty() && !IsIdentifier(Obj.Name, false)) ||
        !NamesFit(Obj.Properties))
        return false;
    for (const TComponentObject& Child : Obj.Children)
        if (!NamesFit(Child)) return false;
    return true;
}

}  // namespace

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
    // A compiled form may use names that no text form can write; a form
    // whose names all fit has a text form that reads back as the same text.
    if (!NamesFit(Root)) return 0;
    try {
        FuzzExpectEqual("a text form reads back differently", Text, ComponentToText(TextToComponent(Text)));
    } catch (const EComponentStreamError& E) {
        FuzzExpectEqual("a text form of a read form does not read", Text, E.what());
    }
    return 0;
}
