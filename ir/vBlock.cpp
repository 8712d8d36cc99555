/*
 * Names for node kinds and adjust states, and the structural equality behind vBlock::IsSame.
 * SameOperand compares one operand pair, SameInstruction compares instruction type, operand count
 * and each operand through SameOperand, and IsSame walks two nodes' instruction runs in step over
 * the function's instruction table.
 */
#include "ir/vBlock.h"

#include "host/insn.h"

namespace {

// Indexed by the NodeKind value, so the entries follow the enum's order; a new kind needs its name
// here and a larger kNodeKindCount.
constexpr const char* kKindNames[kNodeKindCount] = {
    "PROLOG", "ASSIGN", "CALL",     "INLINE",   "IFELSE", "?:",      "RETURN",  "SWITCH",      "DOWHILE",
    "WHILE",  "FOR",    "IF",       "ELSE",     "JMP",    "CASE",    "BREAK",   "CONTINUE",    "GOTO",
    "DEFAULT", "IFDATA", "DUMMY",   "TAIL",     "HARD_SWITCH", "LABEL", "CATCH", "ASM",
};

constexpr const char* kAdjustNames[] = {"DONE", "NOT_START", "NOT_END", "NOT_ALL"};

bool ValidIndex(int64_t index, const std::vector<Instruction>& instructions) {
    return index >= 0 && index < static_cast<int64_t>(instructions.size());
}

}  // namespace

bool SameOperand(const host::op_t* first, const host::op_t* second) {
    if (!first || !second) return false;
    const host::op_t& a = *first;
    const host::op_t& b = *second;
    if (a.type != b.type || a.dtyp != b.dtyp) return false;
    switch (a.type) {
        case host::o_reg: return RegisterNumber(a) == RegisterNumber(b);
        case host::o_imm: return a.value == b.value;
        case host::o_mem:
        case host::o_near:
        case host::o_far:
        case host::o_phrase:
        case host::o_displ:
            return a.addr == b.addr && BaseRegister(a) == BaseRegister(b) && IndexRegister(a) == IndexRegister(b) &&
                   IndexScale(a) == IndexScale(b);
        default: return true;
    }
}

const char* NodeKindName(int kind) { return kind >= 0 && kind < kNodeKindCount ? kKindNames[kind] : "?"; }

// kAdjustNotAll is 3, the last index of kAdjustNames.
const char* AdjustName(int adjust) { return adjust >= 0 && adjust <= kAdjustNotAll ? kAdjustNames[adjust] : "?"; }

bool SameInstruction(const Instruction& a, const Instruction& b) {
    if (a.opCount != b.opCount || a.itype() != b.itype()) return false;
    // The kMaxOperands bound keeps a large opCount from reading past the ops array; operands
    // beyond it are not compared.
    for (int i = 0; i < a.opCount && i < host::kMaxOperands; ++i)
        if (!SameOperand(&a.ops[i], &b.ops[i])) return false;
    return true;
}

bool vBlock::IsSame(const vBlock& other, const std::vector<Instruction>& instructions) const {
    if (Kind != other.Kind) return false;
    // Computed in 64 bits so that End minus Start cannot overflow int32. End is inclusive: Start 5
    // and End 7 give length 2, and the loop compares three instruction pairs. A negative length
    // makes a node differ even from itself.
    int64_t length = int64_t{End} - Start;
    if (length != int64_t{other.End} - other.Start || length < 0) return false;
    for (int64_t i = 0; i <= length; ++i) {
        int64_t mine = Start + i;
        int64_t theirs = other.Start + i;
        // An index outside the table makes the nodes differ instead of reading out of bounds.
        if (!ValidIndex(mine, instructions) || !ValidIndex(theirs, instructions)) return false;
        if (!SameInstruction(instructions[static_cast<size_t>(mine)], instructions[static_cast<size_t>(theirs)]))
            return false;
    }
    return true;
}
