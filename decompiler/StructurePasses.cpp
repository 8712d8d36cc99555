/*
 * Implements the passes that Structure calls in turn over a function's top-level node list. Most
 * passes walk the doubly linked NodeLink list and match a pattern of node kinds and jump targets.
 * They then either adjust node bounds in place or hand the node to a builder and go on at the link
 * the builder answers. Forward walks that follow builder answers are capped by StepBound and a
 * seen set, so they end even when a builder answers a link already visited. Passes share state
 * only through the node list and the function's jumpMap records: sources, save points and restore
 * points.
 */
#include "decompiler/StructurePasses.h"

#include <unordered_set>
#include <vector>

#include "decompiler/BuilderSupport.h"
#include "decompiler/Loops.h"
#include "decompiler/StructureBuilders.h"
#include "messages/zMessage.h"
#include "support/text.h"

namespace {

int32_t TopLevelCount(vFunction& function) {
    int32_t count = 0;
    // Counts top-level links only; children nested under a node are not followed.
    for (NodeLink* link = FirstOfList(&function.nodes); link; link = link->Next) ++count;
    return count;
}

// A bound on the steps of a pass walk: builders may hand back a link the walk
// has seen, and a walk over hostile input must end all the same.
int64_t StepBound(vFunction& function) {
    // Example: 10 top-level nodes and 50 instructions give 4 * (10 + 50 + 16) = 304 steps. The
    // added 16 keeps the bound well above zero for tiny functions.
    return 4 * (int64_t(TopLevelCount(function)) + int64_t(function.instructions.size()) + 16);
}

// Where a walk goes on after a builder answered `next` for `link`: the
// answer, unless the walk has been there already.
NodeLink* ContinueAt(NodeLink* link, NodeLink* next, std::unordered_set<NodeLink*>& seen) {
    // A null answer, or a link the walk has already visited, falls back to the plain successor, so
    // a repeated answer cannot send the walk round again.
    if (!next || seen.count(next)) return link->Next;
    return next;
}

// Moves the top-level link `link` in front of the top-level link `before`.
void MoveBefore(NodeLink* link, NodeLink* before) {
    // Both `link` and `before` must have a predecessor, since their Prev links are written
    // through. Nothing moves when `link` already sits directly before `before`.
    if (link == before || link->Next == before) return;
    // Unlinks `link` first, then splices it in between before->Prev and `before`.
    link->Prev->Next = link->Next;
    if (link->Next) link->Next->Prev = link->Prev;
    link->Prev = before->Prev;
    link->Next = before;
    before->Prev->Next = link;
    before->Prev = link;
}

}  // namespace

namespace {

bool JumpsBackToReturn(vFunction& function, const vIfElse& jump) {
    bool leaves = false;
    // True only when FindLoopExit finds an exit for the range from the target up to the jump and
    // leaves `leaves` unset.
    return FindLoopExit(function, jump.Jmp, jump.Start, &leaves) != nullptr && !leaves;
}

// A backward jump to a head that a later backward jump also goes to: it
// continues the loop that later jump closes, whose builder handles it.
bool ContinuesLaterLoop(const NodeLink* link) {
    const vIfElse* jump = BranchOf(link);
    for (const NodeLink* walk = link->Next; walk; walk = walk->Next) {
        const vIfElse* later = BranchOf(walk);
        // Only later backward IFELSE or JMP nodes with the same head count; a later forward jump
        // to that instruction does not.
        if (later && (later->Kind == kNodeIfElse || later->Kind == kNodeJmp) && later->Jmp == jump->Jmp &&
            later->Jmp < later->Start)
            return true;
    }
    return false;
}

}  // namespace

