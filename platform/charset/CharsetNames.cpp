#include "CharsetNames.h"

#include <string>

namespace charset {

namespace {

// The aliases are glibc's for its charmaps (what nl_langinfo and a locale's
// name give), IANA's names, and the Windows names. A set Oracle lacks keeps
// its row with no Oracle name: the display still reads it, and an Oracle
// log-on is refused rather than served in a set that loses letters.
constexpr TCharsetName Names[] = {
    {"UTF-8", "AL32UTF8", true, "UTF8 ISO-10646/UTF-8"},
    // The "C" locale: its ASCII has no meaning for the upper bytes, and Qt
    // itself reads it as UTF-8, so the Oracle client is asked for UTF-8 too.
    {"ANSI_X3.4-1968", "AL32UTF8", true,
     "ANSI_X3.4-1986 ISO_646.IRV:1991 ISO646-US ISO-IR-6 ASCII US-ASCII IBM367 CP367 646"},

    {"ISO-8859-1", "WE8ISO8859P1", false, "ISO_8859-1 ISO_8859-1:1987 ISO-IR-100 LATIN1 L1 IBM819 CP819"},
    {"ISO-8859-2", "EE8ISO8859P2", false, "ISO_8859-2 ISO_8859-2:1987 ISO-IR-101 LATIN2 L2"},
    {"ISO-8859-3", "SE8ISO8859P3", false, "ISO_8859-3 ISO_8859-3:1988 ISO-IR-109 LATIN3 L3"},
    {"ISO-8859-4", "NEE8ISO8859P4", false, "ISO_8859-4 ISO_8859-4:1988 ISO-IR-110 LATIN4 L4"},
    {"ISO-8859-5", "CL8ISO8859P5", false, "ISO_8859-5 ISO_8859-5:1988 ISO-IR-144 CYRILLIC"},
    {"ISO-8859-6", "AR8ISO8859P6", false, "ISO_8859-6 ISO_8859-6:1987 ISO-IR-127 ECMA-114 ASMO-708 ARABIC"},
    {"ISO-8859-7", "EL8ISO8859P7", false,
     "ISO_8859-7 ISO_8859-7:1987 ISO_8859-7:2003 ISO-IR-126 ELOT_928 ECMA-118 GREEK GREEK8"},
    {"ISO-8859-8", "IW8ISO8859P8", false, "ISO_8859-8 ISO_8859-8:1988 ISO-IR-138 HEBREW"},
    {"ISO-8859-9", "WE8ISO8859P9", false, "ISO_8859-9 ISO_8859-9:1989 ISO-IR-148 LATIN5 L5"},
    {"ISO-8859-10", "NE8ISO8859P10", false, "ISO_8859-10 ISO_8859-10:1992 ISO-IR-157 LATIN6 L6"},
    {"ISO-8859-13", "BLT8ISO8859P13", false, "ISO_8859-13 ISO-IR-179 LATIN7 L7"},
    {"ISO-8859-14", "CEL8ISO8859P14", false, "ISO_8859-14 LATIN8 L8"},
    {"ISO-8859-15", "WE8ISO8859P15", false, "ISO_8859-15 LATIN-9"},

    {"CP1250", "EE8MSWIN1250", false, "WINDOWS-1250 MS-EE"},
    {"CP1251", "CL8MSWIN1251", false, "WINDOWS-1251 MS-CYRL"},
    {"CP1252", "WE8MSWIN1252", false, "WINDOWS-1252 MS-ANSI"},
    {"CP1253", "EL8MSWIN1253", false, "WINDOWS-1253 MS-GREEK"},
    {"CP1254", "TR8MSWIN1254", false, "WINDOWS-1254 MS-TURK"},
    {"CP1255", "IW8MSWIN1255", false, "WINDOWS-1255 MS-HEBR"},
    {"CP1256", "AR8MSWIN1256", false, "WINDOWS-1256 MS-ARAB"},
    {"CP1257", "BLT8MSWIN1257", false, "WINDOWS-1257 WINBALTRIM"},
    {"CP1258", "VN8MSWIN1258", false, "WINDOWS-1258"},

    {"KOI8-R", "CL8KOI8R", false, ""},
    {"KOI8-U", "CL8KOI8U", false, ""},
    {"IBM437", "US8PC437", false, "CP437 437"},
    {"IBM850", "WE8PC850", false, "CP850 850"},
    {"IBM852", "EE8PC852", false, "CP852 852"},
    {"IBM866", "RU8PC866", false, "CP866 866"},

    // The legacy sets of Asian locales, one byte or several a letter.
    {"TIS-620", "TH8TISASCII", false, "TIS620 TIS620-0 TIS620.2529-1 TIS620.2533-0 ISO-IR-166"},
    {"EUC-JP", "JA16EUC", false, "UJIS"},
    {"SHIFT_JIS", "JA16SJIS", false, "SJIS MS_KANJI"},
    {"EUC-KR", "KO16KSC5601", false, ""},
    {"CP949", "KO16MSWIN949", false, "UHC"},
    {"GB2312", "ZHS16CGB231280", false, "EUC-CN"},
    {"GBK", "ZHS16GBK", false, "CP936 MS936 WINDOWS-936"},
    {"GB18030", "ZHS32GB18030", false, ""},
    {"BIG5", "ZHT16BIG5", false, ""},
    {"CP950", "ZHT16MSWIN950", false, ""},
    {"EUC-TW", "ZHT32EUC", false, ""},

    // Sets of glibc's locales that Oracle has no set for.
    {"BIG5-HKSCS", "", false, ""},
    {"KOI8-T", "", false, ""},
    {"ARMSCII-8", "", false, ""},
    {"GEORGIAN-PS", "", false, ""},
    {"PT154", "", false, "CYRILLIC-ASIAN"},
    {"RK1048", "", false, "STRK1048-2002"},
};

// Upper case, ASCII letters and digits only.
std::string Folded(std::string_view Name) {
    std::string Out;
    Out.reserve(Name.size());
    for (char C : Name) {
        if (C >= 'a' && C <= 'z')
            Out += char(C - 'a' + 'A');
        else if ((C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9'))
            Out += C;
    }
    return Out;
}

bool Spells(const TCharsetName& Set, const std::string& FoldedName) {
    if (Folded(Set.Name) == FoldedName) return true;
    const std::string_view Aliases(Set.Aliases);
    for (size_t B = 0; B < Aliases.size();) {
        size_t E = Aliases.find(' ', B);
        if (E == std::string_view::npos) E = Aliases.size();
        if (E > B && Folded(Aliases.substr(B, E - B)) == FoldedName) return true;
        B = E + 1;
    }
    return false;
}

}  // namespace

std::span<const TCharsetName> CharsetNames() { return Names; }

const TCharsetName* FindCharset(std::string_view Codeset) {
    const std::string F = Folded(Codeset);
    if (F.empty()) return FindCharset("ANSI_X3.4-1968");
    for (const TCharsetName& Set : Names)
        if (Spells(Set, F)) return &Set;
    return nullptr;
}

}  // namespace charset
