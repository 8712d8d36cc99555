// What an operand of the host's decoded instruction says about the machine:
// its registers in the tracer's numbering (8 eax .. 15 edi, 16..23 the byte
// registers) and their names, and what kind of address a number is.
#pragma once

#include <cstdint>

#include "host/insn.h"

// Register accessors of a memory operand; -1 when the operand has none.
// The base register of `[base + ...]`.
int BaseRegister(const host::op_t& op);
// The index register of a SIB byte (`[... + index*scale]`).
int IndexRegister(const host::op_t& op);
// The scale of a SIB byte's index: 2, 4 or 8, 0 for none (times one).
int IndexScale(const host::op_t& op);

// The name of a register in the tracer's numbering ("eax", "al", "fs", ...);
// "?" outside it.
const char* RegisterName(int number);

namespace operands {

// An address inside the ".rdata" or ".data" segment.
bool IsDataAddress(uint32_t address);
// An address inside the ".text" segment.
bool IsCodeAddress(uint32_t address);

}  // namespace operands