bool BuildLoopsPass(vFunction& function) {
    bool changed = false;
    std::unordered_set<NodeLink*> seen;
    int64_t steps = StepBound(function);
    // The step bound and seen set keep the walk finite even when a builder answers a link behind
    // the current one.
    for (NodeLink* link = FirstOfList(&function.nodes); link && steps-- > 0;) {
        seen.insert(link);
        const vIfElse* jump = BranchOf(link);
        // Only backward jumps of kind IFELSE or JMP can close a loop, that is, jumps whose target
        // lies before the node's own start; negative targets are skipped.
        if (!jump || jump->Jmp < 0 || jump->Jmp >= jump->Start ||
            (jump->Kind != kNodeIfElse && jump->Kind != kNodeJmp)) {
            link = link->Next;
            continue;
        }
        // A condition that jumps back into code running straight to a return
        // shares that return sequence (compilers merge tails this way); it is
        // no loop, and the jump tails repeat the sequence in its place.
        if ((jump->Kind == kNodeIfElse && JumpsBackToReturn(function, *jump)) || ContinuesLaterLoop(link)) {
            link = link->Next;
            continue;
        }
        // A change is reported as soon as a builder is called, whatever the builder then does.
        changed = true;
        // An IFELSE back to the head tests at the bottom of the loop; an unconditional JMP back
        // means the test sits at the top.
        NodeLink* next = jump->Kind == kNodeIfElse ? BuildBottomLoop(function, link) : BuildTopLoop(function, link);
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
        // Every remaining condition gets its IF built as outside any loop (`inLoop` false).
        if (!ConditionOf(link)) {
            link = link->Next;
            continue;
        }
        changed = true;
        link = ContinueAt(link, BuildIf(function, link, false), seen);
    }
    // Second walk: any JMP still left after the IFs were built becomes a GOTO with a LABEL at its
    // target.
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
        // First step: a LABEL directly followed by an ELSE swaps with it, so the ELSE comes first.
        if (link->Node->Kind == kNodeLabel && IsKind(link->Next, kNodeElse)) {
            MoveBefore(link->Next, link);
            moved = true;
        }
    }
    // This walk gets four times the usual bound because a move leaves the walk at the same link,
    // which then looks at its new successor.
    int64_t steps = StepBound(function) * 4;
    for (NodeLink* link = FirstOfList(&function.nodes); link && link->Next && steps-- > 0;) {
        NodeLink* node = link->Next;
        const vBlock& n = *node->Node;
        // A node starting at or after its predecessor's start is left in place; only a node that
        // starts earlier is moved back.
        if (n.Start >= link->Node->Start) {
            link = link->Next;
            continue;
        }
        NodeLink* front = FindByStart(&function.nodes, n.Start);
        // When the lookup answers the out-of-order node itself, there is no earlier place to put
        // it. The pass then stops, and Structure returns 1.
        if (front == node) {
            gMessage.Message(kMsgError,
                             text::Format("AdjustBound: Incorrect block (start: %d, end: %d)!", n.Start, n.End));
            *failed = true;
            return moved;
        }
        // The prolog stays first: a block over the code right after an
        // overlapping prolog goes behind it.
        if (front->Node->Kind == kNodeProlog) front = front->Next;
        // Among nodes with the same start, wider ones stay first, so an enclosing block precedes
        // what it contains; at equal bounds an ELSE goes before an IF. Example: an IF over 10..20
        // meeting a node over 10..30 is inserted after that node.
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
        // Last step: a LABEL directly after an IF moves in front of the IF.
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
        // Looks among the nodes that start inside this ELSE for a later ELSE reaching further. The
        // first one found stretches this ELSE to its end, and each ELSE is extended at most once
        // per pass.
        for (NodeLink* walk = link->Next; walk && walk->Node->Start < e->End; walk = walk->Next) {
            const vBlock* later = walk->Node;
            if (later->Kind != kNodeElse || later->End <= e->End) continue;
            e->End = later->End;
            NodeLink* before = PrevLink(link);
            NodeLink* after = FindByStart(&function.nodes, later->End);
            // A DUMMY over the node at the new end is appended as a child of the node before the
            // ELSE. This is skipped when either link is missing.
            if (before && after) AppendChild(before, new vDummy(after->Node->Start, after->Node->End, kAdjustDone));
            changed = true;
            break;
        }
    }
    return changed;
}

