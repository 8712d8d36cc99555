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
