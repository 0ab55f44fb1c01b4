#include "OciCharset.h"

#include "charset/CharsetNames.h"

#include <cctype>

namespace ora {

namespace {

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
    // The display reads the codeset through the same list, so the client
    // delivers the set the display decodes.
    const charset::TCharsetName* Set = charset::FindCharset(Codeset);
    return Set ? std::string(Set->Oracle) : std::string();
}

}  // namespace ora
