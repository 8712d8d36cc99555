// Arithmetic: add, sub (with the stack-pointer forms), inc, dec, neg, not,
// mul, imul, div, idiv and the shifts, with the rules that keep
// set-on-condition idioms comparisons.
#include "decompiler/InstructionEffects.h"
#include "decompiler/Registers.h"
#include "decompiler/TracerSupport.h"
#include "ir/InstructionText.h"
#include "operands/BitFields.h"
#include "operands/OperandFacts.h"
#include "symbols/vSymType.h"
#include "vars/PostIncrement.h"
#include "vars/VarOperator.h"

namespace tracer {

namespace {

// `add esp, imm` / `sub esp, imm`: whole words pushed or popped.
int MoveStack(Step& s, int binary) {
    int64_t words = int64_t(int32_t(s.Op(1).value)) / 4;
    if (binary == kOpAdd) words = -words;
    s.f.lastValue = nullptr;  // it may be an entry that goes
    // A 32-bit immediate gives at most 2^29 words: the stack's limit bounds
    // growing, its depth shrinking.
    if (words > 0) return s.f.stack.PushEmpty(int32_t(words)) ? 0 : -1;
    s.f.stack.PopN(int32_t(-words));
    return 0;
}

// `sub eax, edx` after `cdq` (and `xor eax, edx`): the absolute-value idiom,
// whose subtraction adds nothing to the value.
bool AbsoluteValueIdiom(const Step& s) {
    if (s.Reg(0) != kRegEax || s.Reg(1) != kRegEdx) return false;
    const Instruction* before = s.Before(1);
    if (before && before->itype() == host::I_cdq) return true;
    const Instruction* cdq = s.Before(2);
    return before && cdq && cdq->itype() == host::I_cdq && before->itype() == host::I_xor && before->opCount > 1 &&
           RegisterNumber(before->ops[0]) == kRegEax && RegisterNumber(before->ops[1]) == kRegEdx;
}

// In the compile phase an addition or subtraction of 1 on a register may
// pair a pending dereference with this increment (`*p++`).
void IncrementHook(Step& s, const Var& value) {
    int32_t sequence = 0;
    if (s.compiling && PostIncrementHook(value, &sequence)) {
        s.f.code.pendingLabel = sequence;
        s.f.code.pendingLabelAt = s.f.code.PendingCount();
    }
}

}  // namespace

int TraceAddSub(Step& s, int binary) {
    const char* prefix = binary == kOpAdd ? "Add: " : "Sub: ";
    const char* between = binary == kOpAdd ? " + " : " - ";
    bool destination = s.IsReg(0) || s.IsMem(0);
    bool source = s.IsReg(1) || s.IsImm(1) || (s.IsMem(1) && !s.IsMem(0));
    if (s.in.opCount < 2 || !destination || !source) return NotFound(s, prefix, between);
    if (s.Reg(0) == kRegEsp && s.IsImm(1)) return MoveStack(s, binary);
    SetFlags(31, 0, 0, nullptr, nullptr, &s.Op(0), &s.Op(1));
    if (binary == kOpSub && AbsoluteValueIdiom(s)) {
        s.f.lastValue = gRegisters.Reg(kRegEax);
        return 0;
    }
    if (s.IsReg(0) && s.IsImm(1)) {
        Var* value = gRegisters.Reg(s.Reg(0));
        int32_t k = int32_t(s.Op(1).value);
        if (k == 1) IncrementHook(s, *value);
        if (binary == kOpAdd && (value->IsConditional() || value->IsComparison()) && value->AddToConditional(k)) {
            return Settle(s, 0, &s.Op(1));
        }
        if (binary == kOpSub && k == 1 && value->IsComparison()) {
            InvertBoolean(*value);
            value->Append(kOpSub, 1);
            return Settle(s, 0, &s.Op(1));
        }
    }
    return Combine(s, 0, binary, s.Op(1), &s.Op(1));
}

int TraceIncDec(Step& s, int binary) {
    bool inc = binary == kOpAdd;
    const char* prefix = inc ? "Inc: " : "Dec: ";
    if (s.in.opCount < 1 || !(s.IsReg(0) || s.IsMem(0))) {
        return NotFoundOne(s, prefix, 0, inc ? " ++ not found!" : " -- not found!");
    }
    int result = 0;
    if (s.IsReg(0)) {
        Var* value = gRegisters.Reg(s.Reg(0));
        IncrementHook(s, *value);
        if (inc ? IncrementBoolean(*value) : DecrementBoolean(*value)) result = Settle(s, 0, nullptr);
        else result = Combine(s, 0, binary, ImmediateOperand(1), nullptr);
    } else {
        result = Combine(s, 0, binary, ImmediateOperand(1), nullptr);
    }
    if (result < 0) return result;
    SetFlags(30, 0, 0, s.f.lastValue, nullptr, nullptr, nullptr);
    return 0;
}

int TraceNeg(Step& s) {
    if (s.in.opCount < 1 || !(s.IsReg(0) || s.IsMem(0))) return NotFound(s, "Neg: ", nullptr);
    SetFlags(31, 0, 0, nullptr, nullptr, &s.Op(0), nullptr);
    if (s.IsReg(0) && NegateBoolean(*gRegisters.Reg(s.Reg(0)))) return Settle(s, 0, nullptr);
    return CombineUnary(s, 0, kOpNegate);
}

int TraceNot(Step& s) {
    if (s.in.opCount < 1 || !(s.IsReg(0) || s.IsMem(0))) return NotFoundOne(s, "Not: ", 0, " ~ not found!");
    if (CombineUnary(s, 0, kOpNot) < 0) return -1;
    SetFlags(1, 0, 0, s.IsReg(0) ? s.f.lastValue : nullptr, nullptr, nullptr, nullptr);
    return 0;
}

namespace {

// Whether the straight line after instruction `at` reads edx (as an operand
// or inside an address) before it writes it. Jumps, calls and returns end the
// look: a call replaces edx, and the compilers consume a product's high half
// right after the multiplication.
bool HighHalfUsed(const vFunction& f, int32_t at) {
    constexpr uint32_t kEdxBit = 1u << (kRegEdx - kRegEax);
    for (size_t i = size_t(at) + 1; i < f.instructions.size(); ++i) {
        const Instruction& in = f.instructions[i];
        if (in.IsJump() || in.IsCall() || in.IsUnconditionalTransfer()) return false;
        for (int k = 0; k < in.opCount; ++k) {
            const host::op_t& op = in.ops[k];
            if (IsMemoryOperand(op) && (BaseRegister(op) == kRegEdx || IndexRegister(op) == kRegEdx)) return true;
        }
        Effects e = EffectsOf(in, f.hasFramePointer);
        if (e.reads & kEdxBit) return true;
        if (e.writes & kEdxBit) return false;
    }
    return false;
}

}  // namespace

int TraceMul(Step& s) {
    int result = 0;
    if (s.in.opCount == 1) {
        // eax := eax * operand; a dword product reaches edx. The high half
        // has no expression of its own: when it is used, the run is kept as
        // inline assembler.
        if (!(s.IsReg(0) || s.IsMem(0))) return NotFoundOne(s, "Imul: EAX * ", 0, " not found!");
        if (!s.compiling && s.Op(0).dtyp == host::dt_dword && HighHalfUsed(s.f, s.at)) return 1;
        if (ApplyTo(s, *gRegisters.Reg(kRegEax), kOpMul, s.Op(0)) < 0) return -1;
        gRegisters.SetRegisterState(kRegEax, kVarBuilt);
        if (s.Op(0).dtyp == host::dt_dword) gRegisters.SetRegisterState(kRegEdx, kVarSet);
        s.f.lastValue = gRegisters.Reg(kRegEax);
    } else if (s.in.opCount == 2) {
        if (!s.IsReg(0) || !(s.IsReg(1) || s.IsMem(1) || s.IsImm(1))) return NotFound(s, "Imul: ", " * ");
        result = Combine(s, 0, kOpMul, s.Op(1), &s.Op(1));
    } else {
        if (!s.IsReg(0) || !(s.IsReg(1) || s.IsMem(1)) || !s.IsImm(2)) {
            std::string message = "Imul: ";
            message += OperandTypeName(s.Type(0));
            message += " = ";
            message += OperandTypeName(s.Type(1));
            message += " * ";
            message += OperandTypeName(s.Type(2));
            return Error(message + " not found!");
        }
        if (s.IsReg(1) && s.Reg(1) == s.Reg(0)) {
            result = Combine(s, 0, kOpMul, s.Op(2), &s.Op(2));
        } else {
            // r := (second operand) * imm
            Var product;
            if (Read(s, 1, &product) < 0 || ApplyTo(s, product, kOpMul, s.Op(2)) < 0) return -1;
            result = Write(s, 0, product, &s.Op(1));
        }
    }
    if (result < 0) return result;
    SetFlags(17, 0, 0, s.f.lastValue, nullptr, nullptr, nullptr);
    return 0;
}

int TraceDiv(Step& s) {
    // The host lists the accumulator first: the divisor is the second operand.
    if (s.in.opCount < 2 || !(s.IsReg(1) || s.IsMem(1))) return NotFoundOne(s, "Idiv: EAX / ", 1, " not found!");
    Var dividend;
    if (Read(s, 0, &dividend) < 0) return -1;  // the accumulator
    gRegisters.SetRegister(kRegEdx, dividend, 0, dividend.wholeObject);
    if (ApplyTo(s, *gRegisters.Reg(kRegEax), kOpDiv, s.Op(1)) < 0) return -1;
    if (ApplyTo(s, *gRegisters.Reg(kRegEdx), kOpMod, s.Op(1)) < 0) return -1;
    gRegisters.SetRegisterState(kRegEax, kVarBuilt);
    gRegisters.SetRegisterState(kRegEdx, kVarBuilt);
    s.f.lastValue = gRegisters.Reg(kRegEax);
    SetFlags(1, 0, 0, nullptr, nullptr, &s.Op(1), nullptr);
    return 0;
}

namespace {

// Whether a value is the difference of two pointers to elements of `size`
// bytes: its last operator is + or -, and a side is such a pointer.
bool PointerDifference(const Var& value, uint32_t size) {
    int last = value.LastOperator();
    if (last != kOpAdd && last != kOpSub) return false;
    for (const Var* side : {&value, static_cast<const Var*>(value.Last())}) {
        vSymType* type = side->Type();
        if (type && type->IsPointer() && type->GetType() && type->GetType()->GetSize() == size) return true;
    }
    return false;
}

}  // namespace

int TraceShift(Step& s, int binary) {
    bool sar = s.in.itype() == host::I_sar;
    const char* prefix = sar ? "Sar: " : binary == kOpShl ? "Shl: " : "Shr: ";
    const char* between = binary == kOpShl ? " << " : " >> ";
    if (s.in.opCount < 2 || !(s.IsReg(0) || s.IsMem(0)) || !(s.IsReg(1) || s.IsImm(1))) {
        return NotFound(s, prefix, between);
    }
    SetFlags(31, 0, 0, nullptr, nullptr, &s.Op(0), &s.Op(1));
    if (sar && s.IsReg(0) && s.IsImm(1)) {
        // The processor counts modulo 32.
        uint32_t n = s.Op(1).value & 31;
        Var* value = gRegisters.Reg(s.Reg(0));
        // A member shifted left and back is a signed bit field.
        if (n != 0 && operands::RewriteSignExtendedBitField(*value, int32_t(n))) return Settle(s, 0, &s.Op(1));
        if (n == 0 || PointerDifference(*value, uint32_t(1) << n)) {
            s.f.lastValue = value;  // the difference already counts elements
            return 0;
        }
        if (n < 31) return Combine(s, 0, kOpDiv, ImmediateOperand(int32_t(uint32_t(1) << n)), &s.Op(1));
    }
    return Combine(s, 0, binary, s.Op(1), &s.Op(1));
}

// shld edx, eax, n on a 64-bit value in edx:eax (a long long call result,
// whose high half edx still holds): edx receives the low half of
// value >> (32 - n). Anything else goes to the inline-assembler fallback.
int TraceShld(Step& s) {
    if (s.in.opCount < 3 || !s.IsReg(0) || !s.IsReg(1) || !s.IsImm(2)) return 1;
    if (s.Reg(0) != kRegEdx || s.Reg(1) != kRegEax) return 1;
    const uint32_t n = s.Op(2).value & 31;
    const Var* low = gRegisters.Reg(kRegEax);
    const Var* high = gRegisters.Reg(kRegEdx);
    if (n == 0 || !low || !high || high->state != kVarEmpty || SizeOf(low->Type()) != 8) return 1;
    Var value = *low;
    value.Append(kOpShr, int32_t(32 - n));
    value.state = kVarBuilt;
    // The result is a 32-bit half: the value's type is no longer the 64-bit one.
    value.typeRef = TypeRef{};
    value.dataType = host::dt_dword;
    value.SetDefaultType();
    gRegisters.MarkRegisterRead(kRegEax, true);  // the call result is used here
    gRegisters.SetRegister(kRegEdx, value, 0, 0);
    SetFlags(31, 0, 0, nullptr, nullptr, &s.Op(0), nullptr);
    return Settle(s, 0, nullptr);
}

}  // namespace tracer
