#include "decompiler/Tracer.h"

#include "decompiler/Registers.h"
#include "decompiler/vFunction.h"
#include "messages/zMessage.h"
#include "ir/InstructionText.h"
#include "host/itype.h"

namespace {

using host::op_t;

int32_t Displacement(const op_t& op) { return op.type == host::o_displ ? int32_t(op.addr) : 0; }

bool IsMemory(const op_t& op) {
    return op.type == host::o_mem || op.type == host::o_phrase || op.type == host::o_displ;
}

// A value for memory outside the frame. Operand resolution gives it its
// variable, member or element; until then it is the operand's text.
Var MemoryValue(const op_t& op) {
    Var value(OperandText(op, true), kVarName);
    value.dataType = op.dtyp;
    value.state = kVarSet;
    return value;
}

int NotFound(const char* prefix, const Instruction& in, const char* between) {
    std::string message = prefix;
    message += OperandTypeName(in.opCount > 0 ? in.ops[0].type : 0);
    if (in.opCount > 1) {
        message += between;
        message += OperandTypeName(in.ops[1].type);
    }
    gMessage.Message(kMsgError, message + " not found!");
    return -1;
}

// The value a source operand reads: a register, a constant, a stack slot
// or memory. False for an operand that carries no value.
bool SourceValue(vFunction& f, const op_t& op, Var* out) {
    bool spBased = false;
    if (op.type == host::o_reg) {
        Var* reg = gRegisters.Reg(op);
        if (!reg) {
            // A segment register: its value is not emulated.
            *out = Var(RegisterName(RegisterNumber(op)), kVarRegister);
            out->state = kVarUnknown;
            return true;
        }
        *out = *reg;
        gRegisters.MarkRegisterRead(RegisterNumber(op), true);
        return true;
    }
    if (op.type == host::o_imm) {
        *out = Var(int32_t(op.value));
        out->state = kVarSet;
        return true;
    }
    if (IsStackOperand(f, op, &spBased)) {
        // An offset outside the emulated stack reads as no slot: the value
        // is then the operand itself.
        if (Var* slot = f.stack.ReadSlot(Displacement(op), spBased)) {
            *out = *slot;
            return true;
        }
    }
    if (IsMemory(op)) {
        *out = MemoryValue(op);
        return true;
    }
    return false;
}

int TracePush(vFunction& f, const Instruction& in) {
    Var value;
    if (in.opCount < 1 || !SourceValue(f, in.ops[0], &value)) return NotFound("Push: ", in, "");
    f.lastValue = nullptr;
    if (!f.stack.PushValue(value)) return -1;
    f.lastValue = f.stack.Entry(f.stack.Depth() - 1);
    return 0;
}

int TracePop(vFunction& f, const Instruction& in) {
    if (in.opCount < 1 || in.ops[0].type != host::o_reg || !gRegisters.Reg(in.ops[0])) {
        return NotFound("Pop: ", in, "");
    }
    Var* reg = gRegisters.Reg(in.ops[0]);
    *reg = f.stack.Pop();
    reg->state = kVarEmpty;
    f.lastValue = reg;
    return 0;
}

int TraceMov(vFunction& f, const Instruction& in) {
    if (in.opCount < 2) return NotFound("Mov: ", in, " = ");
    const op_t& destination = in.ops[0];
    const op_t& source = in.ops[1];
    bool spBased = false;
    if (destination.type == host::o_reg && gRegisters.Reg(destination)) {
        int32_t target = RegisterNumber(destination);
        if (source.type == host::o_reg) {
            int32_t from = RegisterNumber(source);
            if (target == kRegEsp && from == kRegEbp && f.hasFramePointer) f.stack.PopToFrame();
            gRegisters.CopyRegister(destination, from);
        } else if (source.type == host::o_imm) {
            gRegisters.SetRegisterConstant(target, int32_t(source.value));
        } else if (IsMemory(source)) {
            Var value;
            if (!SourceValue(f, source, &value)) return -1;
            gRegisters.SetRegister(destination, value, 0, 0);
        } else {
            return NotFound("Mov: ", in, " = ");
        }
        f.lastValue = gRegisters.Reg(destination);
        return 0;
    }
    if (IsMemory(destination) && (source.type == host::o_reg || source.type == host::o_imm)) {
        Var value;
        if (!SourceValue(f, source, &value)) return NotFound("Mov: ", in, " = ");
        if (IsStackOperand(f, destination, &spBased) && f.stack.StoreToSlot(f, destination, value, spBased)) {
            f.lastValue = f.stack.SlotVar(Displacement(destination), spBased);
        }
        // Stores into other memory become store records with operand resolution.
        return 0;
    }
    return NotFound("Mov: ", in, " = ");
}

// add and sub: `esp` arithmetic moves the emulated stack; a register or
// stack slot is combined with the source.
int TraceAddSub(vFunction& f, const Instruction& in, int binary) {
    const char* prefix = binary == kOpAdd ? "Add: " : "Sub: ";
    const char* between = binary == kOpAdd ? " + " : " - ";
    if (in.opCount < 2) return NotFound(prefix, in, between);
    const op_t& destination = in.ops[0];
    const op_t& source = in.ops[1];
    gRegisters.SetFlags(31, 0, 0, 0, nullptr, nullptr, &in.ops[0], &in.ops[1]);
    if (RegisterNumber(destination) == kRegEsp && source.type == host::o_imm) {
        int64_t words = int64_t(int32_t(source.value)) / 4;
        if (binary == kOpAdd) words = -words;
        // A 32-bit immediate gives at most 2^29 words; the stack's limit
        // bounds growing, its depth shrinking.
        f.lastValue = nullptr;  // it may be an entry that goes
        if (words > 0) return f.stack.PushEmpty(int32_t(words)) ? 0 : -1;
        f.stack.PopN(int32_t(-words));
        return 0;
    }
    Var value;
    if (!SourceValue(f, source, &value)) return NotFound(prefix, in, between);
    bool spBased = false;
    if (destination.type == host::o_reg && gRegisters.Reg(destination)) {
        gRegisters.Combine(RegisterNumber(destination), binary, value);
        f.lastValue = gRegisters.Reg(destination);
        return 0;
    }
    Var* slot = IsStackOperand(f, destination, &spBased) ? f.stack.ReadSlot(Displacement(destination), spBased)
                                                         : nullptr;
    if (slot) {
        Var combined = *slot;
        combined.Append(binary, value);
        combined.state = kVarBuilt;
        f.stack.StoreToSlot(f, destination, combined, spBased);
        f.lastValue = f.stack.SlotVar(Displacement(destination), spBased);
        return 0;
    }
    // Memory destinations become store records with operand resolution.
    return 0;
}

}  // namespace

