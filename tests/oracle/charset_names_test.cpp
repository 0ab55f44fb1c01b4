// The display and the Oracle client read a locale's character set alike: for
// every spelling, either the display shows the set and the client is asked
// for Oracle's name of that same set, or neither knows the set.
#include "OciCharset.h"
#include "charset/CharsetNames.h"
#include "charset/SystemCharset.h"

#include <QStringDecoder>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace {

QString U(const char* Utf8) { return QString::fromUtf8(Utf8); }

// The environment of a program started with LC_ALL set to the given locale
// and no NLS_LANG; everything comes back after.
class TLocaleScope {
public:
    explicit TLocaleScope(const char* LcAll) {
        for (const char* Var : {"LC_ALL", "NLS_LANG"})
            FSaved.push_back({Var, qEnvironmentVariableIsSet(Var), qgetenv(Var)});
        qputenv("LC_ALL", LcAll);
        qunsetenv("NLS_LANG");
        charset::SetSystemCharset(QByteArray());
    }
    ~TLocaleScope() {
        for (const TSaved& S : FSaved)
            if (S.Set)
                qputenv(S.Var, S.Value);
            else
                qunsetenv(S.Var);
        charset::SetSystemCharset(QByteArray());
    }
    TLocaleScope(const TLocaleScope&) = delete;
    TLocaleScope& operator=(const TLocaleScope&) = delete;

private:
    struct TSaved {
        const char* Var;
        bool Set;
        QByteArray Value;
    };
    std::vector<TSaved> FSaved;
};

// What the log-on asks the client for in the locale in force.
std::string OracleSetOfLocale() {
    return ora::ClientCharsetName(nullptr, charset::SystemCharsetName().toStdString());
}

// Locales as users name them (most are not installed here, so the codeset is
// taken from the name as written). Bytes show as Shown, and the client is
// asked for Oracle's name of the same set; "" where Oracle has none.
TEST(CharsetNames, EveryLocaleSpellingReadsTheSameSetForTheDisplayAndTheOracleClient) {
    struct Case {
        const char* Locale;
        std::string Bytes;
        QString Shown;
        const char* Oracle;
    } Cases[] = {
        {"de_DE.latin1", "\xE9", U("é"), "WE8ISO8859P1"},
        {"de_DE.LATIN1", "\xE9", U("é"), "WE8ISO8859P1"},
        {"de_DE.ISO8859-1", "\xE9", U("é"), "WE8ISO8859P1"},
        {"de_DE.iso88591", "\xE9", U("é"), "WE8ISO8859P1"},
        {"de_DE.ISO-8859-1", "\xE9", U("é"), "WE8ISO8859P1"},
        {"de_DE.ISO_8859-1", "\xE9", U("é"), "WE8ISO8859P1"},
        {"pl_PL.latin2", "\xB1", U("ą"), "EE8ISO8859P2"},
        {"pl_PL.ISO-8859-2", "\xB1", U("ą"), "EE8ISO8859P2"},
        {"tr_TR.latin5", "\xFD", U("ı"), "WE8ISO8859P9"},
        {"el_GR.greek", "\xE1", U("α"), "EL8ISO8859P7"},
        {"he_IL.hebrew", "\xE0", U("א"), "IW8ISO8859P8"},
        {"ru_RU.ISO-8859-5", "\xB6", U("Ж"), "CL8ISO8859P5"},
        {"fr_FR.latin9", "\xA4", U("€"), "WE8ISO8859P15"},
        {"fr_FR.iso885915@euro", "\xA4", U("€"), "WE8ISO8859P15"},
        {"cs_CZ.windows-1250", "\x8A", U("Š"), "EE8MSWIN1250"},
        {"cs_CZ.CP1250", "\x8A", U("Š"), "EE8MSWIN1250"},
        {"ru_RU.windows-1251", "\xC6", U("Ж"), "CL8MSWIN1251"},
        {"ru_RU.cp1251", "\xC6", U("Ж"), "CL8MSWIN1251"},
        {"be_BY.CP1251", "\xC6", U("Ж"), "CL8MSWIN1251"},
        {"en_US.windows-1252", "\x80", U("€"), "WE8MSWIN1252"},
        {"en_US.CP1252", "\x80", U("€"), "WE8MSWIN1252"},
        {"el_GR.windows-1253", "\xE1", U("α"), "EL8MSWIN1253"},
        {"he_IL.cp1255", "\xE0", U("א"), "IW8MSWIN1255"},
        {"ru_RU.koi8r", "\xF6", U("Ж"), "CL8KOI8R"},
        {"ru_RU.KOI8-R", "\xF6", U("Ж"), "CL8KOI8R"},
        {"uk_UA.koi8u", "\xA4", U("є"), "CL8KOI8U"},
        {"ru_RU.cp866", "\x86", U("Ж"), "RU8PC866"},
        {"ru_RU.IBM866", "\x86", U("Ж"), "RU8PC866"},
        {"en_US.cp437", "\x82", U("é"), "US8PC437"},
        {"de_DE.IBM850", "\x82", U("é"), "WE8PC850"},
        {"pl_PL.cp852", "\xA5", U("ą"), "EE8PC852"},
        {"th_TH.tis620", "\xA1", U("ก"), "TH8TISASCII"},
        {"th_TH.TIS-620", "\xA1", U("ก"), "TH8TISASCII"},
        {"en_US.utf8", "caf\xC3\xA9", U("café"), "AL32UTF8"},
        {"en_US.UTF-8", "caf\xC3\xA9", U("café"), "AL32UTF8"},
        {"C.utf8", "caf\xC3\xA9", U("café"), "AL32UTF8"},
        {"C", "caf\xC3\xA9", U("café"), "AL32UTF8"},
        // Sets whose letters take several bytes are shown one character a byte.
        {"ja_JP.eucJP", "\xA4\xA2", U("¤¢"), "JA16EUC"},
        {"ja_JP.EUC-JP", "\xA4\xA2", U("¤¢"), "JA16EUC"},
        {"ja_JP.ujis", "\xA4\xA2", U("¤¢"), "JA16EUC"},
        {"ja_JP.sjis", "\xA4\xA2", U("¤¢"), "JA16SJIS"},
        {"ja_JP.Shift_JIS", "\xA4\xA2", U("¤¢"), "JA16SJIS"},
        {"ko_KR.euckr", "\xA4\xA2", U("¤¢"), "KO16KSC5601"},
        {"zh_CN.gb2312", "\xA4\xA2", U("¤¢"), "ZHS16CGB231280"},
        {"zh_CN.euccn", "\xA4\xA2", U("¤¢"), "ZHS16CGB231280"},
        {"zh_CN.gbk", "\xA4\xA2", U("¤¢"), "ZHS16GBK"},
        {"zh_CN.gb18030", "\xA4\xA2", U("¤¢"), "ZHS32GB18030"},
        {"zh_TW.big5", "\xA4\xA2", U("¤¢"), "ZHT16BIG5"},
        {"zh_TW.euctw", "\xA4\xA2", U("¤¢"), "ZHT32EUC"},
        // Oracle has no set for these: the log-on is refused.
        {"zh_HK.big5hkscs", "\xA4\xA2", U("¤¢"), ""},
        {"tg_TJ.koi8t", "\xE9", U("é"), ""},
        {"hy_AM.armscii8", "\xE9", U("é"), ""},
        // A set neither knows: read as Latin-1 and refused.
        {"xx_YY.no-such-set", "\xE9", U("é"), ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Locale);
        const TLocaleScope Scope(C.Locale);
        EXPECT_EQ(charset::Decode(C.Bytes), C.Shown);
        EXPECT_EQ(OracleSetOfLocale(), C.Oracle);
    }
}