bool FillGapsPass(vFunction& function) {
    bool changed = false;
    NodeLink* first = FirstOfList(&function.nodes);
    if (!first) return false;
    for (NodeLink* link = first->Next; link; link = link->Next) {
        // Expected start is the instruction right after the previous node's end. Example: the
        // previous node ends at 7 and this node starts at 10, leaving instructions 8..9 uncovered;
        // overlapping or adjacent nodes are left alone.
        const int32_t expected = PrevLink(link)->Node->End + 1;
        vBlock* node = link->Node;
        if (node->Start <= expected) continue;
        changed = true;
        // A node that no jump enters, and whose bounds are not fixed or that is an IFDATA,
        // stretches back to start at 8. Otherwise a DUMMY over 8..9, marked as not a start, fills
        // the gap.
        if ((node->Adjust != kAdjustDone || node->Kind == kNodeIfData) && SourceCount(function, node->Start) == 0) {
            node->Start = expected;
        } else {
            InsertBefore(new vDummy(expected, node->Start - 1, kAdjustNotStart), link);
        }
    }
    return changed;
}

bool JoinDummiesPass(vFunction& function) {
    bool changed = false;
    NodeLink* first = FirstOfList(&function.nodes);
    NodeLink* link = first;
    while (link && link->Next) link = link->Next;
    int64_t steps = StepBound(function);
    while (link && link != first && steps-- > 0) {
        NodeLink* before = PrevLink(link);
        vBlock* node = link->Node;
        // Only nodes marked as not a start, and calls, may absorb a DUMMY directly before them.
        const bool takes = node->Adjust == kAdjustNotStart || node->Kind == kNodeCall;
        // The first node is never absorbed, and the absorbing node's start must have no jump
        // sources, so no jump target is moved.
        if (before && before != first && before->Node->Kind == kNodeDummy && takes &&
            SourceCount(function, node->Start) == 0) {
            node->Start = before->Node->Start;
            Remove(before);
            // An IFELSE keeps its Adjust mark; every other absorbing node becomes fixed.
            if (node->Kind != kNodeIfElse) node->Adjust = kAdjustDone;
            changed = true;
            continue;  // the same node with its new predecessor
        }
        link = before;
    }
    return changed;
}

bool AssignInChainPass(vFunction& function) {
    bool changed = false;
    for (NodeLink* link = FirstOfList(&function.nodes); link; link = link->Next) {
        const vIfElse* a = ConditionOf(link);
        NodeLink* s = link->Next;
        NodeLink* bLink = s ? s->Next : nullptr;
        vIfElse* b = ConditionOf(bLink);
        if (!a || !IsKind(s, kNodeAssign) || !b) continue;
        // Pattern: condition A, an ASSIGN, then condition B, where A jumps to just after B and B
        // jumps further on. Example: B ends at 30, A jumps to 31, B jumps to 40, so B is extended
        // back to the ASSIGN's start and adopts it.
        if (a->Jmp != b->End + 1 || b->Jmp <= b->End + 1) continue;
        b->Start = s->Node->Start;
        AdoptPreceding(bLink, s);
        changed = true;
    }
    return changed;
}

bool SharedTargetsPass(vFunction& function) {
    bool changed = false;
    NodeLink* first = FirstOfList(&function.nodes);
    NodeLink* second = first ? first->Next : nullptr;
    NodeLink* link = first;
    while (link && link->Next) link = link->Next;
    NodeLink* anchor = nullptr;
    int32_t target = -1;
    int64_t steps = StepBound(function);
    // Walks backward from the last node and stops before reaching the first two nodes.
    while (link && link != first && link != second && steps-- > 0) {
        vIfElse* jump = BranchOf(link);
        // The last forward JMP in the list (the first one met going backward) becomes the anchor,
        // and its tail is merged with the node at its target.
        if (jump && jump->Kind == kNodeJmp && !anchor) {
            if (jump->Jmp > jump->Start) {
                anchor = link;
                target = jump->Jmp;
                NodeLink* at = FindByStart(&function.nodes, target);
                if (at && MergeTails(function, link, at)) changed = true;
            }
        } else if (jump && jump->Kind == kNodeJmp) {
            if (jump->Jmp == target) {
                jump->Jmp = anchor->Node->Start;
                if (MergeTails(function, link, anchor)) changed = true;
                anchor = link;
            }
        } else if (jump && jump->Kind == kNodeIfElse && anchor) {
            if (jump->Jmp > jump->Start && jump->Jmp == target) {
                jump->Jmp = anchor->Node->Start;
                changed = true;
            } else {
                anchor = nullptr;
            }
        }
        link = PrevLink(link);  // the tail merger may have removed nodes before it
    }
    return changed;
}