bool IsStackOperand(const vFunction& function, const host::op_t& op, bool* stackPointerBased) {
    // An indexed frame access needs operand resolution to find its element;
    // until then it is memory.
    if (IndexRegister(op) >= 0) return false;
    int base = BaseRegister(op);
    bool sp = base == kRegEsp;
    if (stackPointerBased) *stackPointerBased = sp;
    return sp || (base == kRegEbp && function.hasFramePointer);
}

int TraceInstruction(vFunction& function, const Instruction& instruction) {
    switch (instruction.itype()) {
        case host::I_push:
            return TracePush(function, instruction);
        case host::I_pop:
            return TracePop(function, instruction);
        case host::I_mov:
        case host::I_movsx:
        case host::I_movzx:
            return TraceMov(function, instruction);
        case host::I_add:
            return TraceAddSub(function, instruction, kOpAdd);
        case host::I_sub:
            return TraceAddSub(function, instruction, kOpSub);
        default:
            // The handlers of the other instructions are still to come; until
            // then they leave the machine unchanged.
            return 0;
    }
}

const Instruction* TraceOne(vFunction& function) {
    int32_t at = gCurrentInstruction;
    if (at < 0 || at >= int32_t(function.instructions.size())) return nullptr;
    const Instruction& instruction = function.instructions[size_t(at)];
    if (function.failed) return &instruction;
    if (size_t(at) < function.jumpMap.size()) {
        const JumpRecord& record = function.jumpMap[size_t(at)];
        if (record.kind == kJumpSavePoint) {
            for (int32_t i = 0; i < record.saves; ++i) function.stack.SaveState(function);
        } else if (record.kind == kJumpRestorePoint) {
            function.stack.RestoreStack(function, instruction);
        }
    }
    if (TraceInstruction(function, instruction) < 0) function.failed = true;
    return &instruction;
}