std::vector<std::string> SpellingsOf(const charset::TCharsetName& Set) {
    std::vector<std::string> Out = {Set.Name};
    const std::string_view Aliases(Set.Aliases);
    for (size_t B = 0; B < Aliases.size();) {
        size_t E = Aliases.find(' ', B);
        if (E == std::string_view::npos) E = Aliases.size();
        if (E > B) Out.emplace_back(Aliases.substr(B, E - B));
        B = E + 1;
    }
    return Out;
}

QString AllBytesShown() {
    std::string Bytes;
    for (int B = 1; B < 256; ++B) Bytes += char(B);
    return charset::Decode(Bytes);
}

// Every spelling of the shared list, also in lower case as locale names
// write it, reaches its own set for both: the display shows every byte as
// under the set's own name, and the client is asked for the set's Oracle name.
TEST(CharsetNames, EverySpellingOfTheListReachesItsOwnSetForBoth) {
    for (const charset::TCharsetName& Set : charset::CharsetNames()) {
        SCOPED_TRACE(Set.Name);
        // A set the client is asked for is one the display's decoder knows,
        // or the display would show its bytes as some other set's.
        if (*Set.Oracle) {
            EXPECT_TRUE(QStringDecoder(Set.Name).isValid());
        }
        charset::SetSystemCharset(Set.Name);
        const QString Shown = AllBytesShown();
        for (std::string Spelling : SpellingsOf(Set)) {
            for (int Lower = 0; Lower < 2; ++Lower) {
                if (Lower)
                    for (char& C : Spelling) C = char(std::tolower(static_cast<unsigned char>(C)));
                SCOPED_TRACE(Spelling);
                EXPECT_EQ(charset::FindCharset(Spelling), &Set);
                charset::SetSystemCharset(QByteArray::fromStdString(Spelling));
                EXPECT_EQ(charset::IsUtf8(), Set.Utf8);
                EXPECT_EQ(AllBytesShown(), Shown);
                EXPECT_EQ(ora::ClientCharsetName(nullptr, Spelling), Set.Oracle);
            }
        }
        charset::SetSystemCharset(QByteArray());
    }
}

}  // namespace
