// The inline-assembly fallback: an instruction the tracer cannot express (or
// the instruction at which structuring asked node creation to restart) is
// kept as inline assembler together with the instructions that produce the
// values it uses and those that consume the values it produces. The run
// becomes one ASM node; the nodes that started inside it are removed.
#pragma once

#include <cstdint>

#include "host/insn.h"

class vFunction;

// Runs the fallback for instruction `failing` (already traced): finds the
// run, traces its remaining instructions, appends the ASM node and leaves the
// current instruction number at the run's last instruction, with
// `blockStart` after it. False (after an error line) when a needed producer
// or consumer is not found.
bool RunAsmFallback(vFunction& function, int32_t failing);

// Whether the fallback is running: it never runs inside itself, and the jump
// and return handlers make no nodes meanwhile.
bool AsmFallbackRunning();

// Whether an inline-assembler line shows a variable for the memory operand
// `op` (not a frame slot, which always shows its variable) instead of the
// operand itself: a direct address, or an address in the program's data or
// code. An operand shown as it is needs the registers of its address set
// inside the run.
bool ShowsOperandVariable(const host::op_t& op);
