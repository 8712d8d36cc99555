// The x87 instructions: loads, stores, exchanges, arithmetic with and
// without popping, compares and the status word. The host lists st0 first,
// so the memory or register an instruction names is its second operand.
#include "decompiler/InstructionEffects.h"
#include "decompiler/Registers.h"
#include "decompiler/TracerSupport.h"
#include "ir/vSimpleNodes.h"
#include "operands/Members.h"
#include "symbols/vSymType.h"
#include "vars/HostReal.h"
#include "vars/VarOperator.h"

namespace tracer {

namespace {

// The operand the instruction names (after the implicit st0).
int Named(const Step& s) { return s.in.opCount >= 2 ? 1 : 0; }

int Finish(Step& s, Var* value) {
    s.f.lastValue = value;
    return 0;
}

// st(i) := st(i) op source.
int Apply(Step& s, int i, int binary, const Var& source) {
    gFpu.Combine(i, binary, source);
    return Finish(s, gFpu.St(i));
}

// The x87 register operand k names; -1 for another operand.
int RegisterOperand(const Step& s, int k) {
    return k < s.in.opCount && s.Type(k) == host::o_fpreg ? FpuRegister(s.Op(k)) : -1;
}

// A constant the instruction loads (fldz, fld1), as a double.
Var Constant(uint32_t high) {
    Var value;
    value.SetName(HostRealText(0, high), kVarFloat);
    value.dataType = host::dt_double;
    return value;
}

// A value on the x87 stack is a number: a structure read where it starts is
// its first member, an array its element zero.
void MakeNumber(Var& value) {
    vSymType* type = value.typeRef.type;
    if (!type || value.wholeObject) return;
    if (type->IsUDT()) operands::FirstMember(value);
    else if (type->IsArray()) operands::ElementZero(value);
}

int Push(Step& s, const Var& value) {
    gFpu.Push(value);
    return Finish(s, gFpu.St(0));
}

// fld: a memory operand, or st(i) (a copy of it).
int Load(Step& s) {
    int k = Named(s);
    if (s.in.itype() == host::I_fld) {
        int i = RegisterOperand(s, k);
        if (i >= 0 && gFpu.St(i)) return Push(s, Var(*gFpu.St(i)));
    }
    if (!s.IsMem(k)) return NotFoundOne(s, "Fld: ", k, " -> st0 not found!");
    Var value;
    if (Read(s, k, &value) < 0) return -1;
    MakeNumber(value);
    return Push(s, value);
}

// fst, fstp: into memory, or st(i) := st0 (fstp st0 only pops).
int Store(Step& s, bool pop) {
    int k = Named(s);
    if (!s.IsMem(k)) {
        int i = RegisterOperand(s, k);
        if (i > 0 && gFpu.St(i)) *gFpu.St(i) = Var(*gFpu.St(0));
        else if (i != 0 && !pop) return NotFoundOne(s, "Fst: st0 -> ", k, " not found!");
        if (pop) gFpu.Pop();
        return Finish(s, gFpu.St(0));
    }
    Var value = *gFpu.St(0);
    if (Write(s, k, value, &s.Op(0)) < 0) return -1;
    if (pop) gFpu.Pop();
    return 0;
}

int Exchange(Step& s) {
    int i = s.in.opCount >= 2 ? FpuRegister(s.Op(1)) : 1;
    if (i <= 0) i = s.in.opCount >= 1 ? FpuRegister(s.Op(0)) : 1;
    if (i < 0 || !gFpu.St(i)) return NotFound(s, "Fxch: ", nullptr);
    std::swap(*gFpu.St(0), *gFpu.St(i));
    return Finish(s, gFpu.St(0));
}

// Whether an fldcw comes right before, or before the loads of the value.
bool AfterRoundingMode(const Step& s) {
    for (int back = 1; back <= 4; ++back) {
        const Instruction* before = s.Before(back);
        if (!before) return false;
        if (before->itype() == host::I_fldcw) return true;
        if (before->itype() != host::I_fld && before->itype() != host::I_fild) return false;
    }
    return false;
}

// fistp after an fldcw (and the loads of the value): the compiler's
// conversion to an integer, which sets the truncating rounding mode for the
// store; the integer operand receives st0 (C++ converts on the assignment).
// Any other fistp rounds by a mode the value model does not know and is kept
// as inline assembler from the last fld before it.
int StoreInteger(Step& s) {
    int k = Named(s);
    if (!s.IsMem(k)) return NotFoundOne(s, "Fistp: st0 -> ", k, " not found!");
    if (AfterRoundingMode(s)) {
        Var value = *gFpu.St(0);
        if (Write(s, k, value, &s.Op(0)) < 0) return -1;
        gFpu.Pop();
        return 0;
    }
    if (s.compiling) {
        // The last value is the variable the operand stands for.
        Var* held = s.IsStack(k) ? HeldValue(s, k) : nullptr;
        if (!held) {
            if (Read(s, k, &Scratch()) < 0) return -1;
            held = &Scratch();
        }
        gFpu.Pop();
        return Finish(s, held);
    }
    int32_t start = s.at;
    for (int32_t i = s.at - 1; i >= s.f.blockStart && i >= 0; --i) {
        if (s.f.instructions[size_t(i)].itype() == host::I_fld) {
            start = i;
            break;
        }
    }
    start = std::max(start, s.f.blockStart);
    Append(&s.f.nodes, new vAsm(std::min(start, s.at), s.at, kAdjustDone));
    s.f.blockStart = s.at + 1;
    gFpu.Pop();
    return Finish(s, nullptr);
}

// The register form st(i), st(j) of a two-operand instruction: false when
// either operand is no x87 register on the stack.
bool RegisterPair(const Step& s, int* i, int* j) {
    *i = RegisterOperand(s, 0);
    *j = RegisterOperand(s, 1);
    return *i >= 0 && *j >= 0 && gFpu.St(*i) && gFpu.St(*j);
}

// st(i) := st(i) op st(j), or st(j) op st(i) when `reversed`.
void CombineRegisters(int i, int j, int binary, bool reversed) {
    Var source = *gFpu.St(j);
    if (!reversed) {
        gFpu.Combine(i, binary, source);
        return;
    }
    source.Append(binary, *gFpu.St(i));
    source.state = kVarBuilt;
    *gFpu.St(i) = source;
}

// fadd: st0 + memory, or st(i) + st(j) (st(i) * 2 when i = j).
int Add(Step& s) {
    if (s.in.opCount >= 2 && s.IsMem(1)) {
        Var source;
        if (Read(s, 1, &source) < 0) return -1;
        return Apply(s, 0, kOpAdd, source);
    }
    int i = 0, j = 0;
    if (!RegisterPair(s, &i, &j)) return NotFound(s, "Fadd: ", " + ");
    if (i == j) return Apply(s, i, kOpMul, Var(2));
    CombineRegisters(i, j, kOpAdd, false);
    return Finish(s, gFpu.St(i));
}

// faddp, fsubp, fmulp, fdivp (and the reversed fsubrp, fdivrp):
// st(i) := st(i) op st(j), then pop.
int ArithmeticPop(Step& s, int binary, bool reversed, const char* prefix, const char* between) {
    int i = s.in.opCount >= 1 ? FpuRegister(s.Op(0)) : 1;
    int j = s.in.opCount >= 2 ? FpuRegister(s.Op(1)) : 0;
    if (i < 0 || j < 0 || !gFpu.St(i) || !gFpu.St(j)) return NotFound(s, prefix, between);
    CombineRegisters(i, j, binary, reversed);
    gFpu.Pop();
    return Finish(s, gFpu.St(i > 0 ? i - 1 : 0));
}

// st0 := st0 op memory, or the register form st(i) := st(i) op st(j).
int Arithmetic(Step& s, int binary, const char* prefix) {
    int i = 0, j = 0;
    if (RegisterPair(s, &i, &j)) {
        CombineRegisters(i, j, binary, false);
        return Finish(s, gFpu.St(i));
    }
    int k = Named(s);
    if (!s.IsMem(k)) return NotFoundOne(s, prefix, k, " not found!");
    Var source;
    if (Read(s, k, &source) < 0) return -1;
    return Apply(s, 0, binary, source);
}

// st0 := memory op st0 (the reversed subtraction and division), or the
// register form st(i) := st(j) op st(i).
int Reversed(Step& s, int binary, const char* prefix, const char* ending) {
    int i = 0, j = 0;
    if (RegisterPair(s, &i, &j)) {
        CombineRegisters(i, j, binary, true);
        return Finish(s, gFpu.St(i));
    }
    int k = Named(s);
    if (!s.IsMem(k)) return NotFoundOne(s, prefix, k, ending);
    Var result;
    if (Read(s, k, &result, 1) < 0) return -1;
    MakeNumber(result);
    result.Append(binary, *gFpu.St(0));
    result.state = kVarBuilt;
    *gFpu.St(0) = result;
    return Finish(s, gFpu.St(0));
}

// fcom, fucom (pops = 0), fcomp, fucomp (1): st0 against memory or st(i)
// (st(1) when none is named); both FPU flag slots := (st0, operand value).
int Compare(Step& s, int pops) {
    int k = Named(s);
    Var value;
    const host::op_t* op = nullptr;
    if (s.IsMem(k)) {
        if (Read(s, k, &value) < 0) return -1;
        op = &s.Op(k);
    } else {
        int i = RegisterOperand(s, k);
        if (k == 0 && i <= 0) i = 1;
        if (i <= 0 || !gFpu.St(i)) return NotFoundOne(s, "Fcomp: st0 <> ", k, " not found!");
        value = *gFpu.St(i);
    }
    Var a = *gFpu.St(0);
    gFpu.SetFpuFlags(3, 0, 0, 0, &a, &value, op, nullptr);
    for (int n = 0; n < pops; ++n) gFpu.Pop();
    return Finish(s, nullptr);
}

// fcompp, fucompp: st0 against st(1), both popped.
int ComparePopTwice(Step& s) {
    Var a = gFpu.Pop();
    Var b = gFpu.Pop();
    gFpu.SetFpuFlags(3, 0, 0, 0, &a, &b, nullptr, nullptr);
    return Finish(s, nullptr);
}

int StoreStatus(Step& s) {
    Var flags("fpuflags", kVarFpuFlags);
    if (s.IsReg(0) && RegisterIndex(s.Reg(0)) == RegisterIndex(kRegEax)) {
        gRegisters.SetRegister(kRegEax, flags, 0, 0);
        return Finish(s, gRegisters.Reg(kRegEax));
    }
    if (s.IsMem(0)) return Write(s, 0, flags, nullptr);
    return NotFoundOne(s, "Fnstsw: flags -> ", 0, " not found!");
}

// fnstcw: the control word is no value of the program; a stack slot that
// receives it holds an unknown value.
int StoreControl(Step& s) {
    if (!s.IsMem(0)) return NotFoundOne(s, "Fnstcw: ", 0, " not found!");
    if (!s.IsStack(0)) return Finish(s, nullptr);
    Var control;
    control.state = kVarUnknown;
    return Write(s, 0, control, nullptr);
}

// fldcw: sets the rounding mode of the stores after it (the compiler's
// conversion to an integer), no value of the program. The control word it
// loads was built in a stack temporary (fnstcw, or 0C00h, mov): the last
// write of that slot assigns nothing.
int LoadControl(Step& s) {
    if (!s.IsMem(0)) return NotFoundOne(s, "Fldcw: ", 0, " not found!");
    if (s.compiling || !s.IsStack(0)) return Finish(s, nullptr);
    const bool stackPointerBased = BaseRegister(s.Op(0)) == kRegEsp;
    if (StackSlotRecord* record = s.f.stack.SlotRecord(Displacement(s.Op(0)), stackPointerBased)) {
        for (int n = record->accesses.Count() - 1; n >= 0; --n) {
            int32_t& state = record->accesses[n].first;
            if (state == kVarSet || state == kVarBuilt) {
                state = kVarUnknown;
                break;
            }
        }
    }
    return Finish(s, nullptr);
}

bool IsFpuCompare(uint16_t itype) {
    switch (itype) {
        case host::I_fcom: case host::I_fcomp: case host::I_fcompp: case host::I_fucom: case host::I_fucomp:
        case host::I_fucompp: case host::I_ficom: case host::I_ficomp: case host::I_ftst:
            return true;
        default:
            return false;
    }
}

// Whether ah holds the status word of the last FPU comparison: a few
// instructions back, straight-line, `fnstsw ax` wrote eax last and no
// comparison came after it. A status word saved in another register and
// moved back (two comparisons tested in turn) does not count.
bool HoldsLastStatus(const Step& s) {
    constexpr int kLookBack = 8;
    for (int back = 1; back <= kLookBack; ++back) {
        const Instruction* in = s.Before(back);
        if (!in || in->IsJump() || in->IsCall() || IsFpuCompare(in->itype())) return false;
        if (in->itype() == host::I_fnstsw) {
            return in->opCount > 0 && in->ops[0].type == host::o_reg &&
                   RegisterIndex(RegisterNumber(in->ops[0])) == RegisterIndex(kRegEax);
        }
        if (EffectsOf(*in, s.f.hasFramePointer).writes & 1u) return false;  // eax
    }
    return false;
}

}  // namespace

// sahf after `fnstsw ax`: C0 becomes the carry (st0 below the compared
// value) and C3 the zero flag (equal), so the flags compare the two values
// of the last FPU comparison as cmp would. Any other ah is left to the
// inline-assembler fallback.
int TraceSahf(Step& s) {
    Var a, b;
    if (!HoldsLastStatus(s) || !gFpu.GetFpuFlags(1, 3, &a, &b) || b.state == kVarEmpty) {
        gRegisters.SetFlags(0, 31, 0, 0, nullptr, nullptr, nullptr, nullptr);  // they compare nothing known
        return 1;
    }
    gRegisters.SetFlags(31, 0, 0, 0, &a, &b, nullptr, nullptr);
    return 0;
}

int TraceFpu(Step& s) {
    switch (s.in.itype()) {
        case host::I_fld:
        case host::I_fild: return Load(s);
        case host::I_fst: return Store(s, false);
        case host::I_fstp: return Store(s, true);
        case host::I_fxch: return Exchange(s);
        case host::I_fistp: return StoreInteger(s);
        case host::I_fadd: return Add(s);
        case host::I_faddp: return ArithmeticPop(s, kOpAdd, false, "Faddp: ", " + ");
        case host::I_fsubp: return ArithmeticPop(s, kOpSub, false, "Fsubp: ", " - ");
        case host::I_fsubrp: return ArithmeticPop(s, kOpSub, true, "Fsubrp: ", " - ");
        case host::I_fmulp: return ArithmeticPop(s, kOpMul, false, "Fmulp: ", " * ");
        case host::I_fdivp: return ArithmeticPop(s, kOpDiv, false, "Fdivp: ", " / ");
        case host::I_fdivrp: return ArithmeticPop(s, kOpDiv, true, "Fdivrp: ", " / ");
        case host::I_fiadd: return Arithmetic(s, kOpAdd, "Fiadd: ST0 + ");
        case host::I_fsub: return Arithmetic(s, kOpSub, "Fsub: st0 + ");
        case host::I_fmul:
        case host::I_fimul: return Arithmetic(s, kOpMul, "Fmul: st0 * ");
        case host::I_fdiv:
        case host::I_fidiv: return Arithmetic(s, kOpDiv, "Fdiv: st0 / ");
        case host::I_fsubr: return Reversed(s, kOpSub, "Fsubr: ", " - st0 not found!");
        case host::I_fdivr: return Reversed(s, kOpDiv, "Fdivr: ", " / st0 not found!");
        case host::I_fldz: return Push(s, Constant(0));
        case host::I_fld1: return Push(s, Constant(0x3FF00000));
        case host::I_fchs:
            gFpu.St(0)->AppendPrefix(kOpNegate);
            gFpu.St(0)->state = kVarBuilt;
            return Finish(s, gFpu.St(0));
        case host::I_fcom:
        case host::I_fucom: return Compare(s, 0);
        case host::I_fcomp:
        case host::I_fucomp: return Compare(s, 1);
        case host::I_fcompp:
        case host::I_fucompp: return ComparePopTwice(s);
        case host::I_fnstcw: return StoreControl(s);
        case host::I_fldcw: return LoadControl(s);
        case host::I_fnstsw: return StoreStatus(s);
        default: return Error(std::string("Trace: Instruction ") + host::InsnMnemonic(s.in.itype()) + " not found!");
    }
}

}  // namespace tracer
