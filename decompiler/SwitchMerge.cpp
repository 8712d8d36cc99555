// The switch pass after the loops: a switch takes over the DUMMY run that
// sets up its index, compare chains become switches, and switches that
// follow each other become one.
#include "decompiler/BuilderSupport.h"
#include "decompiler/Loops.h"
#include "decompiler/SwitchPasses.h"
#include "ir/vSwitch.h"

namespace {

// Removes an added or subtracted constant at the end of the switch
// expression and takes it off the case values (an index x - k reads x).
void ShiftCases(vSwitch& node) {
    int32_t k = 0;
    const Var* last = node.SwitchVar.Last();
    if (last == &node.SwitchVar || !last->IsConstant() || last->prefixOp != kOpNone || last->postfixOp != kOpNone)
        return;
    if (!node.SwitchVar.TakeConstantTail(&k)) return;
    for (int i = 0; i < node.Cases.Count(); ++i)
        node.Cases[i].value = int32_t(uint32_t(node.Cases[i].value) - uint32_t(k));
}

bool AbsorbSetUp(vFunction& f) {
    bool changed = false;
    for (NodeLink* link = f.nodes.Next; link; link = link->Next) {
        if (!IsKind(link, kNodeHardSwitch)) continue;
        vBlock* node = link->Node;
        for (NodeLink* prev = PrevLink(link);
             IsKind(prev, kNodeDummy) && SourceCount(f, node->Start) == 0 && !IsLoopMarked(prev);
             prev = PrevLink(link)) {
            node->Start = prev->Node->Start;
            Remove(prev);
            changed = true;
        }
    }
    return changed;
}

}  // namespace

void ShiftSwitchCases(vSwitch& node) { ShiftCases(node); }

NodeLink* MergeSwitches(vFunction&, NodeLink* first) {
    auto* merged = static_cast<vSwitch*>(first->Node);
    if (merged->Type != kSwitchMix) ShiftCases(*merged);
    NodeLink* next = first->Next;
    while (IsKind(next, kNodeHardSwitch)) {
        auto* second = static_cast<vSwitch*>(next->Node);
        if (second->Type != kSwitchMix) ShiftCases(*second);
        merged->Type = kSwitchMix;
        merged->End = second->End;
        for (int i = 0; i < second->Cases.Count(); ++i) merged->Cases.Add(second->Cases[i]);
        NodeLink* after = next->Next;
        Remove(next);
        next = after;
    }
    return next;
}

bool SwitchesPass(vFunction& f) {
    bool changed = AbsorbSetUp(f);
    for (NodeLink* link = f.nodes.Next; link;) {
        if (ConditionOf(link)) link = BuildCompareSwitch(f, link, &changed);
        else link = link->Next;
    }
    for (NodeLink* link = f.nodes.Next; link;) {
        if (IsKind(link, kNodeHardSwitch) && IsKind(link->Next, kNodeHardSwitch)) {
            link = MergeSwitches(f, link);
            changed = true;
        } else {
            link = link->Next;
        }
    }
    return changed;
}
