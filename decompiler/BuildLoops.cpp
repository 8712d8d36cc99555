// The two loop builders: a loop whose test closes the body (a backward
// conditional jump) and one whose test opens it (a backward JMP).
#include "decompiler/BuilderSupport.h"
#include "decompiler/StructureBuilders.h"
#include "ir/vAssign.h"
#include "ir/vCycle.h"

namespace {

// The operand the ASSIGN at `link` writes: the first operand of its last instruction.
const host::op_t* AssignedOperand(const vFunction& function, const NodeLink* link) {
    const int32_t end = link->Node->End;
    if (end < 0 || size_t(end) >= function.instructions.size()) return nullptr;
    const Instruction& last = function.instructions[size_t(end)];
    return last.opCount > 0 ? &last.ops[0] : nullptr;
}

// Walking back from `from` over ASSIGN nodes (without children when
// `childless`): the first that writes `counter`, with `passed` the ASSIGN
// nodes before it. When none does, `*found` is the earliest of the run (or
// `fallback` when the run is empty) and `passed` counts the whole run.
bool FindCounterAssign(const vFunction& function, NodeLink* from, const host::op_t* counter, bool childless,
                       NodeLink* fallback, NodeLink** found, int32_t* passed) {
    *passed = 0;
    *found = fallback;
    for (NodeLink* walk = from; IsKind(walk, kNodeAssign) && !(childless && walk->Child); walk = PrevLink(walk)) {
        if (counter && SameOperand(AssignedOperand(function, walk), counter)) {
            *found = walk;
            return true;
        }
        ++*passed;
        *found = walk;
    }
    return false;
}

// IF (c) continue / break for the conditions from `walk` to `end`, which
// share their target; answers the link of the CONTINUE or BREAK. A forward
// jump joins its conditions with OR and prints their jump relations; a
// single backward one prints its jump relation as a plain condition.
NodeLink* MakeConditionalLeave(vFunction& function, NodeLink* walk, NodeLink* end, int kind) {
    vIfElse* jump = ConditionOf(walk);
    const int logic = jump->Jmp < jump->Start ? kLogicAnd : kLogicOr;
    for (NodeLink* c = walk;; c = c->Next) {
        c->Node->Adjust = kAdjustDone;
        ConditionOf(c)->Logic = logic;
        if (c == end) break;
    }
    const int32_t lastEnd = end->Node->End;
    InsertByStart(&function.nodes, new vIfElse(kNodeIf, jump->Start, lastEnd, kAdjustDone), jump->Start);
    auto* leave = new vIfElse(kind, lastEnd, lastEnd, kAdjustDone);
    leave->Jmp = jump->Jmp;
    leave->Retrace = 0;
    return InsertAfter(leave, end);
}

// The jump nodes of a body that go to the loop's continuation or exit; a
// single condition that jumps back to the continuation becomes
// IF (c) continue, conditions that jump to the exit IF (c) break.
void MarkLoopJumps(vFunction& function, NodeLink* from, NodeLink* to, int32_t continueAt, int32_t otherContinue,
                   int32_t exitAt, int32_t loopEnd) {
    for (NodeLink* walk = from; walk && walk != to; walk = walk->Next) {
        vIfElse* jump = BranchOf(walk);
        if (!jump) continue;
        if (jump->Kind == kNodeIfElse && jump->Adjust != kAdjustDone && jump->Jmp < jump->Start &&
            (jump->Jmp == continueAt || jump->Jmp == otherContinue) &&
            !(ConditionOf(walk->Next) && ConditionOf(walk->Next)->Jmp == jump->Jmp)) {
            walk = MakeConditionalLeave(function, walk, walk, kNodeContinue);
            continue;
        }
        if (jump->Kind == kNodeIfElse && jump->Adjust != kAdjustDone && jump->Jmp == exitAt && exitAt > loopEnd) {
            NodeLink* end = walk;
            while (ConditionOf(end->Next) && ConditionOf(end->Next)->Jmp == exitAt) end = end->Next;
            walk = MakeConditionalLeave(function, walk, end, kNodeBreak);
            continue;
        }
        if (jump->Kind == kNodeJmp && (jump->Jmp == continueAt || jump->Jmp == otherContinue)) {
            jump->Kind = kNodeContinue;
            jump->Retrace = 1;
        } else if (jump->Kind == kNodeJmp && jump->Jmp == exitAt) {
            jump->Kind = kNodeBreak;
            jump->Retrace = 1;
        } else if ((jump->Kind == kNodeJmp || (jump->Kind == kNodeIfElse && jump->Adjust != kAdjustDone)) &&
                   jump->Jmp > loopEnd) {
            jump->LeavesLoop = 1;
        }
    }
}

vCycle* PlaceLoop(vFunction& function, vCycle* loop) {
    loop->Adjust = kAdjustDone;
    MarkLoopLink(loop->Cycle);
    MarkLoopLink(loop->If);
    MarkLoopLink(loop->Iterat);
    InsertByStart(&function.nodes, loop, loop->Start);
    return loop;
}

}  // namespace

