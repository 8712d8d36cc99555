#include "decompiler/ConditionalData.h"

#include "decompiler/BuilderSupport.h"
#include "decompiler/RegisterHistory.h"
#include "decompiler/Registers.h"
#include "decompiler/StructureBuilders.h"
#include "host/itype.h"
#include "ir/vAssign.h"
#include "ir/vCall.h"

namespace {

// What examining one condition did.
enum class Outcome {
    kNone,       // no case matched
    kRewritten,  // a case rewrote the list
    kEnd,        // a case needed a node the list does not have: the pass ends
};

vIfElse* BranchAt(NodeLink* link) { return static_cast<vIfElse*>(link->Node); }

const Instruction* InstructionAt(const vFunction& function, int32_t n) {
    return n >= 0 && size_t(n) < function.instructions.size() ? &function.instructions[size_t(n)] : nullptr;
}

// The operand instruction n writes, or null.
const host::op_t* DestinationAt(const vFunction& function, int32_t n) {
    const Instruction* instruction = InstructionAt(function, n);
    return instruction ? DestinationOperand(*instruction) : nullptr;
}

bool HoldsCompare(const vFunction& function, const vBlock& node) {
    for (int32_t n = node.Start; n <= node.End; ++n) {
        const Instruction* instruction = InstructionAt(function, n);
        if (!instruction) break;
        if (instruction->itype() == host::I_cmp) return true;
    }
    return false;
}

// A MEM assignment whose store built on its destination (an operation on
// the memory itself, not a value put there).
bool StoresBuiltDestination(const vFunction& function, const vAssign& assign) {
    if (assign.Type != kAssignMem) return false;
    for (const auto& store : function.stores)
        if (store->instruction == assign.End && store->target.state == kVarBuilt) return true;
    return false;
}

// The accesses of the local slot written at instruction n. The slot is found
// by that write: the offset of a stack-pointer based operand depends on the
// stack depth at the time of the trace, which is gone.
const Array<AccessEntry>* LocalAccessesWrittenAt(vFunction& function, int32_t n) {
    for (const StackSlotRecord& record : function.stack.localRecords)
        for (const auto& [state, at] : record.accesses)
            if (at == n && (state == kVarSet || state == kVarBuilt)) return &record.accesses;
    return nullptr;
}

// Forgets the ASSIGN nodes recorded at the instructions of a node about to
// be removed, so that no later assignment pass meets a freed node.
void ForgetAssignments(vFunction& function, const vBlock& node) {
    for (int32_t n = node.Start; n <= node.End && n >= 0 && size_t(n) < function.assignAt.size(); ++n)
        function.assignAt[size_t(n)] = nullptr;
}

// Case 1: the condition skips a JMP that jumps over the other value.
Outcome JumpOverValue(vFunction& function, NodeLink* qLink, NodeLink* jLink, NodeLink** next) {
    vIfElse* q = BranchAt(qLink);
    vIfElse* jump = BranchAt(jLink);
    if (jump->End <= jump->Start || HoldsCompare(function, *jump)) return Outcome::kNone;
    NodeLink* xLink = jLink->Next;
    if (!xLink) return Outcome::kEnd;
    vBlock* x = xLink->Node;
    if (q->Jmp != x->Start || SourceCount(function, jump->Start) != 0) return Outcome::kNone;
    if (SourceCount(function, x->Start) != 1 && !IsKind(PrevLink(qLink), kNodeIfElse)) return Outcome::kNone;

    if (x->Kind == kNodeDummy && jump->Jmp == x->End + 1) {
        int32_t elseStart = -1;
        MakeIfElse(function, jump->Start, q->Jmp, 0, &elseStart, true);
        return Outcome::kRewritten;
    }
    NodeLink* yLink = xLink->Next;
    if (!yLink) return Outcome::kEnd;
    vBlock* y = yLink->Node;
    if (x->Kind != kNodeCall || y->Kind != kNodeDummy || jump->Jmp != y->End + 1) return Outcome::kNone;
    // The other value comes from a call and what follows it.
    jump->Kind = kNodeIfData;
    auto* data = new vIfElse(kNodeIfData, x->Start, y->End, kAdjustDone);
    NodeLink* dataLink = InsertBefore(data, xLink);
    AdoptFollowing(dataLink, yLink);
    jump->DataOperand = data->DataOperand = DestinationAt(function, jump->Start);
    *next = dataLink->Next;
    return Outcome::kRewritten;
}

// Case 3: a call whose result is read before a JMP over the other value.
Outcome CallBeforeJump(vFunction& function, NodeLink* qLink, NodeLink* cLink) {
    auto* call = static_cast<vCall*>(cLink->Node);
    if (!call->RetValue) return Outcome::kNone;
    NodeLink* jLink = cLink->Next;
    if (!jLink) return Outcome::kEnd;
    if (!IsKind(jLink, kNodeJmp)) return Outcome::kNone;
    vIfElse* jump = BranchAt(jLink);
    // Read up to the jump itself: a caller's clean-up (`add esp, n`) starts
    // the JMP node and comes before the read of the result.
    if (!IsReadTwice(call->End, jump->End, call->ResultRegister, true)) return Outcome::kNone;
    NodeLink* xLink = jLink->Next;
    if (!xLink) return Outcome::kEnd;
    const vBlock* x = xLink->Node;
    if (BranchAt(qLink)->Jmp != x->Start || x->Kind == kNodeJmp || x->Kind == kNodeCall ||
        SourceCount(function, x->Start) != 1 || jump->Jmp != x->End + 1)
        return Outcome::kNone;
    const host::op_t* destination = DestinationAt(function, x->Start);
    jump->Kind = kNodeIfData;
    jump->Start = call->Start;
    jump->DataOperand = destination;
    auto* data = new vIfElse(kNodeIfData, x->Start, x->End, kAdjustDone);
    data->DataOperand = destination;
    InsertBefore(data, xLink);
    ForgetAssignments(function, *x);
    Remove(xLink);
    AdoptPreceding(jLink, cLink);
    call->NoPrint = 1;
    return Outcome::kRewritten;
}

// Case 4: two assignments of one destination around a JMP.
Outcome AssignmentsAroundJump(vFunction& function, NodeLink* qLink, NodeLink* a1Link) {
    NodeLink* jLink = a1Link->Next;
    if (!jLink) return Outcome::kEnd;
    if (!IsKind(jLink, kNodeJmp)) return Outcome::kNone;
    NodeLink* a2Link = jLink->Next;
    if (!a2Link) return Outcome::kEnd;
    if (!IsKind(a2Link, kNodeAssign)) return Outcome::kNone;
    const auto* first = static_cast<const vAssign*>(a1Link->Node);
    const auto* second = static_cast<const vAssign*>(a2Link->Node);
    vIfElse* jump = BranchAt(jLink);
    if (BranchAt(qLink)->Jmp != second->Start || jump->Jmp != second->End + 1 ||
        SourceCount(function, second->Start) != 1)
        return Outcome::kNone;
    // The destinations only now: an x87 instruction without one is reported.
    const host::op_t* destination = DestinationAt(function, first->End);
    if (!SameOperand(destination, DestinationAt(function, second->End)) || RewritesSet(function, *first) ||
        StoresBuiltDestination(function, *first) || StoresBuiltDestination(function, *second))
        return Outcome::kNone;
    jump->Kind = kNodeIfData;
    jump->Start = first->Start;
    jump->DataOperand = destination;
    auto* data = new vIfElse(kNodeIfData, second->Start, second->End, kAdjustDone);
    data->DataOperand = destination;
    NodeLink* dataLink = InsertAfter(data, a2Link);
    AdoptPreceding(jLink, a1Link);
    AdoptPreceding(dataLink, a2Link);
    return Outcome::kRewritten;
}

// The first case that matches the condition at `qLink` and the node after it.
Outcome ExamineCondition(vFunction& function, NodeLink* qLink, NodeLink** next) {
    NodeLink* n1 = qLink->Next;
    if (!n1) return Outcome::kEnd;
    switch (n1->Node->Kind) {
    case kNodeJmp: return JumpOverValue(function, qLink, n1, next);
    case kNodeDummy:
        // The condition jumps over exactly this value block.
        if (BranchAt(qLink)->Jmp != n1->Node->End + 1) return Outcome::kNone;
        DummyToIfData(function, n1);
        return Outcome::kRewritten;
    case kNodeCall: return CallBeforeJump(function, qLink, n1);
    case kNodeAssign: return AssignmentsAroundJump(function, qLink, n1);
    default: return Outcome::kNone;
    }
}

}  // namespace

