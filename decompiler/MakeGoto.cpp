// GOTO and LABEL for a jump no structure explains.
#include "decompiler/BuilderSupport.h"
#include "decompiler/StructureBuilders.h"

namespace {

// A LABEL at `target` unless the top-level node there is one already.
void PlaceLabel(vFunction& function, int32_t target, bool labelAfter) {
    if (target < 0) return;
    NodeLink* at = FindByStart(&function.nodes, target);
    if (!at) {
        Append(&function.nodes, new vLabel(target, kAdjustDone));
        return;
    }
    if (at->Node->Kind == kNodeLabel) return;
    if (labelAfter) {
        InsertAfter(new vLabel(target, kAdjustDone), at);
    } else {
        InsertBefore(new vLabel(target, kAdjustDone), at);
    }
}

}  // namespace

NodeLink* MakeGoto(vFunction& function, NodeLink* link, bool labelAfter) {
    vIfElse* jump = BranchOf(link);
    if (!jump) return link;
    PlaceLabel(function, jump->Jmp, labelAfter);
    if (jump->Kind != kNodeIfElse) {
        jump->Kind = kNodeGoto;
        jump->Retrace = 1;
        return link;
    }
    // The conditional jump now jumps over a GOTO that takes its old target.
    jump->Adjust = kAdjustDone;
    jump->Logic = kLogicOr;
    auto* go = new vIfElse(kNodeGoto, jump->End, jump->End, kAdjustDone);
    go->Jmp = jump->Jmp;
    go->Retrace = 0;
    jump->Jmp = jump->End + 1;
    NodeLink* after = link;
    while (IsKind(after->Next, kNodeLabel) && after->Next->Node->Start == jump->Start) after = after->Next;
    NodeLink* goLink = InsertAfter(go, after);

    int32_t start = jump->Start;
    for (NodeLink* back = PrevLink(link); vIfElse* earlier = ConditionOf(back); back = PrevLink(back)) {
        if (earlier->Jmp != jump->Jmp) break;
        earlier->Logic = kLogicAnd;
        start = earlier->Start;
    }
    InsertByStart(&function.nodes, new vIfElse(kNodeIf, start, jump->End, kAdjustDone), start);
    return goLink;
}
