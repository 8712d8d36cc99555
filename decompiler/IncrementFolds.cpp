#include "decompiler/IncrementFolds.h"

#include <vector>

#include "decompiler/BuilderSupport.h"
#include "decompiler/Registers.h"
#include "ir/vAssign.h"
#include "ir/vCall.h"

namespace {

using Code = std::vector<Instruction>;

// The second operand, or null when the instruction has fewer than two.
const host::op_t* Second(const Instruction& in) { return in.opCount >= 2 ? &in.ops[1] : nullptr; }
int32_t FirstRegister(const Instruction& in) { return in.opCount >= 1 ? RegisterNumber(in.ops[0]) : -1; }
int32_t SecondRegister(const Instruction& in) { return in.opCount >= 2 ? RegisterNumber(in.ops[1]) : -1; }

const Instruction* At(const Code& code, int32_t i) {
    return i >= 0 && size_t(i) < code.size() ? &code[size_t(i)] : nullptr;
}

// Walks from `from` in steps of `step` to the first instruction `match`
// accepts. Gives up (-1) at a call instruction, at a jump when `stopAtJump`,
// and at either end of the table.
template <typename Match>
int32_t Search(const Code& code, int32_t from, int step, bool stopAtJump, Match match) {
    for (int32_t i = from; i >= 0 && size_t(i) < code.size(); i += step) {
        const Instruction& in = code[size_t(i)];
        if (in.IsCall() || (stopAtJump && in.IsJump())) return -1;
        if (match(in)) return i;
    }
    return -1;
}

// `add reg, 1` or `sub reg, 1` (of the given type).
bool StepsByOne(const Instruction& in, uint16_t itype) {
    const host::op_t* second = Second(in);
    return in.itype() == itype && second && second->type == host::o_imm && OperandImmediate(*second) == 1;
}
bool StepsByOne(const Instruction& in) { return StepsByOne(in, host::I_add) || StepsByOne(in, host::I_sub); }

// The first instruction from `from` on, before any jump, that stores the
// register `reg` (its second operand), or -1.
int32_t StoreOf(const Code& code, int32_t from, int32_t reg) {
    return Search(code, from, 1, true, [reg](const Instruction& in) { return SecondRegister(in) == reg; });
}

// The nearest instruction at or before `from` that reads `operand` as its
// second operand, or -1.
int32_t ReaderBefore(const Code& code, int32_t from, const host::op_t* operand) {
    return Search(code, from, -1, false, [operand](const Instruction& in) { return SameOperand(Second(in), operand); });
}

bool WritesFirstOperand(uint16_t itype) {
    switch (itype) {
        case host::I_mov:
        case host::I_movsx:
        case host::I_movzx:
        case host::I_lea:
        case host::I_add:
        case host::I_sub:
        case host::I_xor:
            return true;
        default:
            return false;
    }
}

// The innermost CALL node that covers instruction n.
const vCall* CallCovering(vFunction& function, int32_t n) {
    const vCall* found = nullptr;
    for (NodeLink* link = TopContaining(function, n); link;) {
        if (link->Node->Kind == kNodeCall) found = static_cast<const vCall*>(link->Node);
        NodeLink* child = link->Child;
        while (child && !(child->Node->Start <= n && n <= child->Node->End)) child = child->Next;
        link = child;
    }
    return found;
}

// The writer of register `reg`, searched backwards from `from`: the nearest
// mov, movsx, movzx, lea, add, sub or xor into the register's family, or the
// Start of the CALL node whose result is that very register when a call
// instruction comes first; -1 when there is none.
int32_t WriterOf(vFunction& function, int32_t reg, int32_t from) {
    const int family = RegisterIndex(reg);
    if (family < 0) return -1;
    const Code& code = function.instructions;
    for (int32_t i = from; i >= 0 && size_t(i) < code.size(); --i) {
        const Instruction& in = code[size_t(i)];
        if (in.IsCall()) {
            const vCall* call = CallCovering(function, i);
            return call && call->RetValue && call->ResultRegister == reg ? call->Start : -1;
        }
        if (WritesFirstOperand(in.itype()) && RegisterIndex(FirstRegister(in)) == family) return i;
    }
    return -1;
}

// The slot record whose accesses include instruction n.
const StackSlotRecord* SlotAccessedAt(const vFunction& function, int32_t n) {
    for (const auto* records : {&function.stack.localRecords, &function.stack.argRecords}) {
        for (const StackSlotRecord& record : *records)
            for (const auto& access : record.accesses)
                if (access.second == n) return &record;
    }
    return nullptr;
}

}  // namespace