bool RewritesSet(vFunction& function, const vAssign& assign) {
    const host::op_t* destination = DestinationAt(function, assign.End);
    const Array<AccessEntry>* accesses = nullptr;
    if (assign.Type == kAssignReg) {
        const int index = destination ? RegisterIndex(RegisterNumber(*destination)) : -1;
        if (index >= 0) accesses = &gRegisters.history[size_t(index)];
    } else if (assign.Type == kAssignLocal) {
        accesses = LocalAccessesWrittenAt(function, assign.End);
    }
    if (!accesses) return false;
    for (int k = 0; k < accesses->Count(); ++k)
        if ((*accesses)[k].second == assign.End) return k > 0 && (*accesses)[k - 1].first == kVarSet;
    return false;
}

bool ConditionalDataPass(vFunction& function) {
    bool changed = false;
    // Every rewrite only replaces or nests nodes after the condition, so the
    // walk moves forward; the bound guards it all the same.
    int64_t steps = 4 * (int64_t(function.instructions.size()) + 16);
    for (NodeLink* link = FirstOfList(&function.nodes); link && steps-- > 0;) {
        if (!ConditionOf(link)) {
            link = link->Next;
            continue;
        }
        NodeLink* next = nullptr;
        const Outcome outcome = ExamineCondition(function, link, &next);
        if (outcome == Outcome::kEnd) break;
        if (outcome == Outcome::kRewritten) changed = true;
        link = next ? next : link->Next;
    }
    return changed;
}
