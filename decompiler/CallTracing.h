// Call instructions: the callee of a `call` (direct, import, through a
// pointer or a virtual table), the CALL node over its argument pushes, and
// the callee records of the function.
#pragma once

#include "ir/Instruction.h"

class vFunction;

// Traces a `call` at the current instruction: 0 handled, 1 not expressible,
// -1 error (already logged).
int TraceCallInstruction(vFunction& function, const Instruction& instruction);
