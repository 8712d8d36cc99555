// The arithmetic of an instruction on a value a register or stack slot holds:
// pointer arithmetic on typed pointers becomes member and element access,
// additions to `this` name the member (or base) they reach, and anything
// else joins the operand with the operator.
#pragma once

#include <cstdint>

#include "host/insn.h"
#include "vars/Var.h"

namespace operands {

// `target` := `target` `binary` `operand`, for the operators add, subtract,
// multiply, divide, remainder, and, or, xor, shifts and bit test (Var
// operator codes). `wholeObject` is passed on when the operand is resolved.
void ApplyOperation(Var& target, const host::op_t& operand, int binary, int32_t wholeObject);

}  // namespace operands