int FoldIncrementIntoCondition(vFunction& function, const vAssign& assign, const vIfElse& condition) {
    const Code& code = function.instructions;
    const int32_t c = condition.End - 1;
    const Instruction* compare = At(code, c);
    if (!compare) return 0;

    // The instruction that gave the compared register its value.
    // It must lie inside the assignment, so that the compared value is traced
    // together with the increment and not taken from a register variable.
    int32_t d = -1;
    if (int32_t reg = FirstRegister(*compare); reg >= 0) d = WriterOf(function, reg, c);
    if (d < 0)
        if (int32_t reg = SecondRegister(*compare); reg >= 0) d = WriterOf(function, reg, c);
    if (d < 0 || d < assign.Start) return 0;

    // The increment (or decrement) by one, not before that writer.
    auto nearest = [&](uint16_t itype) {
        return Search(code, c, -1, false, [itype](const Instruction& in) { return StepsByOne(in, itype); });
    };
    int32_t a = nearest(host::I_add);
    if (a < 0 || a < d) a = nearest(host::I_sub);
    if (a < 0 || a < d) return 0;
    const int32_t r = FirstRegister(code[size_t(a)]);
    if (r < 0) return 0;

    // Loaded from X right before the increment and stored back into X by the
    // assignment's own instruction.
    const int32_t store = StoreOf(code, a + 1, r);
    const Instruction* load = At(code, a - 1);
    if (store < 0 || store != assign.End || !load) return 0;
    const host::op_t* x = &code[size_t(store)].ops[0];
    if (FirstRegister(*load) != r || !SameOperand(Second(*load), x)) return 0;

    // An earlier read of X: the compared copy of the old value. Without one
    // the compared register must be the incremented one.
    const int32_t before = ReaderBefore(code, a - 2, x);
    if (before < 0) return d == a ? 1 : 0;
    return before == d ? 2 : 0;
}

int32_t IncrementSource(const vFunction& function, int32_t e) {
    const Code& code = function.instructions;
    const Instruction* step = At(code, e - 1);
    const Instruction* load = At(code, e - 2);
    if (!step || !load || !StepsByOne(*step)) return -1;
    const int32_t r = FirstRegister(*step);
    if (r < 0) return -1;
    const int32_t store = StoreOf(code, e, r);
    if (store < 0 || FirstRegister(*load) != r) return -1;
    const host::op_t* x = Second(*load);
    if (!SameOperand(&code[size_t(store)].ops[0], x)) return -1;
    // e - 3 is where a debug build keeps its copy of the old value.
    return ReaderBefore(code, e - 4, x);
}

bool FoldIncrementIntoReturn(vFunction& function, vAssign& assign) {
    const int32_t p = IncrementSource(function, assign.End);
    if (p < 0) return false;
    // eax must still hold the value loaded at p: no pair before p is met
    // before its last write, and that write is not after the increment's load.
    const Array<AccessEntry>& history = gRegisters.history[size_t(RegisterIndex(kRegEax))];
    for (int k = history.Count() - 1; k >= 0; --k) {
        const auto [state, at] = history[k];
        if (state == kVarSet || state == kVarBuilt) {
            if (at > assign.End - 2) return false;
            break;
        }
        if (at < p) return false;
    }
    assign.Print = 2;
    return true;
}

bool FoldIncrementIntoCall(vFunction& function, vAssign& assign, const vAssign& previous) {
    const Code& code = function.instructions;
    const int32_t p = IncrementSource(function, assign.End);
    if (p < 0 || previous.Type != kAssignLocal || p < previous.Start || p > previous.End) return false;

    // p loads the old value into q, p + 1 copies q into the temporary Y.
    const Instruction* copy = At(code, p + 1);
    const int32_t q = FirstRegister(code[size_t(p)]);
    if (!copy || q < 0 || SecondRegister(*copy) != q) return false;
    const host::op_t* y = &copy->ops[0];
    if (!IsStackBased(*y, function.stack.framePointer != 0)) return false;

    // The temporary is read once, after the increment: the argument.
    const int32_t u = Search(code, p + 3, 1, false, [y](const Instruction& in) { return SameOperand(Second(in), y); });
    if (u < 0 || u <= assign.End - 2) return false;
    const StackSlotRecord* slot = SlotAccessedAt(function, p + 1);
    if (!slot || slot->accesses.Count() != 2 || slot->accesses[0].second != p + 1 || slot->accesses[1].second != u)
        return false;
    assign.Print = 2;
    return true;
}
