// Whether a conditional jump can head a block that ends at its target.
#include <algorithm>

#include "decompiler/BuilderSupport.h"
#include "decompiler/StructureBuilders.h"

namespace {

NodeLink* LastTopLevel(vFunction& function) {
    NodeLink* link = FirstOfList(&function.nodes);
    while (link && link->Next) link = link->Next;
    return link;
}

// Whether the jump instruction at `source` still goes to `target`: a jump
// whose node was sent elsewhere (a TAIL now repeats its old target) no
// longer enters there.
bool StillJumpsTo(vFunction& function, int32_t source, int32_t target) {
    for (NodeLink* walk = FirstOfList(&function.nodes); walk; walk = walk->Next) {
        const vBlock* node = walk->Node;
        if (node->Start > source) break;
        if (node->End != source) continue;
        const int kind = node->Kind;
        if (kind == kNodeIfElse || kind == kNodeJmp || kind == kNodeGoto)
            return static_cast<const vIfElse*>(node)->Jmp == target;
    }
    return true;
}

// A jump into the block from outside it, or a backward jump out of it.
bool EnteredFromOutside(vFunction& function, int32_t n, int32_t from, int32_t to) {
    const JumpRecord* record = JumpRecordAt(function, n);
    if (!record) return false;
    if (record->target > 0 && record->target < from && StillJumpsTo(function, n, record->target)) return true;
    for (int32_t source : record->sources)
        if ((source < from || source > to) && StillJumpsTo(function, source, n)) return true;
    return false;
}

}  // namespace

int BlockTest(vFunction& function, NodeLink* link, const std::vector<int32_t>* elseStarts, int* leaves,
              bool checkSources, bool allowNext) {
    *leaves = 0;
    vIfElse* q = BranchOf(link);
    if (!q) return 1;
    NodeLink* insertPoint = nullptr;
    NodeLink* at = FindContaining(&function.nodes, q->Jmp, &insertPoint);
    // An IF or ELSE made earlier that holds the condition itself is no jump
    // out of it: the target is the plain node inside it.
    for (int guard = 0; at && guard < 64 && (at->Node->Kind == kNodeIf || at->Node->Kind == kNodeElse) &&
                        at->Node->Start <= q->Start && q->Start <= at->Node->End;
         ++guard) {
        NodeLink* inner = at->Next;
        while (inner && !(inner->Node->Start <= q->Jmp && q->Jmp <= inner->Node->End)) inner = inner->Next;
        at = inner;
    }
    if (at && at->Node->Kind == kNodeElse) {
        if (!elseStarts || !std::binary_search(elseStarts->begin(), elseStarts->end(), at->Node->Start)) {
            *leaves = 1;
            return 1;
        }
    }
    NodeLink* from = at ? PrevLink(at) : insertPoint ? PrevLink(insertPoint) : LastTopLevel(function);
    const int32_t nextStart = link->Next && link->Next->Node ? link->Next->Node->Start : -1;
    bool ordinaryPassed = false;
    for (NodeLink* walk = from; walk; walk = PrevLink(walk)) {
        const vBlock* node = walk->Node;
        if (node->Start <= q->Start) return 0;
        switch (node->Kind) {
        case kNodeBreak:
        case kNodeContinue: continue;
        case kNodeIf:
        case kNodeElse:
            if (ordinaryPassed && (node->Start < q->Start || node->End > q->Jmp)) return 1;
            continue;
        default: break;
        }
        ordinaryPassed = true;
        if (const vIfElse* other = ConditionOf(walk); other && other->Adjust != kAdjustDone && other->Jmp > q->Jmp)
            return 1;
        if (checkSources && !(allowNext && node->Start == nextStart) &&
            EnteredFromOutside(function, node->Start, q->Start, q->Jmp))
            return 1;
    }
    return 0;
}

bool JumpLeavesElse(NodeLink* link) {
    const vIfElse* jump = BranchOf(link);
    if (!jump) return false;
    for (NodeLink* walk = PrevLink(link); walk; walk = PrevLink(walk)) {
        const vBlock* node = walk->Node;
        if (node->Kind == kNodeElse && node->Start <= jump->Start && jump->Start <= node->End &&
            jump->Jmp > node->End + 1)
            return true;
    }
    return false;
}
