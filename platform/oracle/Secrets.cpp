#include "Secrets.h"

#include <cstddef>

namespace ora {

namespace {

void Zero(char* P, std::size_t N) {
    // A store through a volatile pointer is never treated as dead, not even
    // right before the memory is freed.
    volatile char* V = P;
    for (std::size_t I = 0; I < N; ++I) V[I] = 0;
}

}  // namespace

void WipeSecret(std::string& S) {
    Zero(S.data(), S.size());
    S.clear();
}

void WipeSecret(QByteArray& S) {
    if (!S.isEmpty()) Zero(S.data(), std::size_t(S.size()));
    S.clear();
}

}  // namespace ora