bool JumpBoundsPass(vFunction& function) {
    const int32_t count = int32_t(function.instructions.size());
    bool changed = false;
    int64_t steps = StepBound(function);
    for (NodeLink* link = FirstOfList(&function.nodes); link && steps-- > 0; link = link->Next) {
        vIfElse* jump = BranchOf(link);
        if (!jump || (jump->Kind != kNodeIfElse && jump->Kind != kNodeJmp)) continue;
        // Makes each jump target inside the function the start of a top-level node.
        if (jump->Jmp >= 0 && jump->Jmp < count && AdjustBound(function, jump->Jmp)) changed = true;
        // A JMP's own bounds are fixed from here on.
        if (jump->Kind == kNodeJmp) jump->Adjust = kAdjustDone;
        NodeLink* next = link->Next;
        // When the next node already starts at the target, the skipped instructions get a DUMMY
        // marked as not a start. Example: a jump ending at 12 that targets 20, with the next node
        // at 20, gets a DUMMY over 13..19.
        if (next && next->Node->Start == jump->Jmp && jump->Jmp > jump->End + 1) {
            InsertAfter(new vDummy(jump->End + 1, jump->Jmp - 1, kAdjustNotStart), link);
            changed = true;
        }
    }
    // Instructions whose jump record is marked `added` become node starts as well.
    for (int32_t i = 0; i < count; ++i) {
        const JumpRecord* record = JumpRecordAt(function, i);
        if (record && record->added && AdjustBound(function, i)) changed = true;
    }
    if (!changed) return false;
    for (NodeLink* link = FirstOfList(&function.nodes); link && link->Next; link = link->Next) {
        NodeLink* next = link->Next;
        // A DUMMY marked as not ending, followed by one marked as not starting where no jump
        // lands, are joined into the first DUMMY.
        if (link->Node->Kind == kNodeDummy && link->Node->Adjust == kAdjustNotEnd && next->Node->Kind == kNodeDummy &&
            next->Node->Adjust == kAdjustNotStart && SourceCount(function, next->Node->Start) == 0) {
            link->Node->End = next->Node->End;
            Remove(next);
        }
    }
    return true;
}

bool ConditionalValuesPass(vFunction& function) {
    bool changed = false;
    std::unordered_set<NodeLink*> seen;
    int64_t steps = StepBound(function);
    for (NodeLink* link = FirstOfList(&function.nodes); link && steps-- > 0;) {
        seen.insert(link);
        // Only a condition directly followed by an IFDATA is handed to the ?: builder.
        if (!ConditionOf(link) || !IsKind(link->Next, kNodeIfData)) {
            link = link->Next;
            continue;
        }
        changed = true;
        link = ContinueAt(link, BuildConditional(function, link), seen);
    }
    return changed;
}

int32_t RestartInstruction(vFunction& function) {
    for (NodeLink* link = FirstOfList(&function.nodes); link; link = link->Next)
        if (const vIfElse* q = ConditionOf(link); q && q->Jmp == q->Start) return q->Start;
    return -1;
}

