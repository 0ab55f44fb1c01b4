#include "OciCharset.h"

#include <cctype>

namespace ora {

namespace {

// Upper case without '-', '_' and blanks, as codeset names are compared.
std::string Folded(const std::string& Name) {
    std::string Out;
    for (char C : Name)
        if (C != '-' && C != '_' && C != ' ') Out += char(std::toupper(static_cast<unsigned char>(C)));
    return Out;
}

std::string Trimmed(std::string S) {
    while (!S.empty() && static_cast<unsigned char>(S.back()) <= 0x20) S.pop_back();
    size_t B = 0;
    while (B < S.size() && static_cast<unsigned char>(S[B]) <= 0x20) ++B;
    return S.substr(B);
}

}  // namespace

std::string ClientCharsetName(const char* NlsLang, const std::string& Codeset) {
    if (NlsLang) {
        const std::string Value = NlsLang;
        if (const size_t Dot = Value.rfind('.'); Dot != std::string::npos) {
            std::string Name = Trimmed(Value.substr(Dot + 1));
            for (char& C : Name) C = char(std::toupper(static_cast<unsigned char>(C)));
            if (!Name.empty()) return Name;
        }
    }
    struct TPair {
        const char* Codeset;  // folded
        const char* Oracle;
    };
    static const TPair Pairs[] = {
        {"UTF8", "AL32UTF8"},           {"ANSIX3.41968", "AL32UTF8"},  {"ASCII", "AL32UTF8"},
        {"USASCII", "AL32UTF8"},        {"646", "AL32UTF8"},           {"ISO88591", "WE8ISO8859P1"},
        {"ISO88592", "EE8ISO8859P2"},   {"ISO88593", "SE8ISO8859P3"},  {"ISO88594", "NEE8ISO8859P4"},
        {"ISO88595", "CL8ISO8859P5"},   {"ISO88596", "AR8ISO8859P6"},  {"ISO88597", "EL8ISO8859P7"},
        {"ISO88598", "IW8ISO8859P8"},   {"ISO88599", "WE8ISO8859P9"},  {"ISO885910", "NE8ISO8859P10"},
        {"ISO885913", "BLT8ISO8859P13"}, {"ISO885914", "CEL8ISO8859P14"}, {"ISO885915", "WE8ISO8859P15"},
        {"CP1250", "EE8MSWIN1250"},     {"CP1251", "CL8MSWIN1251"},    {"CP1252", "WE8MSWIN1252"},
        {"WINDOWS1252", "WE8MSWIN1252"}, {"CP1253", "EL8MSWIN1253"},   {"CP1254", "TR8MSWIN1254"},
        {"CP1255", "IW8MSWIN1255"},     {"CP1256", "AR8MSWIN1256"},    {"CP1257", "BLT8MSWIN1257"},
        {"CP1258", "VN8MSWIN1258"},     {"KOI8R", "CL8KOI8R"},         {"KOI8U", "CL8KOI8U"},
        {"CP437", "US8PC437"},          {"IBM437", "US8PC437"},        {"CP850", "WE8PC850"},
        {"IBM850", "WE8PC850"},         {"CP852", "EE8PC852"},         {"IBM852", "EE8PC852"},
        {"CP866", "RU8PC866"},          {"IBM866", "RU8PC866"},
        // The legacy sets of Asian locales, one byte or several a letter.
        {"TIS620", "TH8TISASCII"},      {"EUCJP", "JA16EUC"},          {"SHIFTJIS", "JA16SJIS"},
        {"SJIS", "JA16SJIS"},           {"EUCKR", "KO16KSC5601"},      {"CP949", "KO16MSWIN949"},
        {"GB2312", "ZHS16CGB231280"},   {"EUCCN", "ZHS16CGB231280"},   {"GBK", "ZHS16GBK"},
        {"CP936", "ZHS16GBK"},          {"GB18030", "ZHS32GB18030"},   {"BIG5", "ZHT16BIG5"},
        {"CP950", "ZHT16MSWIN950"},     {"EUCTW", "ZHT32EUC"},
    };
    const std::string F = Folded(Codeset);
    if (F.empty()) return "AL32UTF8";
    for (const TPair& P : Pairs)
        if (F == P.Codeset) return P.Oracle;
    return std::string();
}

}  // namespace ora