NodeLink* BuildBottomLoop(vFunction& function, NodeLink* link) {
    vIfElse* back = ConditionOf(link);
    if (!back) return link;
    const int32_t head = back->Jmp;
    NodeLink* first = link;
    while (ConditionOf(PrevLink(first)) && ConditionOf(PrevLink(first))->Jmp == head) first = PrevLink(first);
    NodeLink* last = link;
    while (ConditionOf(last->Next)) last = last->Next;
    while (last != link && ConditionOf(last)->Jmp > last->Node->Start) {
        last->Node->Adjust = kAdjustNotAll;
        last = PrevLink(last);
    }
    BuildIf(function, first, true);

    NodeLink* h = FindBackByStart(link, head);
    if (!h || !h->Node) return link;
    NodeLink* p = PrevLink(h);
    if (IsKind(p, kNodeJmp)) p = PrevLink(p);
    while (IsKind(p, kNodeDummy)) p = PrevLink(p);
    NodeLink* n = last->Next;
    while (IsKind(n, kNodeDummy)) n = n->Next;

    int form = 0;
    if (ConditionOf(p) && n && ConditionOf(p)->Jmp == n->Node->Start) form = 1;
    NodeLink* init = p;
    NodeLink* iter = PrevLink(first);
    int32_t assCnt = 0;
    int32_t iterCnt = 0;
    bool initFound = false;
    if (form == 1) {
        const host::op_t* counter = back->CmpOperand1;
        initFound = FindCounterAssign(function, PrevLink(p), counter, false, p, &init, &assCnt);
        const bool iterFound =
            FindCounterAssign(function, PrevLink(first), counter, true, PrevLink(first), &iter, &iterCnt);
        if ((initFound || iterFound) && iter) form = 2;
    }
    const int32_t continueAt = form == 2 ? iter->Node->Start : first->Node->Start;
    const int32_t exitAt = last->Next ? last->Next->Node->Start : last->Node->End + 1;

    for (NodeLink* walk = h; walk && walk != first; walk = walk->Next) {
        vIfElse* jump = BranchOf(walk);
        if (!jump) continue;
        if (jump->Kind == kNodeJmp) {
            if (jump->Jmp == continueAt || jump->Jmp == exitAt) {
                jump->Kind = jump->Jmp == continueAt ? kNodeContinue : kNodeBreak;
                jump->Retrace = 1;
            }
            continue;
        }
        int leaves = 0;
        if (jump->Kind != kNodeIfElse || jump->Adjust == kAdjustDone ||
            (jump->Jmp != continueAt && jump->Jmp != exitAt) ||
            BlockTest(function, walk, nullptr, &leaves, true, false) == 0)
            continue;
        // A jump to the continuation or the exit: IF (c) continue / break.
        NodeLink* end = walk;
        while (ConditionOf(end->Next) && ConditionOf(end->Next)->Jmp == jump->Jmp) end = end->Next;
        walk = MakeConditionalLeave(function, walk, end, jump->Jmp == continueAt ? kNodeContinue : kNodeBreak);
    }

    auto* loop = new vCycle(kNodeDoWhile + form, 1);
    loop->Cycle = h;
    loop->If = first;
    loop->End = last->Node->End;
    loop->AssCnt = assCnt;
    loop->IterCnt = iterCnt;
    loop->Start = form == 0 ? h->Node->Start : init->Node->Start;
    if (form == 2) {
        loop->Iterat = iter;
        loop->InitFromFirst = initFound ? 1 : 0;
    }
    if (form == 1) {
        vIfElse* closing = ConditionOf(last);
        closing->Logic = closing->Logic == kLogicAnd ? kLogicOr : kLogicAnd;
    }
    PlaceLoop(function, loop);

    // The test that skipped the loop is dropped.
    if (form == 2 && init != p && PrevLink(p)) {
        NodeLink* before = PrevLink(p);
        before->Node->End = p->Node->End;
        Remove(p);
    } else if (form >= 1) {
        ReplaceWithDummy(p);
    }
    return link;
}

