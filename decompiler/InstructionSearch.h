// Searches over the function's decoded instructions, used to find the
// instructions that set up a switch or a string loop. Each starts at the
// instruction next to `current` in its direction and walks one instruction at
// a time; it ends with -1 at either end of the function and at any call
// instruction (call, callfi, callni), except where said otherwise.
// Registers are compared by register index: all widths of a register count
// as one.
#pragma once

#include <cstdint>

#include "host/insn.h"

class vFunction;

namespace search {

enum class Direction { kBackward, kForward };

// The nearest mov, movzx, movsx, lea, add, sub or xor (backwards) whose first
// operand is the register. At a call instruction the search ends with the
// start of the CALL node covering the call when that node returns its value
// in this very register, else with -1.
int32_t FindRegisterDef(const vFunction& function, int32_t current, int32_t reg);

// The nearest mov, movzx, lea or add (backwards) whose first operand equals
// the operand.
int32_t FindOperandDef(const vFunction& function, int32_t current, const host::op_t& operand);

// The nearest cmp (backwards) whose first operand is the register.
int32_t FindCompare(const vFunction& function, int32_t current, int32_t reg);

// The nearest cmp (backwards) whose first operand equals the operand.
int32_t FindCompareOfOperand(const vFunction& function, int32_t current, const host::op_t& operand);

// The nearest instruction of a host kind.
int32_t FindKind(const vFunction& function, int32_t current, uint16_t itype, Direction direction);

// ... whose first operand is the register.
int32_t FindKindReg(const vFunction& function, int32_t current, uint16_t itype, int32_t reg, Direction direction);

// ... whose first and second operands are these registers (-1: any).
int32_t FindKindRegReg(const vFunction& function, int32_t current, uint16_t itype, int32_t first, int32_t second,
                       Direction direction);

// ... whose first operand is the register and second this immediate.
int32_t FindKindRegImm(const vFunction& function, int32_t current, uint16_t itype, int32_t reg, uint32_t value,
                       Direction direction);

// The index of the instruction at an address, -1 when the function has none.
int32_t InstructionIndex(const vFunction& function, uint32_t address);

}  // namespace search
