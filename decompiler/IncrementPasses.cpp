/*
 * Two passes over the node list fold an ASSIGN that increments a variable into the node after it,
 * asking IncrementFolds whether the fold applies. The argument pass moves the increment into a
 * CALL as its child and drops the ASSIGN that copied the old value. The absorb pass lets a
 * condition or a return take over the ASSIGN just before it. Both keep assignAt, the table of
 * ASSIGN nodes by instruction, pointing at the node that now holds each assignment.
 */
#include "decompiler/IncrementPasses.h"

#include "decompiler/AssignmentPoints.h"
#include "decompiler/BuilderSupport.h"
#include "decompiler/IncrementFolds.h"
#include "ir/vAssign.h"
#include "ir/vCall.h"

namespace {

// Indexes outside the table, negative ones included, are ignored.
void SetAssignAt(vFunction& function, int32_t n, vAssign* node) {
    if (n >= 0 && size_t(n) < function.assignAt.size()) function.assignAt[size_t(n)] = node;
}

vAssign* AssignOf(NodeLink* link) { return IsKind(link, kNodeAssign) ? static_cast<vAssign*>(link->Node) : nullptr; }

}  // namespace

bool PostIncrementArgumentsPass(vFunction& function) {
    bool changed = false;
    for (NodeLink* link = FirstOfList(&function.nodes); link; link = link->Next) {
        if (!IsKind(link, kNodeCall)) continue;
        auto* call = static_cast<vCall*>(link->Node);
        NodeLink* assignLink = PrevLink(link);
        NodeLink* previousLink = PrevLink(assignLink);
        vAssign* assign = AssignOf(assignLink);
        vAssign* previous = AssignOf(previousLink);
        // A call that is already folded is skipped, so a repeated run does not fold into it twice.
        if (call->Fold != 0 || !assign || !previous || assign->Type != kAssignLocal) continue;
        if (!FoldIncrementIntoCall(function, *assign, *previous)) continue;

        // The copy of the old value and the increment both become part of
        // the call; the increment, as its child, folds into the argument.
        SetAssignAt(function, previous->End, nullptr);
        // The copy's instructions now belong to the call, so both the increment and the call start
        // where the copy started.
        assign->Start = call->Start = previous->Start;
        Remove(previousLink);
        auto* moved = static_cast<vAssign*>(assign->Clone().release());
        SetAssignAt(function, moved->End, moved);
        InsertIntoCall(link, moved, moved->End);
        Remove(assignLink);
        call->Fold = 1;
        changed = true;
    }
    return changed;
}

bool AbsorbedAssignmentsPass(vFunction& function) {
    bool changed = false;
    for (NodeLink* link = FirstOfList(&function.nodes); link; link = link->Next) {
        NodeLink* assignLink = PrevLink(link);
        vAssign* assign = AssignOf(assignLink);
        if (!assign) continue;
        vBlock* node = link->Node;
        if (node->Kind == kNodeIfElse) {
            const int mode = FoldIncrementIntoCondition(function, *assign, *static_cast<vIfElse*>(node));
            if (mode == 0) continue;
            assign->Print = mode;
        } else if (node->Kind == kNodeReturn) {
            // FoldIncrementIntoReturn sets the print flag itself, while for a condition the mode
            // is stored just above.
            if (SourceCount(function, node->Start) != 0 || !FoldIncrementIntoReturn(function, *assign)) continue;
        } else {
            continue;
        }
        node->Start = assign->Start;
        AdoptPreceding(link, assignLink);
        changed = true;
    }
    return changed;
}
