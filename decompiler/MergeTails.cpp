// Shares the common tail of a jump and the code it jumps to.
#include "decompiler/BuilderSupport.h"
#include "decompiler/StructureBuilders.h"

int MergeTails(vFunction& function, NodeLink* a, NodeLink* b) {
    vIfElse* jump = BranchOf(a);
    if (!jump || !b || !b->Node) return 0;
    // The last save point with sources between the jump and its target.
    int32_t k = -1;
    for (int32_t i = b->Node->Start - 1; i > jump->End; --i) {
        const JumpRecord* record = JumpRecordAt(function, i);
        if (record && !record->sources.Empty() && record->kind == kJumpSavePoint) {
            k = i;
            break;
        }
    }
    if (k <= 0) return 0;

    NodeLink* onB = PrevLink(b);
    if (!onB || onB->Node->Start < k) {
        jump->Jmp = k;
        return 1;
    }
    NodeLink* onA = PrevLink(a);
    NodeLink* firstOnA = nullptr;
    bool same = true;
    for (; onB && onB->Node->Start >= k; onB = PrevLink(onB), onA = PrevLink(onA)) {
        if (!onA || onA == onB || !onA->Node->IsSame(*onB->Node, function.instructions)) {
            same = false;
            break;
        }
        firstOnA = onA;
    }
    if (same) {
        // The code before the jump repeats the code from k on: drop it and jump there.
        for (NodeLink* walk = firstOnA; walk && walk != a;) {
            NodeLink* next = walk->Next;
            Remove(walk);
            walk = next;
        }
        jump->Jmp = k;
        return 1;
    }
    const JumpRecord* record = JumpRecordAt(function, k);
    std::vector<int32_t> sources(record->sources.begin(), record->sources.end());
    for (int32_t source : sources) {
        if (source == k - 1) continue;
        NodeLink* at = TopContaining(function, source);
        if (BranchOf(at) && (at->Node->Kind == kNodeJmp || at->Node->Kind == kNodeIfElse))
            MakeGoto(function, at, false);
    }
    return 1;
}
