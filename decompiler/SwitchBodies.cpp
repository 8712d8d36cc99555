// The SWITCH, CASE and DEFAULT nodes of every switch, which the packing then
// gives their bodies.
#include "decompiler/BuilderSupport.h"
#include "decompiler/SwitchPasses.h"
#include "ir/vAssign.h"
#include "ir/vSimpleNodes.h"
#include "ir/vSwitch.h"
#include "messages/zMessage.h"

namespace {

NodeLink* At(vFunction& f, int32_t n) { return FindByStart(&f.nodes, n); }
NodeLink* LastLink(vFunction& f) {
    NodeLink* last = nullptr;
    for (NodeLink* link = f.nodes.Next; link; link = link->Next) last = link;
    return last;
}

NodeLink* InsertBeforeOrAppend(vFunction& f, vBlock* node, NodeLink* at) {
    return at ? InsertBefore(node, at) : Append(&f.nodes, node);
}

vIfElse* NewBreak(int32_t at) {
    auto* brk = new vIfElse(kNodeBreak, at, at, kAdjustDone);
    brk->Jmp = -2;
    return brk;
}

}  // namespace

void EnsureBreakAt(vFunction& f, int32_t n) {
    NodeLink* link = At(f, n);
    if (!link) link = LastLink(f);
    else if (link->Node->Start > n && PrevLink(link)) link = PrevLink(link);
    if (!link) return;
    while (link->Next && link->Next->Node && link->Next->Node->Start == link->Node->Start) link = link->Next;
    switch (link->Node->Kind) {
        case kNodeReturn: case kNodeTail: case kNodeBreak: case kNodeContinue:
            return;
        default:
            InsertAfter(NewBreak(n), link);
    }
}

NodeLink* AbsorbRegisterAssign(vFunction& f, vSwitch& node, NodeLink* link) {
    const vBlock& assign = *link->Node;
    auto moveBreak = [&](int32_t last, int32_t target) -> bool {
        NodeLink* brk = At(f, last);
        if (!IsKind(brk, kNodeBreak)) return false;
        if (brk->Next == link) {
            Remove(brk);
            EnsureBreakAt(f, assign.End);
            if (NodeLink* label = At(f, target)) label->Node->End = assign.End;
        } else {
            const int32_t at = brk->Node->Start;
            InsertBefore(new vTail(at, at, assign.Start, assign.End, kAdjustDone), brk);
        }
        return true;
    };
    for (int i = 0; i < node.Cases.Count(); ++i) moveBreak(node.Cases[i].second, node.Cases[i].target);
    if (node.DefaultTarget >= 0 && !node.DefaultReturn) {
        NodeLink* brk = At(f, node.DefaultSecond);
        if (IsKind(brk, kNodeBreak)) {
            Remove(brk);
            EnsureBreakAt(f, assign.End);
            if (NodeLink* label = At(f, node.DefaultTarget)) label->Node->End = assign.End;
        }
    }
    return link->Next;
}

namespace {

// The CASE, DEFAULT and SWITCH nodes of the switch at `link`; false when a
// case body has no range or the default body lies apart from the cases
// (the text would lose a label).
bool MakeSwitchBody(vFunction& f, NodeLink* link) {
    auto& node = *static_cast<vSwitch*>(link->Node);
    for (int i = 0; i < node.Cases.Count(); ++i) {
        const SwitchCase& entry = node.Cases[i];
        if (entry.target != node.DefaultTarget && entry.second < entry.target) return false;
    }
    int32_t maxEnd = -1;
    for (int i = 0; i < node.Cases.Count(); ++i) {
        const SwitchCase entry = node.Cases[i];
        if (entry.target == node.DefaultTarget) continue;
        if (entry.second > maxEnd) maxEnd = entry.second;
        if (!IsKind(At(f, entry.target), kNodeCase)) EnsureBreakAt(f, entry.second);
        NodeLink* at = At(f, entry.target);
        auto* label = new vIfElse(kNodeCase, entry.target, entry.second, kAdjustDone);
        label->CaseValue = entry.value;
        label->OwnerSwitch = &node;
        node.CaseNodes.Add(label);
        // A second label of the same body goes behind the first.
        if (IsKind(at, kNodeCase)) InsertAfter(label, at);
        else InsertBeforeOrAppend(f, label, at);
    }

    if (node.DefaultTarget >= 0) {
        if (maxEnd + 1 != node.DefaultTarget && !node.DefaultInside) {
            // A "default:" that only returns; a default that does more lies
            // apart from the cases and has no place in the text.
            if (!IsKind(At(f, node.DefaultTarget), kNodeReturn)) return false;
            node.DefaultReturn = 1;
        } else if (node.DefaultSecond >= node.DefaultTarget) {
            EnsureBreakAt(f, node.DefaultSecond);
            auto* label = new vIfElse(kNodeDefault, node.DefaultTarget, node.DefaultSecond, kAdjustDone);
            InsertBeforeOrAppend(f, label, At(f, node.DefaultTarget));
            if (!node.DefaultInside) maxEnd = label->End;
        }
    }

    int32_t switchEnd = maxEnd;
    NodeLink* after = At(f, maxEnd + 1);
    if (maxEnd >= 0 && IsKind(after, kNodeAssign)) {
        const auto* assign = static_cast<const vAssign*>(after->Node);
        if (assign->Type == kAssignReg && assign->Start == assign->End) {
            switchEnd = assign->End;
            AbsorbRegisterAssign(f, node, after);
        }
    }
    if (switchEnd < node.End) switchEnd = node.End;
    InsertBefore(new vIfElse(kNodeSwitch, node.Start, switchEnd, kAdjustDone), link);
    return true;
}

}  // namespace

bool SwitchBodiesPass(vFunction& f, bool* failed) {
    // Every switch is treated, also one right after the prolog: its
    // expression needs the SWITCH statement to attach to.
    bool changed = false;
    NodeLink* link = LastLink(f);
    while (link && link->Node) {
        NodeLink* prev = PrevLink(link);
        if (link->Node->Kind == kNodeHardSwitch) {
            if (!MakeSwitchBody(f, link)) {
                gMessage.Message(kMsgError, "Switch: Case body not found!");
                *failed = true;
                return changed;
            }
            changed = true;
        }
        link = prev;
    }
    return changed;
}
