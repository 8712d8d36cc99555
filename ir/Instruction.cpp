#include "ir/Instruction.h"

#include "standin/itype.h"

vInstruction vInstruction::FromHost(const standin::insn_t& decoded) {
    vInstruction record;
    record.insn = decoded;
    record.opCount = decoded.OperandCount();
    for (int i = 0; i < record.opCount; ++i) record.ops[i] = decoded.Operands[i];
    return record;
}

bool vInstruction::IsUnconditionalTransfer() const {
    switch (insn.itype) {
    case standin::I_retn:
    case standin::I_retf:
    case standin::I_jmp:
    case standin::I_jmpfi:
    case standin::I_jmpni:
        return true;
    default:
        return false;
    }
}

bool vInstruction::IsJumpWithCodeTarget() const {
    return standin::IsJumpItype(insn.itype) && opCount > 0 &&
           (ops[0].type == standin::o_near || ops[0].type == standin::o_far);
}

bool vInstruction::HasCodeTarget() const {
    bool branch = standin::IsJumpItype(insn.itype) || insn.itype == standin::I_call;
    return branch && opCount > 0 && (ops[0].type == standin::o_near || ops[0].type == standin::o_far);
}

int BaseRegister(const standin::op_t& op) {
    if (op.type != standin::o_phrase && op.type != standin::o_displ) return -1;
    return op.specflag1 ? (op.specflag2 & 7) + 8 : op.phrase + 8;
}

int IndexRegister(const standin::op_t& op) {
    bool memory = op.type == standin::o_mem || op.type == standin::o_phrase || op.type == standin::o_displ;
    int index = (op.specflag2 >> 3) & 7;
    return memory && op.specflag1 && index != 4 ? index + 8 : -1;
}

int IndexScale(const standin::op_t& op) {
    int bits = op.specflag2 >> 6;
    return op.specflag1 && bits ? 1 << bits : 0;
}
