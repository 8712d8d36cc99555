/*
 * Backward and forward scans over the instruction table, each built on one walker that stops at
 * the function's ends and at call instructions. The searches differ only in the predicate:
 * instruction kind, first-operand register, second-operand register or immediate, or an operand
 * equal to a given one. FindRegisterDef alone treats a call as a possible definition, answering
 * with the CALL node that yields the register's value. InstructionIndex maps an address back to a
 * table index by binary search.
 */
#include "decompiler/InstructionSearch.h"

#include <algorithm>

#include "decompiler/Registers.h"
#include "decompiler/vFunction.h"
#include "ir/NodeLink.h"
#include "ir/vBlock.h"
#include "ir/vCall.h"

namespace search {

namespace {

// Compares by register index, so al, ax and eax all match eax; an operand that is not a register
// has a negative number and never matches.
bool SameRegister(const host::op_t& op, int32_t reg) {
    const int32_t number = RegisterNumber(op);
    return number >= 0 && RegisterIndex(number) >= 0 && RegisterIndex(number) == RegisterIndex(reg);
}

bool FirstIsRegister(const Instruction& in, int32_t reg) { return in.opCount >= 1 && SameRegister(in.ops[0], reg); }

// Walks from the neighbour of `current` in the direction; `match` decides.
// A call instruction ends the walk with `atCall(i)`.
template <typename Match, typename AtCall>
int32_t Walk(const vFunction& f, int32_t current, Direction direction, Match match, AtCall atCall) {
    const auto count = int32_t(f.instructions.size());
    const int32_t step = direction == Direction::kBackward ? -1 : 1;
    for (int32_t i = current + step; i >= 0 && i < count; i += step) {
        const Instruction& in = f.instructions[size_t(i)];
        // The call test comes before `match`, so a call instruction is never itself a match.
        if (in.IsCall()) return atCall(i);
        if (match(in)) return i;
    }
    return -1;
}

template <typename Match>
int32_t Walk(const vFunction& f, int32_t current, Direction direction, Match match) {
    return Walk(f, current, direction, match, [](int32_t) { return -1; });
}

}  // namespace

// Only these kinds count as writes, and only through the first operand; a pop or an xchg into the
// register is passed over.
int32_t FindRegisterDef(const vFunction& f, int32_t current, int32_t reg) {
    auto writes = [reg](const Instruction& in) {
        switch (in.itype()) {
            case host::I_mov: case host::I_movzx: case host::I_movsx: case host::I_lea:
            case host::I_add: case host::I_sub: case host::I_xor:
                return FirstIsRegister(in, reg);
            default:
                return false;
        }
    };
    // The first CALL node in the list whose instruction range covers the call decides. It gives
    // its start when it returns a value in a register of the same index, else -1; when no node
    // covers the call the result is also -1.
    auto atCall = [&f, reg](int32_t i) -> int32_t {
        for (const NodeLink* link = f.nodes.Next; link; link = link->Next) {
            const auto* call = dynamic_cast<const vCall*>(link->Node);
            if (call && call->Kind == kNodeCall && call->Start <= i && i <= call->End)
                return call->RetValue && RegisterIndex(call->ResultRegister) == RegisterIndex(reg) ? call->Start : -1;
        }
        return -1;
    };
    return Walk(f, current, Direction::kBackward, writes, atCall);
}

int32_t FindOperandDef(const vFunction& f, int32_t current, const host::op_t& operand) {
    return Walk(f, current, Direction::kBackward, [&operand](const Instruction& in) {
        switch (in.itype()) {
            case host::I_mov: case host::I_movzx: case host::I_lea: case host::I_add:
                return in.opCount >= 1 && SameOperand(&in.ops[0], &operand);
            default:
                return false;
        }
    });
}

int32_t FindCompare(const vFunction& f, int32_t current, int32_t reg) {
    return FindKindReg(f, current, host::I_cmp, reg, Direction::kBackward);
}

int32_t FindCompareOfOperand(const vFunction& f, int32_t current, const host::op_t& operand) {
    return Walk(f, current, Direction::kBackward, [&operand](const Instruction& in) {
        return in.itype() == host::I_cmp && in.opCount >= 1 && SameOperand(&in.ops[0], &operand);
    });
}

int32_t FindKind(const vFunction& f, int32_t current, uint16_t itype, Direction direction) {
    return Walk(f, current, direction, [itype](const Instruction& in) { return in.itype() == itype; });
}

int32_t FindKindReg(const vFunction& f, int32_t current, uint16_t itype, int32_t reg, Direction direction) {
    return Walk(f, current, direction,
                [itype, reg](const Instruction& in) { return in.itype() == itype && FirstIsRegister(in, reg); });
}

// A -1 leaves that operand free, yet both operands must still be registers: with first -1 and
// second ecx, cmp eax, ecx matches but cmp [ebp-4], ecx does not.
int32_t FindKindRegReg(const vFunction& f, int32_t current, uint16_t itype, int32_t first, int32_t second,
                       Direction direction) {
    return Walk(f, current, direction, [=](const Instruction& in) {
        if (in.itype() != itype || in.opCount < 2) return false;
        if (first >= 0 && !SameRegister(in.ops[0], first)) return false;
        if (second >= 0 && !SameRegister(in.ops[1], second)) return false;
        return RegisterNumber(in.ops[0]) >= 0 && RegisterNumber(in.ops[1]) >= 0;
    });
}

int32_t FindKindRegImm(const vFunction& f, int32_t current, uint16_t itype, int32_t reg, uint32_t value,
                       Direction direction) {
    // The immediate is compared after truncation to 32 bits.
    return Walk(f, current, direction, [=](const Instruction& in) {
        return in.itype() == itype && in.opCount >= 2 && FirstIsRegister(in, reg) &&
               in.ops[1].type == host::o_imm && uint32_t(in.ops[1].value) == value;
    });
}

// Needs the table sorted by address; an address inside an instruction or past the last one gives
// -1.
int32_t InstructionIndex(const vFunction& f, uint32_t address) {
    auto it = std::lower_bound(f.instructions.begin(), f.instructions.end(), address,
                               [](const Instruction& in, uint32_t a) { return in.ea() < a; });
    return it != f.instructions.end() && it->ea() == address ? int32_t(it - f.instructions.begin()) : -1;
}

}  // namespace search
