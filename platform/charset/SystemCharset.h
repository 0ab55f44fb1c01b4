// The system's character set: the one the locale names (LC_ALL, else
// LC_CTYPE, else LANG), in which the texts the program reads are written.
// Bytes stay the truth everywhere; they are decoded with this set only where
// text is shown or leaves the program as text, and text the user types is
// encoded with it before it is compared with anything.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace charset {

// The codeset in force, as the locale names it ("UTF-8", "ISO-8859-1",
// "CP1252", "ANSI_X3.4-1968"), or as SetSystemCharset forced it.
QByteArray SystemCharsetName();

// True when texts are UTF-8 (a character takes one to four bytes). The
// portable "C" locale, whose ASCII has no meaning for the upper bytes, counts
// as UTF-8, as Qt itself treats it.
bool IsUtf8();

// Forces the character set by its codeset name; an empty name goes back to
// the locale's. The name is looked up in the list of character-set names
// (CharsetNames.h) that the Oracle client's set is chosen from too; a name
// the list does not hold, a set whose characters take more than one byte,
// and one Qt cannot decode are read as Latin-1, one character a byte.
void SetSystemCharset(const QByteArray& Codeset);

// Bytes as text to show. In UTF-8 every byte that does not belong to a valid
// sequence shows as one U+FFFD, so a damaged byte is visible and counts one
// display column, never dropped or merged with its neighbours.
QString Decode(std::string_view Bytes);
inline QString Decode(const std::string& Bytes) { return Decode(std::string_view(Bytes)); }
inline QString Decode(const char* Bytes) { return Decode(std::string_view(Bytes ? Bytes : "")); }

// Text typed by the user as bytes in the system character set; a character
// the set cannot hold becomes '?'.
std::string Encode(const QString& Text);
// The same, written into Out (emptied first) without a copy in between: for
// a secret that Out's owner wipes afterwards.
void EncodeTo(const QString& Text, std::string& Out);

// Length of the valid UTF-8 sequence that starts at P[0], 0 when none does.
// Reads no byte past the first that breaks the sequence, so a NUL-terminated
// text is never overrun.
inline int Utf8SequenceLength(const char* P) {
    const auto* U = reinterpret_cast<const unsigned char*>(P);
    const unsigned char B = U[0];
    auto Cont = [&](int I, unsigned char Lo = 0x80, unsigned char Hi = 0xBF) { return U[I] >= Lo && U[I] <= Hi; };
    if (B < 0x80) return 1;
    if (B >= 0xC2 && B <= 0xDF) return Cont(1) ? 2 : 0;
    if (B >= 0xE0 && B <= 0xEF) {
        const unsigned char Lo = B == 0xE0 ? 0xA0 : 0x80, Hi = B == 0xED ? 0x9F : 0xBF;  // no overlong, no surrogate
        return Cont(1, Lo, Hi) && Cont(2) ? 3 : 0;
    }
    if (B >= 0xF0 && B <= 0xF4) {
        const unsigned char Lo = B == 0xF0 ? 0x90 : 0x80, Hi = B == 0xF4 ? 0x8F : 0xBF;  // U+10000 to U+10FFFF
        return Cont(1, Lo, Hi) && Cont(2) && Cont(3) ? 4 : 0;
    }
    return 0;
}

// Bytes of the character that starts at P in a NUL-terminated text (P[0] not
// NUL): the sequence length in UTF-8, 1 for a byte that starts none and for
// every byte of a single-byte set.
inline int CharLength(const char* P, bool Utf8) {
    if (!Utf8) return 1;
    const int N = Utf8SequenceLength(P);
    return N > 0 ? N : 1;
}

}  // namespace charset
