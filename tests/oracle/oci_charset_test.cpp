// The character set the Oracle client is asked for: the locale's, or
// NLS_LANG's when it names one, run against the stand-in client library.
#include "OciCharset.h"
#include "OracleAccess.h"
#include "charset_scope.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

using namespace ora;

namespace {

const std::string kDemoDb = std::string(TAVREL_BINARY_DIR) + "/demo/tavrel_demo.db";

TEST(OciCharsetName, LocaleCodesetOrNlsLang) {
    struct Case {
        const char* NlsLang;
        const char* Codeset;
        const char* Oracle;
    } Cases[] = {
        {nullptr, "UTF-8", "AL32UTF8"},
        {nullptr, "utf8", "AL32UTF8"},
        {nullptr, "ANSI_X3.4-1968", "AL32UTF8"},  // the "C" locale reads as UTF-8
        {nullptr, "ISO-8859-1", "WE8ISO8859P1"},
        {nullptr, "ISO-8859-15", "WE8ISO8859P15"},
        {nullptr, "CP1252", "WE8MSWIN1252"},
        {nullptr, "KOI8-R", "CL8KOI8R"},
        // Legacy locales get their own set, whatever their letters take.
        {nullptr, "TIS-620", "TH8TISASCII"},
        {nullptr, "EUC-JP", "JA16EUC"},
        {nullptr, "SHIFT_JIS", "JA16SJIS"},
        {nullptr, "EUC-KR", "KO16KSC5601"},
        {nullptr, "GB2312", "ZHS16CGB231280"},
        {nullptr, "GBK", "ZHS16GBK"},
        {nullptr, "GB18030", "ZHS32GB18030"},
        {nullptr, "BIG5", "ZHT16BIG5"},
        {nullptr, "EUC-TW", "ZHT32EUC"},
        {nullptr, "CP1258", "VN8MSWIN1258"},
        {nullptr, "IBM866", "RU8PC866"},
        // No Oracle set holds exactly these: none is guessed.
        {nullptr, "NO-SUCH-SET", ""},
        {nullptr, "KOI8-T", ""},
        {nullptr, "BIG5-HKSCS", ""},
        {"AMERICAN_AMERICA", "ARMSCII-8", ""},
        {"AMERICAN_AMERICA.CL8ISO8859P5", "ARMSCII-8", "CL8ISO8859P5"},
        {"AMERICAN_AMERICA.WE8ISO8859P1", "UTF-8", "WE8ISO8859P1"},
        {"GERMAN_GERMANY.al32utf8", "ISO-8859-1", "AL32UTF8"},
        {".UTF8", "CP1252", "UTF8"},
        {"AMERICAN_AMERICA", "UTF-8", "AL32UTF8"},  // names no character set
        {"AMERICAN_AMERICA.", "CP1252", "WE8MSWIN1252"},
        {"", "ISO-8859-1", "WE8ISO8859P1"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ClientCharsetName(C.NlsLang, C.Codeset), C.Oracle)
            << (C.NlsLang ? C.NlsLang : "(unset)") << " " << C.Codeset;
}

// The stand-in's own controls, reached through its own handle on the library.
class OciCharset : public ::testing::Test {
protected:
    void SetUp() override {
        Lib = dlopen(TAVREL_OCI_STANDIN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(Lib) << dlerror();
        auto Reset = reinterpret_cast<void (*)()>(dlsym(Lib, "StandinReset"));
        auto Serve = reinterpret_cast<void (*)(const char*, const char*)>(dlsym(Lib, "StandinServe"));
        auto AddLogin = reinterpret_cast<void (*)(const char*, const char*)>(dlsym(Lib, "StandinAddLogin"));
        LastCharset = reinterpret_cast<int (*)()>(dlsym(Lib, "StandinLastCharset"));
        LiveHandles = reinterpret_cast<int (*)()>(dlsym(Lib, "StandinLiveHandles"));
        Reset();
        Serve("DEMO", kDemoDb.c_str());
        AddLogin("DEVEL", "devel");
        Saved = ClientParameters();
        ClientParameters().OciDll = TAVREL_OCI_STANDIN;
        ClientParameters().OracleHome.clear();
    }
    void TearDown() override {
        ClientParameters() = Saved;
        if (Lib) {
            EXPECT_EQ(LiveHandles(), 0);
            dlclose(Lib);
        }
    }
    // The stand-in's demo account, which SetUp lets log on.
    static void SetDemoLogOn(TOracleSession& S) {
        S.LogonUsername = "DEVEL";
        S.LogonPassword = "devel";
        S.LogonDatabase = "DEMO";
    }
    void* Lib = nullptr;
    int (*LastCharset)() = nullptr;
    int (*LiveHandles)() = nullptr;
    TClientParameters Saved;
};

TEST_F(OciCharset, TheClientIsAskedForTheLocalesOrNlsLangsCharacterSet) {
    struct Case {
        const char* Codeset;
        const char* NlsLang;
        int Id;  // the stand-in's id of the set asked for
    } Cases[] = {
        {"UTF-8", nullptr, 873},                           // AL32UTF8
        {"ISO-8859-1", nullptr, 31},                       // WE8ISO8859P1
        {"CP1252", nullptr, 178},                          // WE8MSWIN1252, as the program always asked
        {"UTF-8", "AMERICAN_AMERICA.WE8ISO8859P15", 46},   // NLS_LANG wins
        {"ISO-8859-1", "AMERICAN_AMERICA.AL32UTF8", 873},
        {"UTF-8", "AMERICAN_AMERICA", 873},                // no character set in it
        // Other spellings of the same sets, as locale names give them.
        {"latin1", nullptr, 31},                           // WE8ISO8859P1
        {"latin2", nullptr, 32},                           // EE8ISO8859P2
        {"windows-1251", nullptr, 171},                    // CL8MSWIN1251
        // Legacy locales: a set that holds their letters, not WE8MSWIN1252.
        {"TIS-620", nullptr, 41},                          // TH8TISASCII
        {"EUC-JP", nullptr, 830},                          // JA16EUC
        {"EUC-KR", nullptr, 840},                          // KO16KSC5601
        {"GB2312", nullptr, 850},                          // ZHS16CGB231280
        {"BIG5", nullptr, 865},                            // ZHT16BIG5
    };
    for (const Case& C : Cases) {
        const TCharsetScope Scope(C.Codeset, C.NlsLang);
        TOracleSession S;
        SetDemoLogOn(S);
        EXPECT_NO_THROW(S.LogOn()) << C.Codeset;
        EXPECT_TRUE(S.Connected());
        EXPECT_EQ(LastCharset(), C.Id) << C.Codeset << " " << (C.NlsLang ? C.NlsLang : "");
    }
}

// A locale whose character set Oracle lacks fails the log-on, before the
// client is asked for anything, with a text that tells what to do.
TEST_F(OciCharset, ALocaleWithoutAnOracleSetFailsTheLogOnNamingNlsLang) {
    for (const char* NlsLang : {static_cast<const char*>(nullptr), "AMERICAN_AMERICA"}) {
        const TCharsetScope Scope("KOI8-T", NlsLang);
        TOracleSession S;
        SetDemoLogOn(S);
        try {
            S.LogOn();
            ADD_FAILURE() << "logged on";
        } catch (const EOracleError& E) {
            EXPECT_EQ(E.ErrorCode, ClientLibraryError);
            EXPECT_STREQ(E.what(), "The locale's character set KOI8-T has no Oracle counterpart: start the program "
                                   "in a UTF-8 locale, or set NLS_LANG to the Oracle character set to ask for "
                                   "(e.g. NLS_LANG=AMERICAN_AMERICA.AL32UTF8).");
        }
        EXPECT_FALSE(S.Connected());
        EXPECT_EQ(LastCharset(), 0);
    }
}

TEST_F(OciCharset, AnUnknownCharacterSetIsAClearClientError) {
    const TCharsetScope Scope("UTF-8", "AMERICAN_AMERICA.NO_SUCH_SET");
    TOracleSession S;
    SetDemoLogOn(S);
    try {
        S.LogOn();
        ADD_FAILURE() << "logged on";
    } catch (const EOracleError& E) {
        EXPECT_EQ(E.ErrorCode, ClientLibraryError);
        EXPECT_STREQ(E.what(), "The Oracle client does not know the character set NO_SUCH_SET.");
    }
    EXPECT_FALSE(S.Connected());
}

}  // namespace