NodeLink* BuildTopLoop(vFunction& function, NodeLink* link) {
    vIfElse* back = BranchOf(link);
    if (!back || back->Kind != kNodeJmp) return link;
    NodeLink* h = FindBackByStart(link, back->Jmp);
    if (!h) return link;
    int form = 1;
    NodeLink* t = h;
    NodeLink* entry = PrevLink(h);  // FOR: the jump from the initialisation to the test
    int32_t iterCnt = 0;
    if (IsKind(entry, kNodeJmp) && static_cast<vIfElse*>(entry->Node)->Jmp < back->Start &&
        h->Node->Kind != kNodeIfElse) {
        form = 2;
        t = TopContaining(function, static_cast<vIfElse*>(entry->Node)->Jmp);
        if (!t) return link;
        for (NodeLink* walk = h->Next; IsKind(walk, kNodeAssign); walk = walk->Next) ++iterCnt;
    }

    if (form == 1) {
        NodeLink* found = t;
        int skipped = 0;
        if (FindLoopCondition(function, &found, back->End + 1, &skipped)) {
            int conditions = 0;
            for (NodeLink* walk = found; ConditionOf(walk); walk = walk->Next) ++conditions;
            bool foldable = conditions <= 2;
            for (NodeLink* walk = t; walk && walk != found; walk = walk->Next)
                foldable = foldable && (IsKind(walk, kNodeDummy) || IsKind(walk, kNodeAssign));
            if (skipped > 0 && foldable) {
                // The statements before the test become children of the condition.
                found->Node->Start = t->Node->Start;
                AdoptPreceding(found, t);
                h = found;
                t = found;
            } else if (skipped == 0) {
                t = found;
            }
        }
    }

    NodeLink* condition = nullptr;
    NodeLink* body = nullptr;
    NodeLink* last = link;
    if (!ConditionOf(t)) {
        const JumpRecord* record = JumpRecordAt(function, h->Node->Start);
        int32_t lastSource = -1;
        if (record)
            for (int32_t source : record->sources) lastSource = source > lastSource ? source : lastSource;
        if (form != 2 || !IsKind(h, kNodeAssign) || lastSource != back->End) return link;
        body = t;
    } else if (ConditionOf(t)->Jmp == back->Start) {
        body = t;
    } else {
        condition = t;
        body = FindLoopBody(function, t, back->Start, &last);
        if (!body) return link;
    }

    NodeLink* loopFirst = condition ? condition : t;
    int32_t initFromFirst = 0;
    if (form == 2) {
        ReplaceWithDummy(entry);
        NodeLink* earliest = entry;
        while (IsKind(PrevLink(earliest), kNodeDummy) && SourceCount(function, PrevLink(earliest)->Node->Start) == 0)
            earliest = PrevLink(earliest);
        loopFirst = earliest;
        if (IsKind(PrevLink(earliest), kNodeAssign)) {
            loopFirst = PrevLink(earliest);
            initFromFirst = 1;
        }
    }
    const int32_t exitAt = last->Next ? last->Next->Node->Start : last->Node->End + 1;
    const int32_t continueAt = form == 2 ? h->Node->Start : loopFirst->Node->Start;
    MarkLoopJumps(function, body, last, continueAt, last->Node->Start, exitAt, last->Node->End);

    auto* loop = new vCycle(kNodeDoWhile + form, 0);
    loop->Cycle = body;
    loop->If = condition;
    loop->End = last->Node->End;
    loop->IterCnt = iterCnt;
    loop->Start = loopFirst->Node->Start;
    if (form == 2) {
        loop->Iterat = h;
        loop->InitFromFirst = initFromFirst;
    }

    if (last == link) {
        if (body == link) loop->Cycle = nullptr;
        PlaceLoop(function, loop);
        ReplaceWithDummy(link);
        return link;
    }
    back->Kind = kNodeContinue;
    back->Retrace = 1;
    if (IsKind(last, kNodeBreak) && last != body) {
        Remove(last);
        loop->TrailingBreak = 1;
    } else if (!IsKind(last, kNodeJmp)) {
        loop->TrailingBreak = 1;
    }
    PlaceLoop(function, loop);
    return link->Next;
}
