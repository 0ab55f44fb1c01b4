// The text form of a component stream read back into its model: the way back
// from what ComponentToText writes (object ... end, "Name = value" lines).
#pragma once

#include "streams/ComponentStream.h"

#include <string_view>

namespace cstream {

// Parses one root object. Strings whose characters all fit in 8 bits become
// String/LString, others WString; integers take the smallest kind; numbers
// with a point or exponent become Extended (suffix s, c, d: Single,
// Currency, Date). Throws EComponentStreamError naming the line of a fault.
TComponentObject TextToComponent(std::string_view Text);

}  // namespace cstream
