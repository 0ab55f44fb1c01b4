#include "SystemCharset.h"

#include "CharsetNames.h"

#include <QList>
#include <QStringDecoder>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace charset {

namespace {

constexpr char16_t Replacement = 0xFFFD;

// The codeset of the locale the environment names. Qt moves the process's own
// LC_CTYPE to a UTF-8 locale when it starts, so the environment is asked, not
// the process.
QByteArray LocaleCodeset() {
    if (locale_t L = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr))) {
        QByteArray Name(nl_langinfo_l(CODESET, L));
        freelocale(L);
        if (!Name.isEmpty()) return Name;
    }
    // A locale that is not installed still names its codeset after the dot.
    for (const char* Var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        QByteArray Value = qgetenv(Var);
        if (Value.isEmpty()) continue;
        const qsizetype Dot = Value.indexOf('.');
        if (Dot < 0) break;
        Value = Value.mid(Dot + 1);
        if (const qsizetype At = Value.indexOf('@'); At >= 0) Value.truncate(At);
        return Value;
    }
    return QByteArrayLiteral("ANSI_X3.4-1968");
}

struct TState {
    QByteArray Name;
    bool Utf8 = true;
    char16_t Table[256] = {};  // a single-byte set: the character of every byte
};

void UseLatin1(TState& S) {
    for (int B = 0; B < 256; ++B) S.Table[B] = char16_t(B);
}

// The table of a single-byte set Qt can decode; false when Name is no such set
// (unknown, or a set whose characters take more than one byte).
bool FillTable(TState& S, const QByteArray& Name) {
    QStringDecoder Probe(Name.constData(), QStringConverter::Flag::Stateless);
    if (!Probe.isValid()) return false;
    for (int B = 0; B < 256; ++B) {
        const char Byte = char(B);
        QStringDecoder D(Name.constData(), QStringConverter::Flag::Stateless);
        const QString C = D.decode(QByteArrayView(&Byte, 1));
        if (C.size() != 1) return false;
        const char16_t U = C[0].unicode();
        if (B < 0x80) {
            // The IBM PC code pages, as Qt decodes them, trade three control
            // characters among themselves; every set read here keeps ASCII
            // (Decode's short way relies on it), so control bytes stay as
            // they are and only a set that moves a printable one is refused.
            const bool Control = B < 0x20 || B == 0x7F;
            if (Control ? !(U < 0x20 || U == 0x7F) : U != B) return false;
            S.Table[B] = char16_t(B);
        } else {
            S.Table[B] = D.hasError() ? Replacement : U;
        }
        // A lead byte of a multi-byte set joins with what follows it.
        for (char Trail : {'\x41', '\xA1'}) {
            const char Pair[2] = {Byte, Trail};
            QStringDecoder P(Name.constData(), QStringConverter::Flag::Stateless);
            if (QString(P.decode(QByteArrayView(Pair, 2))).size() != 2) return false;
        }
    }
    return true;
}

TState Make(const QByteArray& Name) {
    TState S;
    S.Name = Name;
    const TCharsetName* Set = FindCharset(std::string_view(Name.constData(), size_t(Name.size())));
    S.Utf8 = Set && Set->Utf8;
    if (S.Utf8) return S;
    if (!Set || std::string_view(Set->Name) == "ISO-8859-1" || !FillTable(S, QByteArray(Set->Name))) UseLatin1(S);
    return S;
}

TState& State() {
    static TState S = Make(LocaleCodeset());
    return S;
}

// The code point of the valid sequence of N bytes at P.
char32_t CodePoint(const unsigned char* P, int N) {
    switch (N) {
        case 1: return P[0];
        case 2: return char32_t(P[0] & 0x1F) << 6 | (P[1] & 0x3F);
        case 3: return char32_t(P[0] & 0x0F) << 12 | char32_t(P[1] & 0x3F) << 6 | (P[2] & 0x3F);
        default:
            return char32_t(P[0] & 0x07) << 18 | char32_t(P[1] & 0x3F) << 12 | char32_t(P[2] & 0x3F) << 6 |
                   (P[3] & 0x3F);
    }
}

// Utf8SequenceLength for bytes that need not be NUL-terminated.
int SequenceAt(std::string_view Text, size_t I) {
    char Window[5] = {};
    const size_t N = std::min<size_t>(4, Text.size() - I);
    std::memcpy(Window, Text.data() + I, N);
    return Utf8SequenceLength(Window);
}

}  // namespace

QByteArray SystemCharsetName() { return State().Name; }

bool IsUtf8() { return State().Utf8; }

void SetSystemCharset(const QByteArray& Codeset) { State() = Make(Codeset.isEmpty() ? LocaleCodeset() : Codeset); }

QString Decode(std::string_view Bytes) {
    // Every set decoded here reads the ASCII bytes as themselves, and most
    // names and program texts hold nothing else: those take the short way.
    if (std::all_of(Bytes.begin(), Bytes.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; }))
        return QString::fromLatin1(Bytes.data(), qsizetype(Bytes.size()));
    const TState& S = State();
    QString Out;
    Out.reserve(qsizetype(Bytes.size()));
    if (!S.Utf8) {
        for (char C : Bytes) Out += QChar(S.Table[static_cast<unsigned char>(C)]);
        return Out;
    }
    for (size_t I = 0; I < Bytes.size();) {
        const int N = SequenceAt(Bytes, I);
        if (N == 0) {
            Out += QChar(Replacement);
            ++I;
            continue;
        }
        const char32_t C = CodePoint(reinterpret_cast<const unsigned char*>(Bytes.data() + I), N);
        if (C > 0xFFFF) {
            Out += QChar(QChar::highSurrogate(C));
            Out += QChar(QChar::lowSurrogate(C));
        } else {
            Out += QChar(char16_t(C));
        }
        I += size_t(N);
    }
    return Out;
}

void EncodeTo(const QString& Text, std::string& Out) {
    const TState& S = State();
    Out.clear();
    if (S.Utf8) {
        QStringEncoder Encoder(QStringConverter::Utf8);
        Out.resize(size_t(Encoder.requiredSpace(Text.size())));
        Out.resize(size_t(Encoder.appendToBuffer(Out.data(), Text) - Out.data()));
        return;
    }
    Out.reserve(size_t(Text.size()));
    for (qsizetype I = 0; I < Text.size(); ++I) {
        char32_t C = Text[I].unicode();
        if (Text[I].isHighSurrogate() && I + 1 < Text.size() && Text[I + 1].isLowSurrogate()) {
            C = QChar::surrogateToUcs4(Text[I], Text[I + 1]);
            ++I;
        }
        char Byte = '?';
        for (int B = 0; B < 256; ++B)
            if (S.Table[B] == C && C != Replacement) {
                Byte = char(B);
                break;
            }
        Out += Byte;
    }
}

std::string Encode(const QString& Text) {
    std::string Out;
    EncodeTo(Text, Out);
    return Out;
}

}  // namespace charset
