// Moves and the stack: mov, movsx, movzx, lea, push, pop, leave, cdq, and the
// debug break int3.
#include "decompiler/Registers.h"
#include "decompiler/TracerSupport.h"
#include "ir/InstructionText.h"
#include "ir/vCall.h"
#include "operands/ResolveOperand.h"
#include "vars/VarOperator.h"

namespace tracer {

int TraceMov(Step& s) {
    if (s.in.opCount < 2) return NotFound(s, "Mov: ", " = ");
    bool toReg = s.IsReg(0), toMem = s.IsMem(0);
    bool fromReg = s.IsReg(1), fromImm = s.IsImm(1), fromMem = s.IsMem(1);
    // r,r  r,mem  r,imm  mem,r  mem,imm
    if (!(toReg && (fromReg || fromImm || fromMem)) && !(toMem && (fromReg || fromImm))) {
        return NotFound(s, "Mov: ", " = ");
    }
    if (toReg && fromReg && s.Reg(0) == kRegEsp && s.Reg(1) == kRegEbp && s.f.hasFramePointer) {
        s.f.stack.PopToFrame();
        s.f.lastValue = nullptr;
    }
    Var value;
    if (Read(s, 1, &value) < 0) return -1;
    return Write(s, 0, value, &s.Op(1));
}

namespace {

// The value of a 32-bit register (8 eax .. 15 edi), read as an operand.
Var ReadRegister(Step& s, int32_t number) {
    host::op_t reg;
    reg.type = host::o_reg;
    reg.dtyp = host::dt_dword;
    reg.reg = uint16_t(number - 8);
    Var value;
    Read(s, reg, &value);
    return value;
}

// `lea esp, [base + d]`: the stack pointer moves to the entry at that place.
int MoveStackPointer(Step& s) {
    const host::op_t& source = s.Op(1);
    bool spBased = BaseRegister(source) == kRegEsp;
    int32_t index = s.f.stack.SlotIndex(Displacement(source), true, spBased);
    if (index < 0) return -1;
    // The entry at the address becomes the top.
    int32_t depth = s.f.stack.Depth();
    s.f.lastValue = nullptr;
    if (index + 1 < depth) s.f.stack.PopN(depth - index - 1);
    else if (index + 1 > depth && !s.f.stack.PushEmpty(index + 1 - depth)) return -1;
    return 0;
}

}  // namespace

int TraceLea(Step& s) {
    auto notFound = [&]() {
        std::string message = "Lea: ";
        message += OperandTypeName(s.Type(1));
        message += " -> ";
        message += OperandTypeName(s.Type(0));
        return Error(message + " not found!");
    };
    if (s.in.opCount < 2 || !s.IsReg(0) || !s.IsMem(1)) return notFound();
    const host::op_t& source = s.Op(1);
    if (s.Reg(0) == kRegEsp && IsFrameSlot(source, s.f.hasFramePointer)) {
        return MoveStackPointer(s);
    }
    Var address;
    if (IsFrameSlot(source, s.f.hasFramePointer)) {
        // The address of the slot's variable.
        if (Read(s, 1, &address) < 0) return -1;
        address.addressing = kAddrAddress;
        address.wholeObject = 1;
    } else if (source.type == host::o_mem && !source.specflag1) {
        // The address of a global: resolved as the immediate it is.
        host::op_t immediate = source;
        immediate.type = host::o_imm;
        immediate.value = source.addr;
        immediate.dtyp = host::dt_dword;
        if (Read(s, immediate, &address) < 0) return -1;
    } else {
        // base + index * scale + displacement. Operand resolution's address
        // mode (member and element addresses of typed pointers) takes this
        // over once it exists.
        bool have = false;
        auto add = [&](const Var& part) {
            if (!have) address = part;
            else address.Append(kOpAdd, part);
            have = true;
        };
        if (BaseRegister(source) >= 0) add(ReadRegister(s, BaseRegister(source)));
        if (IndexRegister(source) >= 0) {
            Var index = ReadRegister(s, IndexRegister(source));
            if (IndexScale(source)) index.Append(kOpMul, IndexScale(source));
            add(index);
        }
        int32_t displacement = source.type == host::o_displ || source.type == host::o_mem ? int32_t(source.addr) : 0;
        if (!have) add(Var(displacement));
        else if (displacement > 0) address.Append(kOpAdd, displacement);
        else if (displacement < 0) address.Append(kOpSub, int32_t(0u - uint32_t(displacement)));
        address.state = have ? kVarBuilt : kVarSet;
    }
    return Write(s, 0, address, &source);
}

int TracePush(Step& s) {
    if (s.in.opCount < 1 || !(s.Type(0) == host::o_reg || s.IsImm(0) || s.IsMem(0))) {
        return NotFound(s, "Push: ", nullptr);
    }
    Var value;
    if (Read(s, 0, &value) < 0) return -1;
    s.f.lastValue = nullptr;
    if (!s.f.stack.PushValue(value)) return -1;
    s.f.lastValue = s.f.stack.Entry(s.f.stack.Depth() - 1);
    return 0;
}

int TracePop(Step& s) {
    if (s.in.opCount < 1 || !s.IsReg(0)) return NotFound(s, "Pop: ", nullptr);
    Var* reg = gRegisters.Reg(s.Reg(0));
    *reg = s.f.stack.Pop();
    gRegisters.SetRegisterState(s.Reg(0), kVarEmpty);
    s.f.lastValue = reg;
    return 0;
}

int TraceLeave(Step& s) {
    // mov esp, ebp; pop ebp
    s.f.lastValue = nullptr;
    s.f.stack.PopToFrame();
    *gRegisters.Reg(kRegEbp) = s.f.stack.Pop();
    gRegisters.SetRegisterState(kRegEbp, kVarEmpty);
    return 0;
}

int TraceCdq(Step& s) {
    gRegisters.MarkRegisterRead(kRegEax, true);
    gRegisters.SetRegisterConstant(kRegEdx, 0);
    s.f.lastValue = gRegisters.Reg(kRegEdx);
    return 0;
}

int TraceInt3(Step& s) {
    if (s.compiling) return 0;
    Append(&s.f.nodes, new vCall(kNodeInline, s.at, s.at, kAdjustNotStart, kInlineDebugBreak));
    s.f.blockStart = s.at + 1;
    return 0;
}

}  // namespace tracer
