// Wiping a password out of memory once it has served.
#pragma once

#include <QByteArray>

#include <string>

namespace ora {

// Overwrites every byte of S with zero, in a way the compiler may not leave
// out, and empties it.
void WipeSecret(std::string& S);
// The same for a byte array that shares its bytes with no other.
void WipeSecret(QByteArray& S);

}  // namespace ora