namespace {

// An IFELSE jumping back to a value block T, followed by a JMP over T: the
// JMP and a copy of T become the IFDATA pair here, and a TAIL repeats the
// code after T. Answers the link the walk goes on with, or null.
NodeLink* RepeatValueBlock(vFunction& function, NodeLink* link, const NodeLink* exit) {
    auto* condition = static_cast<vIfElse*>(link->Node);
    NodeLink* jLink = link->Next;
    NodeLink* tLink = FindByStart(&function.nodes, condition->Jmp);
    // Needs the JMP directly after the condition and an IFDATA starting exactly at the condition's
    // target.
    if (!IsKind(jLink, kNodeJmp) || !IsKind(tLink, kNodeIfData) || tLink->Node->Start != condition->Jmp) return nullptr;
    auto* j = static_cast<vIfElse*>(jLink->Node);
    const auto* t = static_cast<const vIfElse*>(tLink->Node);
    // The JMP must skip exactly over T: its target is the instruction right after T's end.
    if (j->Jmp != t->End + 1) return nullptr;
    // The JMP node itself becomes the first IFDATA and takes T's operand; a fresh IFDATA over T's
    // instructions follows it.
    j->Kind = kNodeIfData;
    j->DataOperand = t->DataOperand;
    auto* copy = new vIfElse(kNodeIfData, t->Start, t->End, kAdjustDone);
    copy->DataOperand = t->DataOperand;
    NodeLink* copyLink = InsertAfter(copy, jLink);
    condition->ForceForward = 1;
    const int32_t oldEnd = j->End;
    // The former JMP node drops its last instruction. A TAIL over that single instruction takes
    // its place and repeats the code from after T up to the exit node's end.
    j->End -= 1;
    return InsertAfter(new vTail(oldEnd, oldEnd, t->End + 1, exit->Node->End, kAdjustDone), copyLink);
}

}  // namespace

bool BackwardJumpsPass(vFunction& function) {
    bool changed = false;
    int64_t steps = StepBound(function);
    for (NodeLink* link = FirstOfList(&function.nodes); link && steps-- > 0;) {
        NodeLink* next = link->Next;
        vIfElse* jump = BranchOf(link);
        // Only backward IFELSE or JMP nodes with a non-negative target are examined.
        if (!jump || (jump->Kind != kNodeIfElse && jump->Kind != kNodeJmp) || jump->Jmp < 0 ||
            jump->Jmp >= jump->Start) {
            link = next;
            continue;
        }
        bool leaves = false;
        NodeLink* exit = FindLoopExit(function, jump->Jmp, jump->Start, &leaves);
        // An exit that does not leave means the range runs on to a return, so the backward jump
        // repeats code instead of forming a loop.
        if (exit && !leaves) {
            if (jump->Kind == kNodeJmp) {
                // The JMP is replaced by a TAIL over its own instructions that repeats from the
                // target up to the exit node's end.
                NodeLink* tail = InsertByStart(
                    &function.nodes, new vTail(jump->Start, jump->End, jump->Jmp, exit->Node->End, kAdjustDone),
                    jump->Start);
                Remove(link);
                next = tail->Next;
                changed = true;
            } else if (NodeLink* tail = RepeatValueBlock(function, link, exit)) {
                next = tail->Next;
                changed = true;
            } else if (IsKind(next, kNodeJmp)) {
                next = next->Next;  // passed over without being examined
            }
        } else if (leaves && jump->Kind == kNodeJmp) {
            const JumpRecord* record = JumpRecordAt(function, jump->Start);
            // Applies to a leaving JMP with jump sources, when its first source is not the
            // instruction just before it.
            if (record && !record->sources.Empty() && record->sources[0] != jump->Start - 1) {
                const bool single = record->sources.Count() == 1;
                std::vector<int32_t> sources(record->sources.begin(), record->sources.end());
                for (int32_t source : sources) {
                    NodeLink* from = TopContaining(function, source);
                    vIfElse* entering = BranchOf(from);
                    if (!entering || from == link) continue;
                    // Each entering jump is sent straight to this JMP's target. With a single
                    // source and a found exit, an entering JMP also becomes a GOTO, and the
                    // bypassed JMP turns into a DUMMY.
                    entering->Jmp = jump->Jmp;
                    if (exit && single && entering->Kind == kNodeJmp) MakeGoto(function, from, false);
                }
                ReplaceWithDummy(link);
                changed = true;
            }
        }
        link = next;
    }
    return changed;
}

