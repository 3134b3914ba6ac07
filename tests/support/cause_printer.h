// Refusal causes printed by name in test failures.
#pragma once

#include <ostream>

#include "platform/formats/refusal.h"

namespace formats {
inline void PrintTo(Cause cause, std::ostream* out) { *out << CauseName(cause); }
}  // namespace formats
