// The decompiler's record of one decoded instruction: the host's decoded
// instruction, copied at once after decoding, with the number of its leading
// operands that are present and a copy of those operands. Every reader uses
// the copy (`ops`), never the host's global.
#pragma once

#include <cstdint>

#include "host/insn.h"
#include "operands/OperandFacts.h"

struct Instruction {
    host::insn_t insn;
    int32_t opCount = 0;
    host::op_t ops[host::kMaxOperands];

    // Copies the host's record of the instruction decoded last.
    static Instruction FromHost(const host::insn_t& decoded);

    uint32_t ea() const { return insn.ea; }
    uint16_t itype() const { return insn.itype; }
    uint32_t end() const { return insn.ea + insn.size; }
    // Return, far return, direct jump, far or near indirect jump.
    bool IsUnconditionalTransfer() const;
    // A jump (conditional or not) or call whose first operand is a code address.
    bool HasCodeTarget() const;
    // A jump of the jump class (53..89) whose first operand is a code address.
    bool IsJumpWithCodeTarget() const;
};