namespace {

// Holds the instruction range that a jump can repeat, plus the kind of node that range ends in; -1
// marks unset.
struct RepeatedCode {
    int32_t start = -1;
    int32_t end = -1;
    int32_t kind = -1;  // RETURN or TAIL: what the repeated run ends in
};

// The code a jump to the block at `at` can repeat: the block's DUMMY run up
// to a RETURN or TAIL, with no jump into the run after its first node.
bool RepeatableTarget(const vFunction& function, const NodeLink* at, RepeatedCode* code) {
    if (!at) return false;
    // An existing TAIL hands on the range it already repeats.
    if (at->Node->Kind == kNodeTail) {
        const auto* tail = static_cast<const vTail*>(at->Node);
        *code = {tail->StartCode, tail->EndCode, kNodeTail};
        return true;
    }
    const NodeLink* walk = at;
    for (; IsKind(walk, kNodeDummy); walk = walk->Next)
        if (walk != at && SourceCount(function, walk->Node->Start) > 0) return false;
    if (!walk || (walk->Node->Kind != kNodeReturn && walk->Node->Kind != kNodeTail)) return false;
    // The run must not leave a loop built around the target: the loop's
    // backward jump is a DUMMY by now.
    for (const NodeLink* loop = FirstOfList(const_cast<NodeLink*>(&function.nodes)); loop; loop = loop->Next) {
        const vBlock* node = loop->Node;
        // Example: a loop over 10..40 that holds a target at 20, with a run ending at 60, refuses
        // the run, because the run would leave that loop.
        if (IsLoopKind(node->Kind) && node->Start <= at->Node->Start && at->Node->Start <= node->End && node->End < walk->Node->End)
            return false;
    }
    *code = {at->Node->Start, walk->Node->End, walk->Node->Kind};
    return true;
}

void AddSave(vFunction& function, int32_t at) {
    if (at < 0 || size_t(at) >= function.jumpMap.size()) return;
    JumpRecord& record = function.jumpMap[size_t(at)];
    // An ordinary record becomes a save point; any other kind keeps its kind, but every call
    // counts one more save.
    if (record.kind == kJumpOrdinary) record.kind = kJumpSavePoint;
    ++record.saves;
}

// Whether exactly one node other than DUMMY lies between `from` and `to`,
// and it is no jump.
bool OnlyOneStatementBetween(const NodeLink* from, const NodeLink* to) {
    int statements = 0;
    for (const NodeLink* walk = from->Next; walk && walk != to; walk = walk->Next) {
        const int kind = walk->Node->Kind;
        // Any jump between the two links answers false at once.
        if (kind == kNodeIfElse || kind == kNodeJmp) return false;
        if (kind != kNodeDummy) ++statements;
    }
    return statements == 1;
}

}  // namespace

