// The instruction tracer: gives each instruction of the function being
// traced its effect on the emulated registers, flags, FPU stack and frame,
// records stores into memory, and (while the nodes are built) creates the
// first IR nodes: jumps, returns, debug breaks and kept assembler runs. In
// the compile phase it rebuilds the same values and hands the operands of
// assignment instructions to their ASSIGN nodes.
//
// It lives beside the function object because every handler reads and
// writes the function's state (its stack, flags, callees and node tree).
#pragma once

#include <cstdint>

#include "ir/Instruction.h"

class vFunction;

// Traces the instruction at the current instruction number and answers its
// record; null when the number is out of range. Nothing is traced once the
// function has failed. Applies the instruction's save or restore point, writes
// its text to the function log (not while compiling), traces it, and while
// the nodes are built hands an instruction that is not expressible (or the
// restart instruction) to the inline-assembly fallback.
const Instruction* TraceOne(vFunction& function);

// 0 handled, 1 not expressible (kept as inline assembler), -1 error (already
// logged).
int TraceInstruction(vFunction& function, const Instruction& instruction);

// What precedes tracing the instruction `at`: its save or restore point, and
// its text in the function log (not while compiling).
void PrepareStep(vFunction& function, int32_t at);
// PrepareStep, then TraceInstruction's answer for the current instruction
// number `at`.
int TraceStep(vFunction& function, int32_t at);

// Whether the tracer has a handler for the instruction kind (jumps included).
bool IsTracedKind(uint16_t itype);

// Whether a memory operand addresses a slot of the emulated frame: its base
// is esp, or ebp when the function has a frame pointer, and it has no index
// register (an indexed frame access is resolved as memory).
// `stackPointerBased` tells which base.
bool IsStackOperand(const vFunction& function, const host::op_t& op, bool* stackPointerBased);
