// The character sets a locale may name, each with every spelling the program
// accepts for it, the name its display decoder is asked for, and the Oracle
// client's name of the same set. The display and the Oracle client both read
// a locale's codeset through this one list, so a set the display shows is the
// set the Oracle client is asked to deliver, and a spelling one of them does
// not know, neither knows.
#pragma once

#include <span>
#include <string_view>

namespace charset {

struct TCharsetName {
    // The set's own name, as the display's decoder is asked for it.
    const char* Name;
    // The Oracle client's name of exactly this set; empty where Oracle has
    // none, so that no log-on asks for a set that would lose letters.
    const char* Oracle;
    // Texts are UTF-8 (the "C" locale's ASCII is read as UTF-8 too).
    bool Utf8;
    // The set's other spellings, separated by blanks.
    const char* Aliases;
};

// Every set of the list, each once.
std::span<const TCharsetName> CharsetNames();

// The set a codeset name spells, nullptr for a name the list does not hold.
// Case and every character other than an ASCII letter or digit are ignored,
// so "ISO-8859-1", "iso88591" and "ISO_8859-1" agree, as glibc's locale names
// agree. An empty name is the "C" locale's, read as UTF-8.
const TCharsetName* FindCharset(std::string_view Codeset);

}  // namespace charset
