// The decompiler's record of one decoded instruction: the host's decoded
// instruction, copied at once after decoding, with the number of its leading
// operands that are present and a copy of those operands. Every reader uses
// the copy (`ops`), never the host's global.
//
// Beside it, the accessors that read an operand in the decompiler's terms:
// register numbers (0..7 the 16-bit registers, 8..15 eax..edi, 16..19
// al..bl, 20..23 ah..bh, 29..34 es..gs), segment, address, immediate, base,
// index and scale. Each answers -1 (or the marker 0xFEEEFEEE for the 32-bit
// fields) when the operand is of another type.
#pragma once

#include <cstdint>

#include "host/insn.h"
#include "host/itype.h"
#include "operands/OperandFacts.h"

struct Instruction {
    host::insn_t insn;
    int32_t opCount = 0;
    host::op_t ops[host::kMaxOperands];

    // Copies the host's record of the instruction decoded last.
    static Instruction FromHost(const host::insn_t& decoded);

    uint32_t ea() const { return insn.ea; }
    uint16_t itype() const { return insn.itype; }
    uint32_t end() const { return insn.ea + insn.size; }
    // The type of operand k, o_void when the instruction has fewer operands.
    uint8_t OperandType(int k) const { return k >= 0 && k < opCount ? ops[k].type : uint8_t(host::o_void); }
    // Return, far return, direct jump, far or near indirect jump.
    bool IsUnconditionalTransfer() const;
    // A jump (conditional or not) or call whose first operand is a code address.
    bool HasCodeTarget() const;
    // A jump of the jump class (53..89) whose first operand is a code address.
    bool IsJumpWithCodeTarget() const;
    // The jump class: ja .. jmpshort, jcxz, jecxz, jmp, jmpfi, jmpni.
    bool IsJump() const { return host::IsJumpItype(insn.itype); }
    // The x87 class.
    bool IsFpu() const { return host::IsFpuItype(insn.itype); }
    // call, callfi, callni.
    bool IsCall() const;
};

// What the 32-bit accessors answer for an operand of another type.
constexpr uint32_t kNoOperandValue = 0xFEEEFEEE;

// Register number of a register operand: `reg`, plus 8 for a dword register
// below 8.
int32_t RegisterNumber(const host::op_t& op);
// Whether `op` is the register of that tracer number.
inline bool IsRegisterOperand(const host::op_t& op, int32_t number) { return RegisterNumber(op) == number; }
// The x87 register index of an o_fpreg operand.
int32_t FpuRegister(const host::op_t& op);
// The segment register of a memory or branch operand (0..3 read as es, cs,
// ss, ds).
int32_t SegmentRegister(const host::op_t& op);
// The address of an o_mem, o_far or o_near operand.
uint32_t OperandAddress(const host::op_t& op);
// The value of an immediate.
uint32_t OperandImmediate(const host::op_t& op);
// The displacement of an o_displ operand (0 for any other type).
int32_t Displacement(const host::op_t& op);
// o_mem, o_phrase or o_displ.
bool IsMemoryOperand(const host::op_t& op);
// A memory operand based on esp, or on ebp when the function has a frame
// pointer: a slot of the emulated stack frame.
bool IsStackBased(const host::op_t& op, bool hasFramePointer);
