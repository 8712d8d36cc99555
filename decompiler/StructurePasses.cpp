#include "decompiler/StructurePasses.h"

#include <unordered_set>

#include "decompiler/BuilderSupport.h"
#include "decompiler/StructureBuilders.h"
#include "messages/zMessage.h"
#include "support/text.h"

namespace {

int32_t TopLevelCount(vFunction& function) {
    int32_t count = 0;
    for (NodeLink* link = FirstOfList(&function.nodes); link; link = link->Next) ++count;
    return count;
}

// A bound on the steps of a pass walk: builders may hand back a link the walk
// has seen, and a walk over hostile input must end all the same.
int64_t StepBound(vFunction& function) {
    return 4 * (int64_t(TopLevelCount(function)) + int64_t(function.instructions.size()) + 16);
}

// Where a walk goes on after a builder answered `next` for `link`: the
// answer, unless the walk has been there already.
NodeLink* ContinueAt(NodeLink* link, NodeLink* next, std::unordered_set<NodeLink*>& seen) {
    if (!next || seen.count(next)) return link->Next;
    return next;
}

// Moves the top-level link `link` in front of the top-level link `before`.
void MoveBefore(NodeLink* link, NodeLink* before) {
    if (link == before || link->Next == before) return;
    link->Prev->Next = link->Next;
    if (link->Next) link->Next->Prev = link->Prev;
    link->Prev = before->Prev;
    link->Next = before;
    before->Prev->Next = link;
    before->Prev = link;
}

}  // namespace

bool BuildLoopsPass(vFunction& function) {
    bool changed = false;
    std::unordered_set<NodeLink*> seen;
    int64_t steps = StepBound(function);
    for (NodeLink* link = FirstOfList(&function.nodes); link && steps-- > 0;) {
        seen.insert(link);
        const vIfElse* jump = BranchOf(link);
        if (!jump || jump->Jmp < 0 || jump->Jmp >= jump->Start ||
            (jump->Kind != kNodeIfElse && jump->Kind != kNodeJmp)) {
            link = link->Next;
            continue;
        }
        changed = true;
        NodeLink* next =
            jump->Kind == kNodeIfElse ? BuildBottomLoop(function, link) : BuildTopLoop(function, link);
        link = ContinueAt(link, next, seen);
    }
    return changed;
}

bool FinishJumpsPass(vFunction& function) {
    bool changed = false;
    std::unordered_set<NodeLink*> seen;
    int64_t steps = StepBound(function);
    for (NodeLink* link = FirstOfList(&function.nodes); link && steps-- > 0;) {
        seen.insert(link);
        if (!ConditionOf(link)) {
            link = link->Next;
            continue;
        }
        changed = true;
        link = ContinueAt(link, BuildIf(function, link, false), seen);
    }
    for (NodeLink* link = FirstOfList(&function.nodes); link; link = link->Next) {
        if (link->Node->Kind != kNodeJmp) continue;
        changed = true;
        MakeGoto(function, link, false);
    }
    return changed;
}

bool OrderBlocksPass(vFunction& function, bool* failed) {
    bool moved = false;
    for (NodeLink* link = FirstOfList(&function.nodes); link; link = link->Next) {
        if (link->Node->Kind == kNodeLabel && IsKind(link->Next, kNodeElse)) {
            MoveBefore(link->Next, link);
            moved = true;
        }
    }
    int64_t steps = StepBound(function) * 4;
    for (NodeLink* link = FirstOfList(&function.nodes); link && link->Next && steps-- > 0;) {
        NodeLink* node = link->Next;
        const vBlock& n = *node->Node;
        if (n.Start >= link->Node->Start) {
            link = link->Next;
            continue;
        }
        NodeLink* front = FindByStart(&function.nodes, n.Start);
        if (front == node) {
            gMessage.Message(kMsgError, text::Format("AdjustBound: Incorrect block (start: %d, end: %d)!", n.Start, n.End));
            *failed = true;
            return moved;
        }
        while (front != node && front->Node->Start == n.Start &&
               (front->Node->End > n.End ||
                (front->Node->End == n.End && front->Node->Kind == kNodeElse && n.Kind == kNodeIf)))
            front = front->Next;
        if (front == node) {
            link = link->Next;
            continue;
        }
        MoveBefore(node, front);
        moved = true;
    }
    for (NodeLink* link = FirstOfList(&function.nodes); link; link = link->Next) {
        if (link->Node->Kind == kNodeIf && IsKind(link->Next, kNodeLabel)) {
            MoveBefore(link->Next, link);
            moved = true;
        }
    }
    return moved;
}

bool NestElsesPass(vFunction& function) {
    bool changed = false;
    for (NodeLink* link = FirstOfList(&function.nodes); link; link = link->Next) {
        vBlock* e = link->Node;
        if (e->Kind != kNodeElse) continue;
        for (NodeLink* walk = link->Next; walk && walk->Node->Start < e->End; walk = walk->Next) {
            const vBlock* later = walk->Node;
            if (later->Kind != kNodeElse || later->End <= e->End) continue;
            e->End = later->End;
            NodeLink* before = PrevLink(link);
            NodeLink* after = FindByStart(&function.nodes, later->End);
            if (before && after) AppendChild(before, new vDummy(after->Node->Start, after->Node->End, kAdjustDone));
            changed = true;
            break;
        }
    }
    return changed;
}
