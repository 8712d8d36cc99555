#include "ir/Instruction.h"

#include "host/itype.h"

Instruction Instruction::FromHost(const host::insn_t& decoded) {
    Instruction record;
    record.insn = decoded;
    record.opCount = decoded.OperandCount();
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
    return host::IsJumpItype(insn.itype) && opCount > 0 &&
           (ops[0].type == host::o_near || ops[0].type == host::o_far);
}

bool Instruction::HasCodeTarget() const {
    bool branch = host::IsJumpItype(insn.itype) || insn.itype == host::I_call;
    return branch && opCount > 0 && (ops[0].type == host::o_near || ops[0].type == host::o_far);
}

int BaseRegister(const host::op_t& op) {
    if (op.type != host::o_phrase && op.type != host::o_displ) return -1;
    return op.specflag1 ? (op.specflag2 & 7) + 8 : op.phrase + 8;
}

int IndexRegister(const host::op_t& op) {
    bool memory = op.type == host::o_mem || op.type == host::o_phrase || op.type == host::o_displ;
    int index = (op.specflag2 >> 3) & 7;
    return memory && op.specflag1 && index != 4 ? index + 8 : -1;
}

int IndexScale(const host::op_t& op) {
    int bits = op.specflag2 >> 6;
    return op.specflag1 && bits ? 1 << bits : 0;
}
