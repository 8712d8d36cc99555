// The IF builder: the logic of a condition chain and the IF, ELSE and GOTO
// nodes its jumps explain.
#include <algorithm>

#include "decompiler/BuilderSupport.h"
#include "decompiler/StructureBuilders.h"

namespace {

// A jump target that only leaves: a RETURN, or outside the node list.
bool IsPlainExit(vFunction& function, int32_t target) {
    NodeLink* at = TopContaining(function, target);
    return !at || at->Node->Kind == kNodeReturn;
}

// Whether every jump to instruction `at` comes from the chain's conditions
// up to `last` (an OR that jumps straight into the body).
bool EnteredOnlyFromChain(const vFunction& function, int32_t at, int32_t first, int32_t last) {
    const JumpRecord* record = JumpRecordAt(function, at);
    if (!record) return true;
    for (int32_t source : record->sources)
        if (source < first || source > last) return false;
    return true;
}

// Whether a block from `start` up to `target` (exclusive) would overlap a
// block node already in the list without one holding the other.
bool CrossesBlock(vFunction& function, int32_t start, int32_t target) {
    const int32_t end = target - 1;
    for (NodeLink* walk = FirstOfList(&function.nodes); walk; walk = walk->Next) {
        const vBlock* node = walk->Node;
        if (!IsBlockKind(node->Kind)) continue;
        const bool startsInside = node->Start > start && node->Start <= end;
        const bool endsInside = node->End >= start && node->End < end;
        if ((startsInside && node->End > end) || (endsInside && node->Start < start)) return true;
    }
    return false;
}

}  // namespace

NodeLink* BuildIf(vFunction& function, NodeLink* link, bool inLoop) {
    vIfElse* head = ConditionOf(link);
    if (!head || head->Adjust == kAdjustDone) return link;
    std::vector<NodeLink*> links;
    std::vector<vIfElse*> chain;
    NodeLink* after = link;
    for (; ConditionOf(after); after = after->Next) {
        links.push_back(after);
        chain.push_back(ConditionOf(after));
    }
    int32_t end = after ? after->Node->Start : chain.back()->End + 1;

    // A conditional jump over an unconditional one: the condition takes the
    // unconditional target and is no longer inverted.
    bool invert = true;
    if (chain.size() == 1 && IsKind(after, kNodeJmp)) {
        auto* jump = static_cast<vIfElse*>(after->Node);
        const int32_t behind = after->Next && after->Next->Node ? after->Next->Node->Start : jump->End + 1;
        if (head->Jmp == behind) {
            head->Jmp = jump->Jmp;
            head->LeavesLoop = jump->LeavesLoop;
            invert = false;
            ReplaceWithDummy(after);
        }
    }

    const int32_t first = head->Start;
    int32_t t = end;
    for (size_t round = 0; t != first && round <= chain.size(); ++round) {
        const int32_t next = CombineConditions(function, chain, first, t, invert, false);
        if (next == t) break;
        t = next;
    }
    // Conditions whose jump runs the block that follows them print the jump
    // relation itself, joined the other way round.
    for (vIfElse* q : chain) {
        if (!q->Negated) continue;
        if (q->Logic == kLogicAnd) q->Logic = kLogicOr;
        else if (q->Logic == kLogicOr) q->Logic = kLogicAnd;
        q->Negated = 0;
    }
    if (inLoop) return after;

    int32_t start = first;
    int32_t blockEnd = -1;  // the target of the current block, -1 while there is none
    bool movedBack = false;
    std::vector<int32_t> elseStarts;
    for (size_t k = 0; k < chain.size(); ++k) {
        vIfElse* q = chain[k];
        int leaves = 0;
        const bool bodyFromChain = EnteredOnlyFromChain(function, end, first, q->End);
        const bool accepted =
            BlockTest(function, links[k], &elseStarts, &leaves, true, bodyFromChain) == 0 && !q->LeavesLoop;
        if (blockEnd >= 0 && !movedBack && q->Jmp >= first && q->Jmp < end) {
            start = q->Start;
            movedBack = true;
            continue;
        }
        if (q->Jmp <= end) continue;  // into the body
        if (accepted) {
            if (blockEnd < 0) {
                int32_t elseStart = -1;
                MakeIfElse(function, start, q->Jmp, 0, &elseStart, false);
                if (elseStart >= 0)
                    elseStarts.insert(std::lower_bound(elseStarts.begin(), elseStarts.end(), elseStart), elseStart);
                blockEnd = q->Jmp;
            } else if (q->Jmp < blockEnd) {
                const bool joinsPrevious = k > 0 && chain[k - 1]->Logic == kLogicOr;
                int32_t elseStart = -1;
                MakeIfElse(function, joinsPrevious ? start : q->Start, q->Jmp, 0, &elseStart, false);
            } else if (q->Jmp > blockEnd) {
                MakeGoto(function, links[k], false);
            }
            continue;
        }
        if (IsPlainExit(function, q->Jmp)) {
            MakeGoto(function, links[k], false);
            if (k + 1 < chain.size()) start = chain[k + 1]->Start;
            continue;
        }
        if (CrossesBlock(function, start, q->Jmp)) {
            // An IF up to the target would overlap a block made before:
            // the jump stays a goto.
            MakeGoto(function, links[k], false);
            if (k + 1 < chain.size()) start = chain[k + 1]->Start;
            continue;
        }
        NodeLink* target = FindByStart(&function.nodes, q->Jmp);
        NodeLink* before = target ? PrevLink(target) : nullptr;
        if (IsKind(before, kNodeJmp) || (ConditionOf(before) && before->Node->Adjust != kAdjustDone))
            MakeGoto(function, before, false);
        int32_t elseStart = -1;
        MakeIfElse(function, start, q->Jmp, 0, &elseStart, false);
        // The IF made is the current block: a later condition of the chain
        // with the same target must not make it again.
        if (blockEnd < 0) blockEnd = q->Jmp;
    }

    return after;
}
