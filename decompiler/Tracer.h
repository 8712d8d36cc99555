// The instruction tracer: gives each instruction of the function being
// traced its effect on the emulated registers, flags and stack.
//
// It lives beside the function object because every handler reads and
// writes the function's state (its stack, flags, callees and node tree).
#pragma once

#include <cstdint>

#include "ir/Instruction.h"

class vFunction;

// Traces the instruction at the current instruction number (after applying
// its save or restore point) and answers its record; null when the number is
// out of range. Nothing is traced once the function has failed.
const Instruction* TraceOne(vFunction& function);
// 0 handled, 1 not expressible, -1 error (already logged).
int TraceInstruction(vFunction& function, const Instruction& instruction);

// Whether a memory operand addresses the emulated stack frame: its base is
// esp, or ebp when the function has a frame pointer, and it has no index
// register. `stackPointerBased` tells which.
bool IsStackOperand(const vFunction& function, const host::op_t& op, bool* stackPointerBased);
