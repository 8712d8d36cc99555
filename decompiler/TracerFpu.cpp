// The x87 instructions: loads, stores, exchanges, arithmetic with and
// without popping, compares and the status word. The host lists st0 first,
// so the memory or register an instruction names is its second operand.
#include "decompiler/Registers.h"
#include "decompiler/TracerSupport.h"
#include "ir/vSimpleNodes.h"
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

int Load(Step& s) {
    int k = Named(s);
    if (!s.IsMem(k)) return NotFoundOne(s, "Fld: ", k, " -> st0 not found!");
    Var value;
    if (Read(s, k, &value) < 0) return -1;
    gFpu.Push(value);
    return Finish(s, gFpu.St(0));
}

int Store(Step& s, bool pop) {
    int k = Named(s);
    if (!s.IsMem(k)) {
        if (pop) {
            gFpu.Pop();
            return Finish(s, gFpu.St(0));
        }
        return NotFoundOne(s, "Fst: st0 -> ", k, " not found!");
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

// fistp: kept as inline assembler from the last fld before it.
int StoreInteger(Step& s) {
    int k = Named(s);
    if (!s.IsMem(k)) return NotFoundOne(s, "Fistp: st0 -> ", k, " not found!");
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

// fadd: st0 + memory, or st(i) + st(j) (st(i) * 2 when i = j).
int Add(Step& s) {
    if (s.in.opCount >= 2 && s.IsMem(1)) {
        Var source;
        if (Read(s, 1, &source) < 0) return -1;
        return Apply(s, 0, kOpAdd, source);
    }
    int i = s.in.opCount >= 2 ? FpuRegister(s.Op(0)) : -1;
    int j = s.in.opCount >= 2 ? FpuRegister(s.Op(1)) : -1;
    if (i < 0 || j < 0 || !gFpu.St(i) || !gFpu.St(j)) return NotFound(s, "Fadd: ", " + ");
    if (i == j) return Apply(s, i, kOpMul, Var(2));
    Var source = *gFpu.St(j);
    return Apply(s, i, kOpAdd, source);
}

// faddp, fsubp, fmulp, fdivp: st(i) := st(i) op st(j), then pop.
int ArithmeticPop(Step& s, int binary, const char* prefix, const char* between) {
    int i = s.in.opCount >= 1 ? FpuRegister(s.Op(0)) : 1;
    int j = s.in.opCount >= 2 ? FpuRegister(s.Op(1)) : 0;
    if (i < 0 || j < 0 || !gFpu.St(i) || !gFpu.St(j)) return NotFound(s, prefix, between);
    Var source = *gFpu.St(j);
    gFpu.Combine(i, binary, source);
    gFpu.Pop();
    return Finish(s, gFpu.St(i > 0 ? i - 1 : 0));
}

// st0 := st0 op memory.
int ArithmeticMemory(Step& s, int binary, const char* prefix) {
    int k = Named(s);
    if (!s.IsMem(k)) return NotFoundOne(s, prefix, k, " not found!");
    Var source;
    if (Read(s, k, &source) < 0) return -1;
    return Apply(s, 0, binary, source);
}

// st0 := memory op st0 (the reversed subtraction and division).
int ReversedMemory(Step& s, int binary, const char* prefix, const char* ending) {
    int k = Named(s);
    if (!s.IsMem(k)) return NotFoundOne(s, prefix, k, ending);
    Var result;
    if (Read(s, k, &result, 1) < 0) return -1;
    result.Append(binary, *gFpu.St(0));
    result.state = kVarBuilt;
    *gFpu.St(0) = result;
    return Finish(s, gFpu.St(0));
}

int ComparePop(Step& s) {
    int k = Named(s);
    if (!s.IsMem(k)) return NotFoundOne(s, "Fcomp: st0 <> ", k, " not found!");
    Var value;
    if (Read(s, k, &value) < 0) return -1;
    Var a = gFpu.Pop();
    gFpu.SetFpuFlags(3, 0, 0, 0, &a, &value, &s.Op(k), nullptr);
    return Finish(s, nullptr);
}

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

}  // namespace

int TraceFpu(Step& s) {
    switch (s.in.itype()) {
        case host::I_fld:
        case host::I_fild: return Load(s);
        case host::I_fst: return Store(s, false);
        case host::I_fstp: return Store(s, true);
        case host::I_fxch: return Exchange(s);
        case host::I_fistp: return StoreInteger(s);
        case host::I_fadd: return Add(s);
        case host::I_faddp: return ArithmeticPop(s, kOpAdd, "Faddp: ", " + ");
        case host::I_fsubp: return ArithmeticPop(s, kOpSub, "Fsubp: ", " - ");
        case host::I_fmulp: return ArithmeticPop(s, kOpMul, "Fmulp: ", " * ");
        case host::I_fdivp: return ArithmeticPop(s, kOpDiv, "Fdivp: ", " / ");
        case host::I_fiadd: return ArithmeticMemory(s, kOpAdd, "Fiadd: ST0 + ");
        case host::I_fsub: return ArithmeticMemory(s, kOpSub, "Fsub: st0 + ");
        case host::I_fmul:
        case host::I_fimul: return ArithmeticMemory(s, kOpMul, "Fmul: st0 * ");
        case host::I_fdiv:
        case host::I_fidiv: return ArithmeticMemory(s, kOpDiv, "Fdiv: st0 / ");
        case host::I_fsubr: return ReversedMemory(s, kOpSub, "Fsubr: ", " - st0 not found!");
        case host::I_fdivr: return ReversedMemory(s, kOpDiv, "Fdivr: ", " / st0 not found!");
        case host::I_fchs:
            gFpu.St(0)->AppendPrefix(kOpNegate);
            gFpu.St(0)->state = kVarBuilt;
            return Finish(s, gFpu.St(0));
        case host::I_fcomp: return ComparePop(s);
        case host::I_fcompp: return ComparePopTwice(s);
        case host::I_fnstsw: return StoreStatus(s);
        default: return Error(std::string("Trace: Instruction ") + host::InsnMnemonic(s.in.itype()) + " not found!");
    }
}

}  // namespace tracer
