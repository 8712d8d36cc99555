// Decoding bytes that are not in the database (the stand-in's own analysis
// and the tests).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/insn.h"

namespace host {

// Decodes the instruction in `bytes` (at most `length` of them) as if it lay
// at `ea`. Answers the length, or 0 with `out` cleared.
int DecodeInstruction(const uint8_t* bytes, size_t length, uint32_t ea, insn_t* out);

}  // namespace host
