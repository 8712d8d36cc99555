// What the tracer's handlers share: the instruction being traced with its
// function, the reading of source operands, the writing and combining of
// destinations (registers, stack slots, store records), the hand-over to an
// ASSIGN node in the compile phase, and the error lines of unsupported forms.
// The handlers themselves live in the Tracer*.cpp files by family.
#pragma once

#include <cstdint>
#include <string>

#include "decompiler/vFunction.h"
#include "host/insn.h"
#include "ir/Instruction.h"
#include "vars/Var.h"

namespace tracer {

// A stack-based memory operand without an index register: it names a slot of
// the emulated frame. Written with an index register it is memory; read, the
// element of the array around its slot.
bool IsFrameSlot(const host::op_t& op, bool hasFramePointer);

// One instruction under trace.
struct Step {
    vFunction& f;
    const Instruction& in;
    int32_t at;  // its instruction number
    bool compiling;

    const host::op_t& Op(int k) const { return in.ops[k]; }
    uint8_t Type(int k) const { return in.OperandType(k); }
    // A general register (any width) as operand k.
    bool IsReg(int k) const;
    // Register number of operand k (-1 when it is no register).
    int32_t Reg(int k) const { return k < in.opCount ? RegisterNumber(in.ops[k]) : -1; }
    bool IsImm(int k) const { return Type(k) == host::o_imm; }
    // A memory operand (stack-based or not) as operand k.
    bool IsMem(int k) const { return k < in.opCount && IsMemoryOperand(in.ops[k]); }
    // A memory operand that names a slot of the emulated frame (IsFrameSlot).
    bool IsStack(int k) const;
    // The previous instruction, null at the function's first.
    const Instruction* Before(int back) const;
};

// --- errors ----------------------------------------------------------------

// prefix + the first operand's type name [+ between + the second's] + " not
// found!" as an error; answers -1. A null `between` names one operand.
int NotFound(const Step& s, const char* prefix, const char* between);
// prefix + the type name of operand k + ending as an error; answers -1.
int NotFoundOne(const Step& s, const char* prefix, int k, const char* ending);
// The message as an error; answers -1.
int Error(const std::string& message);

// --- values -----------------------------------------------------------------

// The value operand k reads: a register's value, a constant, the stack slot
// of a stack-based operand (with an index register: the element of the array
// around the slot) or the resolved memory operand. 0, or -1 after an error
// (an offset outside the emulated stack).
int Read(Step& s, const host::op_t& op, Var* out, int32_t addressing = 0);
int Read(Step& s, int k, Var* out, int32_t addressing = 0);

// One of the tracer's scratch values (process-wide, like the registers): the
// last value of a handler that names no register, slot or store record.
Var& Scratch();

// A mov-like write of `value` into operand k: a register is loaded, a stack
// slot assigned, other memory gets a store record. In the compile phase an
// ASSIGN node at the instruction receives the operands instead. Answers 0 or -1.
int Write(Step& s, int k, const Var& value, const host::op_t* sourceOp);

// An immediate operand of a value the instruction implies (inc's 1).
host::op_t ImmediateOperand(int32_t value);

// target := target `binary` source, where the source operand is read as a
// source: a frame slot through the emulated stack, anything else through
// operand resolution's apply operation (on typed pointers the arithmetic
// becomes member and element access). 0, or -1 after an error.
int ApplyTo(Step& s, Var& target, int binary, const host::op_t& source);

// Operand k := operand k `binary` source. Registers combine in the register
// file, stack slots in place, other memory on a new store record with an
// empty source. In the compile phase the result goes to an ASSIGN node at
// the instruction, with `sourceOp` as its source operand (null: an update in
// place). Answers 0 or -1.
int Combine(Step& s, int k, int binary, const host::op_t& source, const host::op_t* sourceOp);
// Operand k := `unary` operand k (neg, not), an update in place.
int CombineUnary(Step& s, int k, int unary);

// The value held by a register or stack destination, for the handlers that
// transform it in place (null for other operands or outside the stack; for
// a part of a larger stack variable, that member or element).
Var* HeldValue(Step& s, int k);
// Records that the value of register or stack operand k was changed in
// place to `value`: the register's history, or the store into the slot;
// then the last value and the hand-over.
int Settle(Step& s, int k, Var& value, const host::op_t* sourceOp);
// The same for a register operand, whose value was changed where it is held.
int Settle(Step& s, int k, const host::op_t* sourceOp);

// Compile phase: gives the ASSIGN node placed at this instruction its
// operands and values. `inPlace` for single-operand instructions, where the
// target is the updated value. Answers whether there was a node.
bool HandOver(Step& s, const host::op_t* destination, const host::op_t* source, const Var& value, bool inPlace);

// The flags an instruction leaves: `set` mode 1 with the values and operands,
// `clear` emptied, `mode2` mode 2.
void SetFlags(int32_t set, int32_t clear, int32_t mode2, const Var* a, const Var* b, const host::op_t* op1,
              const host::op_t* op2);

// Byte size of a value: the smaller of its width's and its type's.
int32_t ValueSize(const Var& value);

// --- boolean value rules ------------------------------------------------------
// A register holding a comparison keeps it through the compiler's boolean
// idioms; `conditionState` 1 marks a comparison used as a 0/-1 mask, 2 one
// whose sense was inverted. Each answers whether it applied.

// The comparison inverted, state 2.
void InvertBoolean(Var& value);
// Removes a "- 1" that ends the chain at its top level (left by a decrement
// of an inverted comparison); whether there was one.
bool TakeTrailingOne(Var& value);
bool IncrementBoolean(Var& value);
bool DecrementBoolean(Var& value);
bool NegateBoolean(Var& value);

// --- handlers (0 handled, 1 not expressible, -1 error) ----------------------

int TraceMov(Step& s);
int TraceLea(Step& s);
int TracePush(Step& s);
int TracePop(Step& s);
int TraceLeave(Step& s);
int TraceCdq(Step& s);
int TraceInt3(Step& s);

int TraceAddSub(Step& s, int binary);
int TraceIncDec(Step& s, int binary);
int TraceNeg(Step& s);
int TraceNot(Step& s);
int TraceMul(Step& s);
int TraceDiv(Step& s);
int TraceShift(Step& s, int binary);
int TraceShld(Step& s);

int TraceAnd(Step& s);
int TraceOr(Step& s);
int TraceXor(Step& s);
int TraceCmp(Step& s);
int TraceTest(Step& s);
int TraceSbb(Step& s);
int TraceSet(Step& s, int comparison);
// setb, setnb, setbe, setnbe: the carry (and zero) flag of a comparison.
int TraceSetBelow(Step& s, int comparison);
int TraceSeto(Step& s);

int TraceJump(Step& s);
int TraceReturn(Step& s);

int TraceFpu(Step& s);
int TraceSahf(Step& s);

int TraceMovs(Step& s);
int TraceStos(Step& s);
int TraceCmps(Step& s);
int TraceScas(Step& s);

}  // namespace tracer
