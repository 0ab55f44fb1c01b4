// Binary component streams ("TPF0"): the compiled form of a form file and of
// the report definition file. One bounds-checked reader, a writer, and the
// text form (object ... end) that form files have when saved as text.
//
// Strings of the stream are 8-bit bytes kept in std::string, except wide
// strings, which stay UTF-16 so that nothing is lost before display.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cstream {

// Every fault of a stream (bad header, bad signature, truncation, unknown
// value type, excessive nesting) and every model the writer cannot encode.
class EComponentStreamError : public std::runtime_error {
public:
    enum TKind { ReadError, InvalidImage };
    explicit EComponentStreamError(const std::string& Msg, TKind Kind = ReadError)
        : std::runtime_error(Msg), Kind(Kind) {}
    // The name error boxes show for this failure: "EInvalidImage" for a bad
    // resource header, "EReadError" for everything else.
    const char* ClassName() const { return Kind == InvalidImage ? "EInvalidImage" : "EReadError"; }
    TKind Kind;
};

// Value type tags, numbered as they are stored in the stream.
enum class TValueKind : std::uint8_t {
    Null = 0,
    List = 1,
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    Extended = 5,
    String = 6,
    Ident = 7,
    False = 8,
    True = 9,
    Binary = 10,
    Set = 11,
    LString = 12,
    Nil = 13,
    Collection = 14,
    Single = 15,
    Currency = 16,
    Date = 17,
    WString = 18,
    Int64 = 19,
    Utf8String = 20,
};

// Object flags of the optional prefix byte.
enum : std::uint8_t { ffInherited = 1, ffChildPos = 2, ffInline = 4 };

struct TComponentProperty;
struct TCollectionItem;

struct TStreamValue {
    TValueKind Kind = TValueKind::Null;
    // Int8/Int16/Int32/Int64; Currency as its stored integer (value x 10000).
    std::int64_t Int = 0;
    // Extended, Single and Date (each kept exactly).
    long double Float = 0;
    // String, LString, Utf8String (UTF-8 bytes), Ident, Binary.
    std::string Str;
    // WString.
    std::u16string WStr;
    // Set: the element names.
    std::vector<std::string> Elements;
    // List: the items (never Null: a Null ends a list).
    std::vector<TStreamValue> Items;
    // Collection.
    std::vector<TCollectionItem> CollectionItems;

    // Builders. Integer() picks the smallest of Int8/Int16/Int32/Int64;
    // String() a short string up to 255 bytes, else a long string.
    static TStreamValue Of(TValueKind Kind);
    static TStreamValue Integer(std::int64_t V);
    static TStreamValue Integer(TValueKind Kind, std::int64_t V);
    static TStreamValue Boolean(bool V);
    static TStreamValue String(std::string S);
    static TStreamValue String(TValueKind Kind, std::string S);
    static TStreamValue WideString(std::u16string S);
    static TStreamValue Identifier(std::string S);
    static TStreamValue Floating(TValueKind Kind, long double V);
    static TStreamValue CurrencyRaw(std::int64_t Scaled);
    static TStreamValue BinaryData(std::string Bytes);
    static TStreamValue SetOf(std::vector<std::string> Names);
    static TStreamValue ListOf(std::vector<TStreamValue> Values);
    static TStreamValue CollectionOf(std::vector<TCollectionItem> Items);

    bool IsInteger() const;
    bool IsString() const;  // String, LString, Utf8String or WString
};

struct TComponentProperty {
    std::string Name;  // may be dotted ("Font.Name")
    TStreamValue Value;
};

struct TCollectionItem {
    bool HasIndex = false;
    std::int32_t Index = 0;
    std::vector<TComponentProperty> Properties;
};

struct TComponentObject {
    std::string ClassName;
    std::string Name;  // may be empty
    std::uint8_t Flags = 0;  // ffInherited | ffChildPos | ffInline
    std::int32_t ChildPos = 0;  // meaningful with ffChildPos
    std::vector<TComponentProperty> Properties;  // in stream order
    std::vector<TComponentObject> Children;

    // The first property of that exact name, or nullptr.
    const TStreamValue* Property(std::string_view PropName) const;
};

// Deepest nesting of objects, lists and collections the reader accepts.
constexpr int MaxNesting = 100;

// Length of the 16-bit resource header in front of the stream (marker 255,
// type 10 = RCDATA, zero-ended name of at most 75 bytes, memory flags, data
// size); 0 when Data does not start with the marker. A header that starts
// with the marker but is otherwise wrong throws "Invalid stream format".
std::size_t ResourceHeaderLength(std::string_view Data);

// Reads one root object from "TPF0" (after a resource header when one is
// there; with RequireResourceHeader a missing header is an error). Bytes after
// the root object are ignored. Throws EComponentStreamError.
TComponentObject ReadComponent(std::string_view Data, bool RequireResourceHeader = false);

// "TPF0" and the root object. Throws EComponentStreamError for a model the
// format cannot carry (a name over 255 bytes, an empty class name, ...).
std::string WriteComponentStream(const TComponentObject& Root);

// The same, behind a resource header with the given name.
std::string WriteComponentResource(const TComponentObject& Root, std::string_view ResourceName);

// The text form: CR LF line ends, two blanks of indentation per level.
std::string ComponentToText(const TComponentObject& Root);

// True when the bytes are a compiled form: "TPF0", or the start of an RCDATA
// resource header (255, 10, 0). Text (with or without a byte order mark) is not.
bool IsBinaryForm(std::string_view FileBytes);

// A form file's text: binary forms converted, anything else returned as it
// is. Throws EComponentStreamError for a malformed binary form.
std::string FormFileToText(std::string_view FileBytes);

}  // namespace cstream
