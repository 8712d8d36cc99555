// Floating constants printed by the host's real-number printer.
#pragma once

#include <cstdint>
#include <string>

// The text of the double whose low 32 bits are `low` and high 32 bits are
// `high` (the two halves as they lie in memory or on the stack), without
// leading blanks and always a floating constant: a whole number the printer
// gives as "2" reads "2.0". Empty only when the printer gives nothing.
std::string HostRealText(uint32_t low, uint32_t high);
