// Operand resolution: one decoded machine operand becomes a variable chain
// that reads like source (a register's expression, a global, a member
// through a pointer, an array element, a constant or a global's address),
// plus the arithmetic of an instruction on a held value.
#pragma once

#include <cstdint>

#include "host/insn.h"
#include "vars/Var.h"

namespace operands {

// Fills `target` from `op`. `addressing` is 2 for a call target, 1 for the
// memory operand of a reversed floating subtraction or division, 0
// otherwise; `wholeObject` 1 asks for the object itself rather than its
// first member.
void ResolveOperand(Var& target, const host::op_t& op, int32_t addressing, int32_t wholeObject);

}  // namespace operands
