#include "ir/Instruction.h"

Instruction Instruction::FromHost(const host::insn_t& decoded) {
    Instruction record;
    record.insn = decoded;
    record.opCount = decoded.OperandCount();
    // Only the first OperandCount operands are copied; slots past opCount keep their defaults and
    // read as o_void.
    for (int i = 0; i < record.opCount; ++i) record.ops[i] = decoded.Operands[i];
    return record;
}

bool Instruction::IsUnconditionalTransfer() const {
    switch (insn.itype) {
    case host::I_retn:
    case host::I_retf:
    case host::I_jmp:
    case host::I_jmpfi:
    case host::I_jmpni:
        return true;
    default:
        return false;
    }
}

bool Instruction::IsJumpWithCodeTarget() const {
    return IsJump() && opCount > 0 && (ops[0].type == host::o_near || ops[0].type == host::o_far);
}

bool Instruction::HasCodeTarget() const {
    // Of the calls only I_call counts here, not callfi or callni.
    bool branch = IsJump() || insn.itype == host::I_call;
    return branch && opCount > 0 && (ops[0].type == host::o_near || ops[0].type == host::o_far);
}

bool Instruction::IsCall() const {
    return insn.itype == host::I_call || insn.itype == host::I_callfi || insn.itype == host::I_callni;
}

int32_t RegisterNumber(const host::op_t& op) {
    if (op.type != host::o_reg) return -1;
    // A dword register with reg 0 becomes 8 (eax); any other register keeps reg as it is.
    return op.reg < 8 && op.dtyp == host::dt_dword ? op.reg + 8 : op.reg;
}

int32_t FpuRegister(const host::op_t& op) { return op.type == host::o_fpreg ? op.reg : -1; }

int32_t SegmentRegister(const host::op_t& op) {
    switch (op.type) {
        case host::o_mem:
        case host::o_far:
        case host::o_near:
        case host::o_phrase:
        case host::o_displ: {
            int32_t segment = op.segreg();
            // Host segment 2 becomes 31 (ss); values 4 and above pass through unchanged.
            return segment < 4 ? segment + 29 : segment;
        }
        default:
            return -1;
    }
}

uint32_t OperandAddress(const host::op_t& op) {
    bool address = op.type == host::o_mem || op.type == host::o_far || op.type == host::o_near;
    return address ? op.addr : kNoOperandValue;
}

uint32_t OperandImmediate(const host::op_t& op) { return op.type == host::o_imm ? op.value : kNoOperandValue; }

int32_t Displacement(const host::op_t& op) { return op.type == host::o_displ ? int32_t(op.addr) : 0; }

bool IsMemoryOperand(const host::op_t& op) {
    return op.type == host::o_mem || op.type == host::o_phrase || op.type == host::o_displ;
}

bool IsStackBased(const host::op_t& op, bool hasFramePointer) {
    // Base 12 is esp and 13 ebp in the tracer numbering, so an ebp base counts only when the
    // function keeps a frame pointer.
    int base = BaseRegister(op);
    return base == 12 || (base == 13 && hasFramePointer);
}
