// Logic, compares and set-on-condition: and, or, xor, test, cmp, sbb, the
// setcc family and seto, with the boolean value rules that turn the usual
// compiler idioms for booleans into comparisons and ?: expressions, and the
// byte-register rules for masks on parts of a register.
#include "decompiler/Registers.h"
#include "decompiler/TracerSupport.h"
#include "operands/BitFields.h"
#include "vars/VarOperator.h"

namespace tracer {

namespace {

// The constant that ends a chain joined by `binary` at its top level.
Var* TopConstant(Var& value, int binary) {
    Var* last = value.Last();
    if (last == &value || !last->IsConstant() || last->prev->op != binary) return nullptr;
    return value.RootOperator() == last->prev ? last : nullptr;
}

// The two constant arms of `c ? i : j`.
bool ConstantArms(Var& value, Var** whenTrue, Var** whenFalse) {
    Var* last = TopConstant(value, kOpColon);
    if (!last || !last->prev->IsConstant() || !last->prev->prev || last->prev->prev->op != kOpQuestion) return false;
    *whenTrue = last->prev;
    *whenFalse = last;
    return true;
}

uint32_t Masked(uint32_t value, uint32_t mask, int binary) { return binary == kOpAnd ? value & mask : value | mask; }

// A mask folded into the value itself: into both constant arms of a ?:, or
// into an earlier "&" (or "|") with a constant. False when neither is there.
bool AbsorbMask(Var& value, int binary, uint32_t mask) {
    Var *whenTrue = nullptr, *whenFalse = nullptr;
    if (ConstantArms(value, &whenTrue, &whenFalse)) {
        whenTrue->value = int32_t(Masked(uint32_t(whenTrue->value), mask, binary));
        whenFalse->value = int32_t(Masked(uint32_t(whenFalse->value), mask, binary));
        return true;
    }
    if (Var* constant = TopConstant(value, binary)) {
        constant->value = int32_t(Masked(uint32_t(constant->value), mask, binary));
        return true;
    }
    return false;
}

bool IsHighByte(int32_t reg) { return reg >= 20 && reg <= 23; }
bool IsLowByte(int32_t reg) { return reg >= 16 && reg <= 19; }

// The all-ones value of an operand's width.
uint32_t AllOnes(const host::op_t& op) {
    return op.dtyp == host::dt_byte ? 0xFFu : op.dtyp == host::dt_word ? 0xFFFFu : 0xFFFFFFFFu;
}

// `and r, imm` / `or r, imm` on a register: the mask widened to the whole
// value, folded into the value when it can be, else applied with the
// instruction's immediate and the constant then widened.
int MaskRegister(Step& s, int binary) {
    Var* value = gRegisters.Reg(s.Reg(0));
    int32_t reg = s.Reg(0);
    uint32_t imm = s.Op(1).value;
    uint32_t widened = imm;
    if (binary == kOpAnd) {
        int32_t size = ValueSize(*value);
        if ((size == 1 && imm == 0xFF) || (size == 2 && imm == 0xFFFF)) {
            s.f.lastValue = value;  // the mask keeps the whole value
            return 0;
        }
        if (IsHighByte(reg)) widened = (imm << 8) | (size == 4 ? 0xFFFF00FFu : 0xFFu);
        else if (IsLowByte(reg)) widened = size == 2 ? imm | 0xFF00u : size == 4 ? imm | 0xFFFFFF00u : imm;
    } else if (IsHighByte(reg)) {
        widened = imm << 8;
    }
    if (AbsorbMask(*value, binary, widened)) return Settle(s, 0, &s.Op(1));
    // A mask that selects bits of a structure member reads as its bit field.
    if (binary == kOpAnd && operands::RewriteMaskedBitField(*value, widened)) return Settle(s, 0, &s.Op(1));
    if (Combine(s, 0, binary, s.Op(1), &s.Op(1)) < 0) return -1;
    if (Var* constant = TopConstant(*value, binary)) constant->value = int32_t(widened);
    return 0;
}

// A comparison held as a 0/-1 mask (state 1) or with its sense inverted
// (state 2).
bool IsMaskedBoolean(const Var& value) {
    return value.conditionState == kCondMask || value.conditionState == kCondInverted;
}

// Whether two-operand forms reg/imm/mem fit: the destination a register or
// memory, the source a register, an immediate, or memory when the
// destination is a register.
bool TwoOperandForm(const Step& s) {
    if (s.in.opCount < 2) return false;
    if (s.IsReg(0)) return s.IsReg(1) || s.IsImm(1) || s.IsMem(1);
    return s.IsMem(0) && (s.IsReg(1) || s.IsImm(1));
}

}  // namespace

void InvertBoolean(Var& value) {
    value.InvertComparison();
    value.conditionState = kCondInverted;
}

bool TakeTrailingOne(Var& value) {
    Var* one = TopConstant(value, kOpSub);
    if (!one || one->value != 1) return false;
    value.RemoveLast();
    return true;
}

bool IncrementBoolean(Var& value) {
    if (value.conditionState == kCondMask) {
        // The mask -c plus one is 1 exactly when c is false.
        value.Append(kOpEqual, 0);
        value.typeRef = TypeRef();
        value.conditionState = kCondPlain;
        return true;
    }
    if (value.conditionState == kCondInverted) {
        // c was inverted: after a decrement the machine holds -c, after a
        // negation c - 1; one more gives c ? 0 : 1, or c ? 1 : 0.
        bool decremented = TakeTrailingOne(value);
        value.MakeConditional(decremented ? 0 : 1, decremented ? 1 : 0);
        value.conditionState = kCondPlain;
        return true;
    }
    // A comparison c plus one: c ? 2 : 1.
    return value.IsComparison() && value.AddToConditional(1);
}

bool DecrementBoolean(Var& value) {
    if (!value.IsComparison()) return false;
    InvertBoolean(value);
    value.Append(kOpSub, 1);
    return true;
}

bool NegateBoolean(Var& value) {
    if (value.conditionState == kCondMask) {
        value.MakeConditional(1, 0);
        value.conditionState = kCondPlain;
        return true;
    }
    if (!value.IsComparison()) return false;
    InvertBoolean(value);
    return true;
}

int TraceAnd(Step& s) {
    if (!TwoOperandForm(s)) return NotFound(s, "And: ", " & ");
    SetFlags(14, 0, 17, nullptr, nullptr, &s.Op(0), &s.Op(1));
    if (s.IsMem(0) && s.IsImm(1) && s.Op(1).value == 0) return Write(s, 0, Var(0), &s.Op(1));
    if (s.IsReg(0)) {
        Var* value = gRegisters.Reg(s.Reg(0));
        if (IsMaskedBoolean(*value) && (s.IsMem(1) || s.IsImm(1))) {
            // The mask selects the source: comparison ? source : 0.
            Var source;
            if (s.IsImm(1)) {
                uint32_t imm = s.Op(1).value;
                if (s.Op(0).dtyp == host::dt_byte) imm |= 0xFFFFFF00u;
                else if (s.Op(0).dtyp == host::dt_word) imm |= 0xFFFF0000u;
                source = Var(int32_t(imm));
            } else if (Read(s, 1, &source) < 0) {
                return -1;
            }
            value->MakeConditional(source);
            value->conditionState = kCondPlain;
            return Settle(s, 0, &s.Op(1));
        }
        if (s.IsImm(1)) return MaskRegister(s, kOpAnd);
    }
    return Combine(s, 0, kOpAnd, s.Op(1), &s.Op(1));
}

int TraceOr(Step& s) {
    if (!TwoOperandForm(s)) return NotFound(s, "Or: ", " | ");
    SetFlags(14, 0, 17, nullptr, nullptr, &s.Op(0), &s.Op(1));
    if (s.IsImm(1) && s.Op(1).value == AllOnes(s.Op(0))) return Write(s, 0, Var(-1), &s.Op(1));
    if (s.IsReg(0)) {
        Var* value = gRegisters.Reg(s.Reg(0));
        if (value->conditionState == kCondInverted && s.IsReg(1)) {
            // The inverted comparison c as a mask: c ? r2 : -1 (after a
            // decrement, whose machine value is -c: c ? -1 : r2).
            Var other;
            if (Read(s, 1, &other) < 0) return -1;
            bool decremented = TakeTrailingOne(*value);
            value->Append(kOpQuestion, decremented ? Var(-1) : other);
            value->Append(kOpColon, decremented ? other : Var(-1));
            value->kind = kVarPhraseSplit;
            value->conditionState = kCondPlain;
            return Settle(s, 0, &s.Op(1));
        }
        if (s.IsImm(1)) return MaskRegister(s, kOpOr);
    }
    return Combine(s, 0, kOpOr, s.Op(1), &s.Op(1));
}

int TraceXor(Step& s) {
    if (!TwoOperandForm(s)) return NotFound(s, "Xor: ", " ^ ");
    if (s.IsReg(0) && s.IsReg(1) && s.Reg(0) == s.Reg(1)) {
        // The constant 0; the flags stay as they were.
        return Write(s, 0, Var(0), &s.Op(1));
    }
    SetFlags(14, 0, 17, nullptr, nullptr, &s.Op(0), &s.Op(1));
    return Combine(s, 0, kOpXor, s.Op(1), &s.Op(1));
}

int TraceCmp(Step& s) {
    bool form = s.in.opCount >= 2 && ((s.IsReg(0) && (s.IsReg(1) || s.IsImm(1) || s.IsMem(1))) ||
                                      (s.IsMem(0) && (s.IsImm(1) || s.IsReg(1))));
    if (!form) return NotFound(s, "Cmp: ", " <> ");
    Var a, b;
    if (Read(s, 0, &a) < 0 || Read(s, 1, &b) < 0) return -1;
    SetFlags(31, 0, 0, &a, &b, &s.Op(0), &s.Op(1));
    // The memory side is the last value.
    if (s.IsMem(0) || s.IsMem(1)) {
        Scratch() = s.IsMem(0) ? a : b;
        s.f.lastValue = &Scratch();
    } else {
        s.f.lastValue = gRegisters.Reg(s.Reg(0));
    }
    return 0;
}

int TraceTest(Step& s) {
    bool form = s.in.opCount >= 2 && ((s.IsReg(0) && (s.IsReg(1) || s.IsImm(1))) ||
                                      (s.IsMem(0) && (s.IsImm(1) || s.IsReg(1))));
    if (!form) return NotFound(s, "Test: ", " & ");
    Var a;
    if (Read(s, 0, &a) < 0) return -1;
    bool sameRegister = s.IsReg(0) && s.IsReg(1) && s.Reg(0) == s.Reg(1);
    Var b;
    if (!sameRegister) {
        if (Read(s, 1, &b) < 0) return -1;
        a.Append(kOpBitTest, b);
        a.state = kVarBuilt;
    }
    if (s.IsReg(0) && s.IsImm(1)) {
        SetFlags(31, 0, 0, &a, nullptr, nullptr, nullptr);
    } else if (s.IsMem(0) && s.IsReg(1)) {
        SetFlags(14, 0, 17, &a, &b, &s.Op(0), &s.Op(1));
    } else {
        SetFlags(14, 0, 17, &a, nullptr, nullptr, nullptr);
    }
    // The operands keep their values; the compared value is the last value.
    Scratch() = a;
    s.f.lastValue = &Scratch();
    return 0;
}

int TraceSbb(Step& s) {
    if (s.in.opCount < 2) return NotFound(s, "Sbb: ", " - ");
    if (!s.IsReg(0) || !s.IsReg(1) || s.Reg(0) != s.Reg(1)) {
        // A subtraction with borrow of another value (the high half of a
        // 64-bit subtraction): kept as inline assembler while the nodes are
        // built, as adc is.
        return s.compiling ? 0 : 1;
    }
    int32_t reg = s.Reg(0);
    Var* value = gRegisters.Reg(reg);
    if (value->prefixOp == kOpNegate) {
        // Left by `neg r`: the mask of r != 0.
        value->prefixOp = kOpNone;
        value->conditionState = kCondMask;
        return Settle(s, 0, nullptr);
    }
    const host::op_t *first = nullptr, *second = nullptr;
    gRegisters.GetFlagOperands(kFlagZF, 3, &first, &second);
    if (!first || first->type != host::o_reg) return 1;
    Var compared;
    if (!second || second->type != host::o_reg) {
        // The sign of the compared value.
        if (Read(s, *first, &compared) < 0) return -1;
        compared.Append(kOpLess, 0);
        compared.state = kVarBuilt;
        gRegisters.SetRegister(reg, compared, 0, 0);
    } else if (RegisterIndex(RegisterNumber(*first)) == RegisterIndex(reg)) {
        Var other;
        if (Read(s, *second, &other) < 0) return -1;
        value->Append(kOpLess, other);
    } else if (RegisterIndex(RegisterNumber(*second)) == RegisterIndex(reg)) {
        Var other;
        if (Read(s, *first, &other) < 0) return -1;
        value->Append(kOpGreater, other);
    }
    value->conditionState = kCondMask;
    return Settle(s, 0, nullptr);
}

namespace {

// r := A `comparison` B of a flag slot in one of `modes` (A `comparison`
// `withoutB` when B is empty), with the default type of r's width.
int SetFromFlag(Step& s, int32_t bit, int32_t modes, int comparison, int32_t withoutB, const char* memoryError,
                const char* prefix) {
    if (s.IsMem(0)) return Error(memoryError);
    if (!s.IsReg(0)) return NotFound(s, prefix, nullptr);
    Var a, b;
    if (!gRegisters.GetFlagValues(bit, modes, &a, &b)) return 1;
    if (b.state == kVarEmpty) a.Append(comparison, withoutB);
    else a.Append(comparison, b);
    a.state = kVarBuilt;
    if (Write(s, 0, a, nullptr) < 0) return -1;
    Var* reg = gRegisters.Reg(s.Reg(0));
    reg->dataType = s.Op(0).dtyp;
    reg->SetDefaultType();
    return 0;
}

}  // namespace

int TraceSet(Step& s, int comparison) {
    return SetFromFlag(s, kFlagSF, 1, comparison, 0, "Setx: mem not found!", "Setx: ");
}

int TraceSetBelow(Step& s, int comparison) {
    return SetFromFlag(s, kFlagCF, 1, comparison, 0, "Setx: mem not found!", "Setx: ");
}

int TraceSeto(Step& s) { return SetFromFlag(s, kFlagOF, 3, kOpGreater, -1, "Seto: mem not found!", "Seto: "); }

}  // namespace tracer
