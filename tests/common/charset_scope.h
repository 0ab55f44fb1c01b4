// Forces the system's character set for one scope, as the locale would set
// it, with NLS_LANG set as given (unset by default); both come back after.
#pragma once

#include "charset/SystemCharset.h"

#include <QByteArray>
#include <QtGlobal>

class TCharsetScope {
public:
    explicit TCharsetScope(const char* Codeset, const char* NlsLang = nullptr)
        : FHadNlsLang(qEnvironmentVariableIsSet("NLS_LANG")), FNlsLang(qgetenv("NLS_LANG")) {
        if (NlsLang)
            qputenv("NLS_LANG", NlsLang);
        else
            qunsetenv("NLS_LANG");
        charset::SetSystemCharset(Codeset);
    }
    ~TCharsetScope() {
        if (FHadNlsLang)
            qputenv("NLS_LANG", FNlsLang);
        else
            qunsetenv("NLS_LANG");
        charset::SetSystemCharset(QByteArray());
    }
    TCharsetScope(const TCharsetScope&) = delete;
    TCharsetScope& operator=(const TCharsetScope&) = delete;

private:
    bool FHadNlsLang;
    QByteArray FNlsLang;
};
