// The ?: builder: a condition chain followed by the value blocks of a
// conditional expression.
#include "decompiler/BuilderSupport.h"
#include "decompiler/RegisterHistory.h"
#include "decompiler/StructureBuilders.h"

namespace {

// Whether the value must be stored into a named variable: a memory
// destination outside the stack frame, or a register read twice later.
int NeedsMaterialising(const vFunction& function, const host::op_t* destination, int32_t end) {
    if (!destination) return 0;
    switch (destination->type) {
    case host::o_mem:
    case host::o_phrase:
    case host::o_displ: return IsStackBased(*destination, function.hasFramePointer) ? 0 : 1;
    case host::o_reg: return IsReadTwice(end, -1, RegisterNumber(*destination), false) ? 1 : 0;
    default: return 0;
    }
}

}  // namespace

NodeLink* BuildConditional(vFunction& function, NodeLink* link) {
    NodeLink* firstData = link ? link->Next : nullptr;
    if (!ConditionOf(link) || !IsKind(firstData, kNodeIfData)) return link;
    NodeLink* last = firstData;
    int32_t twin = 0;
    if (IsKind(firstData->Next, kNodeIfData)) {
        last = firstData->Next;
        twin = 1;
    }
    const int32_t valueStart = firstData->Node->Start;
    const int32_t lastStart = last->Node->Start;
    NodeLink* first = link;
    for (NodeLink* back = PrevLink(link); vIfElse* q = ConditionOf(back); back = PrevLink(back)) {
        if (q->Jmp != valueStart && q->Jmp != lastStart) break;
        first = back;
    }
    BuildIf(function, first, true);

    auto* lastData = static_cast<vIfElse*>(last->Node);
    auto* node = new vIfElse(kNodeTernary, first->Node->Start, lastData->End, kAdjustDone);
    node->DataOperand = lastData->DataOperand;
    node->Materialize = NeedsMaterialising(function, node->DataOperand, node->End);
    if (node->End < node->Start && PrevLink(last)) node->End = PrevLink(last)->Node->End;
    node->HasTwin = twin;
    lastData->HasTwin = twin;
    NodeLink* placed = InsertByStart(&function.nodes, node, node->Start);
    AdoptFollowing(placed, last);
    return placed;
}
