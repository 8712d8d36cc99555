// IFELSE nodes: the conditional jump becomes one `vCppCondition`, its
// relation read from the jump and its values from the flags the compare
// left (the x87 status-word idiom included); and the hand-over of a chain's
// conditions to the compound statement that owns them.
#include <string>

#include "cpp/vCppExp.h"
#include "decompiler/NodeCompilers.h"
#include "decompiler/Registers.h"
#include "decompiler/Tracer.h"
#include "decompiler/vFunction.h"
#include "host/itype.h"
#include "ir/NodeLink.h"
#include "ir/vIfElse.h"
#include "messages/zMessage.h"
#include "operands/Members.h"
#include "operands/ResolveOperand.h"
#include "operands/TypeWalk.h"
#include "symbols/vSymType.h"
#include "vars/VarOperator.h"

namespace nodecompile {

namespace {

constexpr int32_t kNoRelation = -1;

// A conditional jump's relation and the flag slot its compared values come
// from. `js` is the negation partner of `jns`: "<" against 0.
struct JumpRule {
    int32_t relation = kNoRelation;
    int32_t flag = 0;
};

JumpRule RuleOf(uint16_t itype) {
    switch (itype) {
        case host::I_jz: return {kRelEqual, kFlagZF};
        case host::I_jnz: return {kRelNotEqual, kFlagZF};
        case host::I_jl: return {kRelLess, kFlagSF};
        case host::I_jb: return {kRelLess, kFlagCF};
        case host::I_jle: return {kRelLessEqual, kFlagZF};
        case host::I_jbe: return {kRelLessEqual, kFlagZF};
        case host::I_jg: return {kRelGreater, kFlagZF};
        case host::I_ja: return {kRelGreater, kFlagCF};
        case host::I_jge: return {kRelGreaterEqual, kFlagSF};
        case host::I_jns: return {kRelGreaterEqual, kFlagSF};
        case host::I_jnb: return {kRelGreaterEqual, kFlagCF};
        case host::I_js: return {kRelLess, kFlagSF};
        default: return {};
    }
}

bool IsUnconditional(uint16_t itype) { return itype == host::I_jmp || itype == host::I_jmpshort; }

std::string Mnemonic(uint16_t itype) { return host::InsnMnemonic(itype); }

// The comparison on the x87 condition bits that `test ah, mask` and a `jz`
// or `jnz` make: C0 (0x01) is "below", C3 (0x40) "equal".
int32_t FpuRelation(int32_t relation, int32_t mask) {
    const int32_t column = mask == 0x01 ? 0 : mask == 0x40 ? 1 : mask == 0x41 ? 2 : -1;
    if (column < 0 || (relation != kRelEqual && relation != kRelNotEqual)) return kNoRelation;
    static constexpr int32_t kTable[2][3] = {
        {kRelGreaterEqual, kRelNotEqual, kRelGreater},
        {kRelLess, kRelEqual, kRelLessEqual},
    };
    return kTable[relation][column];
}

// The x87 status word `fnstsw` stored, alone or as the head of a chain (a
// chain's head takes the plain name kind once an operator joins it).
bool IsStatusWord(const Var& value) {
    return value.kind == kVarFpuFlags || (value.kind == kVarName && value.next && value.name == "fpuflags" && !value.entity);
}

// Left reads "fpuflags op mask": the compared values become those of the
// FPU flag slot and the relation the one the mask tests.
void ApplyStatusWord(vIfElse& node, uint16_t jump, int32_t* relation) {
    const Var* last = node.Left.Last();
    const bool bitTest = node.Left.LastOperator() == kOpBitTest && node.Right.state == kVarEmpty;
    // A bare status word has no mask to read.
    if (last == &node.Left || !(bitTest || last->IsConstant() || (last->value & 0x41) != 0)) {
        gMessage.Message(kMsgWarn, "CompileIfElse: Compare instruction is no fpu!");
        return;
    }
    const int32_t mask = last->value;
    gFpu.GetFpuFlags(1, 3, &node.Left, &node.Right);
    const bool zeroJump = jump == host::I_jz || jump == host::I_jnz;
    const int32_t fpu = zeroJump ? FpuRelation(*relation, mask) : kNoRelation;
    if (fpu == kNoRelation) {
        gMessage.Message(kMsgWarn, "CompileIfElse: Instruction " + Mnemonic(jump) + " is no fpu!");
        return;
    }
    *relation = fpu;
}

// A structure compared as a whole of another size is its first member; an
// array its element zero.
void AdjustType(Var& value) {
    vSymType* type = value.typeRef.type;
    if (!type || value.wholeObject) return;
    if (type->IsUDT() && int32_t(type->GetSize()) != operands::WidthBytes(value.dataType)) {
        operands::FirstMember(value);
    } else if (type->IsArray()) {
        operands::ElementZero(value);
    }
}

// The assignment an ASSIGN child made: folded into the comparison as an
// increment, or printed inside the condition.
void EmbedAssignment(vFunction& f, vCppCondition& condition) {
    vCppExp* last = f.code.Last();
    if (!last || last->Kind != kStmtAssign) return;
    std::unique_ptr<vCppExp> taken = f.code.TakeLast();
    auto* assignment = static_cast<vCppAssign*>(taken.get());
    if (FoldIncrement(*assignment, condition.Left) || FoldIncrement(*assignment, condition.Right)) {
        f.code.Retire(std::move(taken));
        return;
    }
    condition.Embedded = static_cast<vCppAssign*>(taken.release());
}

}  // namespace

int32_t NegatedRelation(int32_t relation) {
    switch (relation) {
        case kRelEqual: return kRelNotEqual;
        case kRelNotEqual: return kRelEqual;
        case kRelGreater: return kRelLessEqual;
        case kRelLessEqual: return kRelGreater;
        case kRelLess: return kRelGreaterEqual;
        case kRelGreaterEqual: return kRelLess;
        default: return relation;
    }
}

void LoadCompareValues(vIfElse& node, uint16_t itype) {
    const JumpRule rule = RuleOf(itype);
    if (rule.flag != 0) gRegisters.GetFlagValues(rule.flag, 3, &node.Left, &node.Right);
    if (node.Left.state != kVarEmpty) return;
    const host::op_t* first = nullptr;
    const host::op_t* second = nullptr;
    if (rule.flag == 0) {
        gMessage.Message(kMsgWarn, "IfElse: Instruction " + Mnemonic(itype) + " not found!");
    } else if (gRegisters.GetFlagOperands(rule.flag, 3, &first, &second)) {
        node.CmpOperand1 = first;
        node.CmpOperand2 = second;
    }
    if (node.CmpOperand1) operands::ResolveOperand(node.Left, *node.CmpOperand1, kAddrValue, 0);
}

int CompileCondition(vFunction& f, vIfElse& node, NodeLink* link) {
    bool hasAssign = false;
    NodeLink* child = link ? link->Child : nullptr;
    for (NodeLink* c = child; c; c = c->Next) hasAssign = hasAssign || (c->Node && c->Node->Kind == kNodeAssign);
    const int32_t base = f.code.PendingCount();
    const bool forward = node.Jmp >= node.End || node.ForceForward;
    const bool keepJump = forward == (node.Logic == kLogicOr);

    int status = 0;
    int32_t relation = kNoRelation;
    uint16_t lastJump = 0;
    for (gCurrentInstruction = node.Start; gCurrentInstruction <= node.End; ++gCurrentInstruction) {
        for (; child && gCurrentInstruction <= node.End; child = child->Next) {
            if (!child->Node) continue;
            if (child->Node->Start != gCurrentInstruction) break;
            const int32_t at = gCurrentInstruction;
            int result = CompileDeeper(f, child);
            if (status == 0) status = result;
            if (gCurrentInstruction < at) gCurrentInstruction = at;
            // A call's statement lives on as the source of its result value.
            if (!hasAssign && f.code.PendingCount() != base && f.code.PendingCount() > 0) {
                f.code.Retire(f.code.TakeLast());
            }
        }
        if (gCurrentInstruction > node.End) break;
        const Instruction* instruction = TraceOnce(f);
        if (!instruction || !instruction->IsJump()) continue;
        const uint16_t itype = instruction->itype();
        lastJump = itype;
        // An unconditional jump compares nothing and leaves the relation.
        if (IsUnconditional(itype)) continue;
        LoadCompareValues(node, itype);
        const JumpRule rule = RuleOf(itype);
        if (rule.relation == kNoRelation) {
            gMessage.Message(kMsgWarn, "CompileIfElse: Instruction " + Mnemonic(itype) + " not found!");
            continue;
        }
        relation = keepJump ? rule.relation : NegatedRelation(rule.relation);
    }
    gCurrentInstruction = node.End + 1;

    if (node.ForceForward) f.stack.SaveState(f);
    if (node.PlainLeft) node.Left.ReduceToHead();
    if (IsStatusWord(node.Left)) ApplyStatusWord(node, lastJump, &relation);
    AdjustType(node.Left);
    AdjustType(node.Right);

    auto condition = std::make_unique<vCppCondition>(relation, node.Left, node.Right);
    if (hasAssign) EmbedAssignment(f, *condition);
    Add(f, std::move(condition), node);
    return status;
}

void CollectConditions(vFunction& f, NodeLink* first, int32_t index, ConditionList& out) {
    auto& pending = f.code.pending;
    if (index < 0) return;
    int32_t k = 0;
    int32_t previousLogic = kLogicNone;
    for (NodeLink* link = first; link && link->Node && link->Node->Kind == kNodeIfElse; link = link->Next) {
        const size_t at = size_t(index + k);
        if (at >= pending.size() || pending[at]->Kind != kStmtCondition) break;
        auto* node = static_cast<vIfElse*>(link->Node);
        auto* condition = static_cast<vCppCondition*>(pending[at].get());
        condition->Logic = k == 0 ? kLogicNone : previousLogic;
        condition->Bracket = node->Bracket;
        previousLogic = node->Logic;
        out.emplace_back(static_cast<vCppCondition*>(pending[at].release()));
        ++k;
    }
    if (k > 0) pending.erase(pending.begin() + index, pending.begin() + index + k);
}

}  // namespace nodecompile