bool JumpTailsPass(vFunction& function) {
    bool changed = false;
    const int32_t count = int32_t(function.instructions.size());
    int64_t steps = StepBound(function);
    for (NodeLink* link = FirstOfList(&function.nodes); link && steps-- > 0; link = link->Next) {
        vIfElse* first = ConditionOf(link);
        // Conditions whose bounds are already fixed are skipped.
        if (!first || first->Adjust == kAdjustDone) continue;
        const int32_t target = first->Jmp;
        NodeLink* last = link;
        while (ConditionOf(last->Next) && ConditionOf(last->Next)->Jmp == target) last = last->Next;
        NodeLink* at = TopContaining(function, target);
        RepeatedCode code;
        if (target < 0 || function.IsCatchReturn(target) || !RepeatableTarget(function, at, &code) ||
            (target > last->Node->End && OnlyOneStatementBetween(last, at))) {
            link = last;
            continue;
        }
        vBlock* q = last->Node;
        // `behind` is where the conditions jump once inverted: the next node's start, or the
        // instruction after the last condition when no node follows.
        const int32_t behind = last->Next ? last->Next->Node->Start : q->End + 1;
        // The TAIL covers the last condition's final instruction and repeats the target code.
        NodeLink* tail = InsertAfter(new vTail(q->End, q->End, code.start, code.end, kAdjustDone), last);
        for (NodeLink* walk = link;; walk = walk->Next) {
            vIfElse* condition = ConditionOf(walk);
            // Each condition is negated and jumps past the TAIL, so the repeated code runs exactly
            // when the original jump would have been taken.
            condition->Jmp = behind;
            condition->PlainLeft = 1;
            condition->Negated = 1;
            if (walk == last) break;
        }
        // The last condition's final instruction gets a save, and an ordinary target becomes a
        // restore point. A second save is counted when the repeated range already holds a restore
        // point.
        AddSave(function, q->End);
        if (target < count && function.jumpMap[size_t(target)].kind == kJumpOrdinary)
            function.jumpMap[size_t(target)].kind = kJumpRestorePoint;
        if (HasRestorePoint(function.jumpMap, code.start, code.end)) AddSave(function, q->End);
        // A one-instruction last condition is fixed and gets an IF node of the same span inserted
        // before it.
        if (q->Start == q->End) {
            q->Adjust = kAdjustDone;
            InsertBefore(new vIfElse(kNodeIf, q->Start, q->End, kAdjustDone), last);
        }
        changed = true;
        // The for step then moves on to the node after the TAIL.
        link = tail;
    }
    // Second walk: each JMP to repeatable code is replaced outright by a TAIL over its last
    // instruction.
    for (NodeLink* link = FirstOfList(&function.nodes); link; link = link->Next) {
        const vIfElse* jump = BranchOf(link);
        if (!jump || jump->Kind != kNodeJmp) continue;
        RepeatedCode code;
        NodeLink* at = TopContaining(function, jump->Jmp);
        if (!RepeatableTarget(function, at, &code)) continue;
        if (code.kind == kNodeReturn) {
            // A return that starts at a save point keeps its jumps.
            NodeLink* ret = TopContaining(function, code.end);
            const JumpRecord* record = ret ? JumpRecordAt(function, ret->Node->Start) : nullptr;
            if (record && record->kind == kJumpSavePoint) continue;
        }
        const int32_t start = jump->Start;
        const int32_t end = jump->End;
        // The instructions before the jump itself stay as a DUMMY.
        if (start < end) InsertBefore(new vDummy(start, end - 1, kAdjustDone), link);
        vBlock* old = link->Node;
        // The TAIL takes the JMP's place in the same link and the old node is deleted, so `jump`
        // must not be used after this.
        link->Node = new vTail(end, end, code.start, code.end, kAdjustDone);
        delete old;
        if (HasRestorePoint(function.jumpMap, code.start, code.end)) {
            // The save goes to the head of a chain of restore points: while the record at `save`
            // is a restore point with sources, the walk follows its first source, at most count +
            // 1 times.
            int32_t save = end;
            for (int32_t guard = 0; guard <= count; ++guard) {
                const JumpRecord* record = JumpRecordAt(function, save);
                if (!record || record->kind != kJumpRestorePoint || record->sources.Empty()) break;
                save = record->sources[0];
            }
            AddSave(function, save);
        }
        changed = true;
    }
    return changed;
}

bool SharedTailsPass(vFunction& function) {
    bool changed = false;
    for (NodeLink* link = FirstOfList(&function.nodes); link; link = link->Next) {
        vIfElse* jump = BranchOf(link);
        if (!jump || jump->Kind != kNodeJmp) continue;
        NodeLink* x = FindByStart(&function.nodes, jump->Jmp);
        if (!x) continue;
        const vIfElse* match = nullptr;
        // Between the JMP and its target X, looks for a condition that jumps to the instruction
        // right after X; the JMP is redirected there too.
        for (NodeLink* walk = link->Next; walk && walk->Node->Start < jump->Jmp; walk = walk->Next) {
            const vIfElse* q = ConditionOf(walk);
            if (q && q->Jmp > jump->Jmp && q->Jmp == x->Node->End + 1) {
                match = q;
                break;
            }
        }
        if (!match) continue;
        jump->Jmp = match->Jmp;
        // Example: a JMP node over 20..24 becomes a DUMMY over 20..22, a TAIL at 23 repeating X,
        // and the JMP over 24 alone.
        const int32_t at = jump->End - 1;
        NodeLink* tail = InsertBefore(new vTail(at, at, x->Node->Start, x->Node->End, kAdjustDone), link);
        // The instructions before the repeated ones stay as a DUMMY.
        if (jump->Start < at) InsertBefore(new vDummy(jump->Start, at - 1, kAdjustDone), tail);
        jump->Start = jump->End;
        changed = true;
    }
    return changed;
}
