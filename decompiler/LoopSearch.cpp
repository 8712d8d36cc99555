// The condition and body finders of the top-test loop builder.
#include "decompiler/BuilderSupport.h"
#include "decompiler/StructureBuilders.h"

namespace {

void JoinAnd(vIfElse* q) {
    q->Logic = kLogicAnd;
    q->Adjust = kAdjustDone;
}

// The link at `n` stepped back over the BREAK nodes right before it.
NodeLink* BeforeBreaks(NodeLink* at) {
    while (IsKind(PrevLink(at), kNodeBreak)) at = PrevLink(at);
    return at;
}

bool ReachesReturn(vFunction& function, int32_t n) { return IsKind(TopContaining(function, n), kNodeReturn); }

}  // namespace

int FindLoopCondition(vFunction& function, NodeLink** link, int32_t target, int* skipped) {
    *skipped = 0;
    NodeLink* walk = *link;
    for (; walk && !ConditionOf(walk); walk = walk->Next) ++*skipped;
    vIfElse* q = ConditionOf(walk);
    if (!q || q->Start >= target) return 0;
    *link = walk;
    if (!TopContaining(function, target) || q->Jmp == target) return 1;
    NodeLink* exit = TopContaining(function, q->Jmp);
    if (!exit) return 1;
    const vIfElse* before = BranchOf(PrevLink(BeforeBreaks(exit)));
    if (!before || before->Jmp == target) return 1;
    if (!ReachesReturn(function, before->Jmp)) return 0;
    return q->Jmp > target ? 1 : 0;
}

NodeLink* FindLoopBody(vFunction& function, NodeLink* link, int32_t loopJump, NodeLink** last) {
    vIfElse* q = ConditionOf(link);
    if (!q || !TopContaining(function, loopJump)) return nullptr;
    if (q->Jmp == loopJump) {
        NodeLink* body = link;
        for (; ConditionOf(body) && ConditionOf(body)->Jmp == loopJump; body = body->Next) JoinAnd(ConditionOf(body));
        return body;
    }
    NodeLink* exit = TopContaining(function, q->Jmp);
    if (!exit) return nullptr;
    exit = BeforeBreaks(exit);
    NodeLink* beforeExit = PrevLink(exit);
    const vIfElse* before = BranchOf(beforeExit);
    if (before && before->Kind == kNodeJmp && before->Start == loopJump) {
        // The loop's own backward jump ends the body: the plain top-test loop.
        JoinAnd(q);
        return link->Next;
    }
    if (!before && q->Jmp - 1 > loopJump) {
        // The exit lands beyond code that follows the loop (a return that
        // other paths share): the loop ends at its backward jump.
        JoinAnd(q);
        return link->Next;
    }
    if (!before) {
        // The loop ends where the condition leaves to: the exit is a break.
        JoinAnd(q);
        auto* stop = new vIfElse(kNodeBreak, q->Jmp - 1, q->Jmp - 1, kAdjustDone);
        stop->Jmp = q->Jmp;
        stop->Retrace = 0;
        *last = InsertBefore(stop, exit);
        return link->Next;
    }
    if (before->Jmp != loopJump) {
        if (!ReachesReturn(function, before->Jmp) || q->Jmp < loopJump) return nullptr;
        *last = beforeExit;
        JoinAnd(q);
        return link->Next;
    }
    // The conditions up to the exit form the chain; a jump to the exit joins by OR.
    const int32_t exitStart = exit->Node->Start;
    for (NodeLink* walk = link; walk && walk != exit; walk = walk->Next) {
        if (vIfElse* c = ConditionOf(walk)) {
            JoinAnd(c);
            if (c->Jmp == exitStart) c->Logic = kLogicOr;
        }
    }
    return exit;
}
