// The character set the Oracle client is asked to deliver text in, so that
// the bytes the program keeps are those its display decodes.
#pragma once

#include <string>

namespace ora {

// The Oracle name of the client character set: the one NLS_LANG names after
// its dot when NlsLang (the variable's value, may be null) names one, as every
// Oracle client honours it; else the Oracle name that the list of
// character-set names (charset/CharsetNames.h) gives the locale's Codeset
// (AL32UTF8 for UTF-8 and the "C" locale). Empty for a codeset without an
// Oracle counterpart, or one the list does not hold: any set asked for
// instead would lose the letters it lacks, so the caller must refuse.
std::string ClientCharsetName(const char* NlsLang, const std::string& Codeset);

}  // namespace ora
