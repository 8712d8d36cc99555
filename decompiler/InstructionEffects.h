// What an instruction does to the values a run of instructions carries: the
// general registers it reads and writes, whether it reads or writes the
// flags, and the stack words it pushes and pops. The inline-assembly
// fallback follows values through them.
#pragma once

#include <cstdint>

#include "ir/Instruction.h"

// Registers as bits by register index (0 eax .. 7 edi). Only register
// operands count: the registers inside a memory operand stay with the
// variable the operand stands for.
struct Effects {
    uint32_t reads = 0;
    uint32_t writes = 0;
    // Registers written only in part (a byte or word destination) by an
    // instruction that does not otherwise read them: they count as read,
    // since the rest of the register passes through.
    uint32_t partial = 0;
    bool readsFlags = false;
    bool writesFlags = false;
    int pushes = 0;
    int pops = 0;
};

// The effects of `in`. The stack pointer (and the frame pointer of a
// function with a frame) belong to the emulated stack and never count.
Effects EffectsOf(const Instruction& in, bool framePointer);

// Whether `in` is one of the instructions the tracer does not follow whose
// effects EffectsOf knows exactly (the conditional sets, the flag transfers,
// rotations, double shifts, bit scans): an inline-assembler block takes it.
bool HasKnownEffects(const Instruction& in);
