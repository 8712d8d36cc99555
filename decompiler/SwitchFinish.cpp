// The ranges of a switch's case and default bodies, the place where
// execution goes on after the switch, and the BREAK nodes of the jumps that
// lead there.
#include <vector>

#include "decompiler/BuilderSupport.h"
#include "decompiler/JumpMap.h"
#include "decompiler/SwitchPasses.h"
#include "ir/vSimpleNodes.h"
#include "ir/vSwitch.h"

namespace {

// The first top-level link that starts at or after n.
NodeLink* At(vFunction& f, int32_t n) { return FindByStart(&f.nodes, n); }
int KindAt(vFunction& f, int32_t n) {
    NodeLink* link = At(f, n);
    return link && link->Node ? link->Node->Kind : -1;
}
NodeLink* LastLink(vFunction& f) {
    NodeLink* last = nullptr;
    for (NodeLink* link = f.nodes.Next; link; link = link->Next) last = link;
    return last;
}
// The last node of a body that ends at instruction `last`.
NodeLink* BodyEnd(vFunction& f, int32_t last) {
    NodeLink* after = At(f, last + 1);
    return after ? PrevLink(after) : LastLink(f);
}

// A TAIL in place of the jump at `link` that repeats the RETURN at `ret`.
void RepeatReturn(vFunction& f, NodeLink* link, const vBlock& ret, int32_t from) {
    const vBlock* jump = link->Node;
    ReplaceWithTail(f, link, new vTail(jump->End, jump->End, from, ret.End, kAdjustDone));
}

// The last body ends before code that jumps from before the switch reach
// (the body of a compare tested ahead of the switch): `last`, or one before
// the first such target after `target`.
int32_t BeforeOutsideTarget(const vFunction& f, const vSwitch& node, int32_t target, int32_t last) {
    for (int32_t i = target + 1; i <= last && size_t(i) < f.jumpMap.size(); ++i) {
        const Array<int32_t>& sources = f.jumpMap[size_t(i)].sources;
        for (int k = 0; k < sources.Count(); ++k)
            if (sources[k] < node.Start) return i - 1;
    }
    return last;
}

struct Exit {
    int32_t at;
    int kind;
};

// Whether the code from `from` runs into instruction `to`: a node starting
// there, or a JMP to it, before any node beyond it.
bool RunsInto(vFunction& f, int32_t from, int32_t to) {
    for (NodeLink* link = At(f, from); link && link->Node; link = link->Next) {
        const vBlock* node = link->Node;
        if (node->Start == to) return true;
        if (node->Kind == kNodeJmp && static_cast<const vIfElse*>(node)->Jmp == to) return true;
        if (node->Start > to) return false;
    }
    return false;
}

// A jump into the code of the last body (past every case target, before
// the repeated tail the other bodies end in) shares that body's code: it is
// no exit of the switch.
void DropJumpsIntoLastBody(vFunction& f, const vSwitch& node, std::vector<Exit>* exits) {
    int32_t lastTarget = -1;
    for (int i = 0; i < node.Cases.Count(); ++i)
        if (node.Cases[i].target > lastTarget) lastTarget = node.Cases[i].target;
    int32_t tailMax = -1;
    for (const Exit& e : *exits)
        if (e.kind == kNodeTail && e.at > tailMax) tailMax = e.at;
    std::vector<Exit> kept;
    for (const Exit& e : *exits) {
        const bool inside = e.kind != kNodeTail && e.kind != kNodeBreak && e.at > lastTarget && e.at < tailMax &&
                            RunsInto(f, e.at, tailMax);
        if (!inside) kept.push_back(e);
    }
    *exits = std::move(kept);
}

}  // namespace

void AddSavePoint(vFunction& f, int32_t n) {
    if (n < 0 || size_t(n) >= f.jumpMap.size()) return;
    JumpRecord& record = f.jumpMap[size_t(n)];
    if (record.kind == kJumpOrdinary) record.kind = kJumpSavePoint;
    ++record.saves;
}

void ReplaceWithTail(vFunction& f, NodeLink* link, vTail* tail) {
    const vBlock* node = link->Node;
    const int32_t start = node->Start;
    const int32_t end = node->End;
    InsertByStart(&f.nodes, tail, tail->Start);
    if (end > start) InsertByStart(&f.nodes, new vDummy(start, end - 1, kAdjustDone), start);
    Remove(link);
    if (HasRestorePoint(f.jumpMap, tail->StartCode, tail->EndCode)) AddSavePoint(f, end);
}

int32_t FindSwitchExit(vFunction& f, vSwitch& node) {
    const int32_t d = node.DefaultTarget;
    const int count = node.Cases.Count();
    int32_t defaultEnd = -1;
    bool defaultInside = false;
    std::vector<int> finals;

    // Each body runs to the next body (or to the default between them).
    for (int i = 0; i < count; ++i) {
        const int32_t ti = node.Cases[i].target;
        int32_t best = -1;
        for (int j = 0; j < count; ++j) {
            const int32_t tj = node.Cases[j].target;
            if (tj > ti && (best < 0 || tj < best)) {
                best = tj;
                if (d >= 0 && ti < d && d < tj) {
                    best = d;
                    defaultEnd = tj - 1;
                    defaultInside = true;
                }
            }
        }
        if (best >= 0) node.Cases[i].second = best - 1;
        else finals.push_back(i);
    }

    // How the bodies end.
    std::vector<Exit> exits;
    bool allReturn = true;
    for (int i = 0; i < count; ++i) {
        if (node.Cases[i].second < 0) continue;  // a final case
        NodeLink* last = BodyEnd(f, node.Cases[i].second);
        if (!last || !last->Node) continue;
        const int kind = last->Node->Kind;
        if (kind == kNodeJmp || kind == kNodeBreak) {
            const int32_t j = static_cast<vIfElse*>(last->Node)->Jmp;
            if (j == -2) {
                exits.push_back({last->Node->End + 1, kNodeBreak});
                allReturn = false;
            } else if (NodeLink* target = At(f, j); target && target->Node->Kind == kNodeReturn) {
                RepeatReturn(f, last, *target->Node, j);
            } else {
                exits.push_back({j, KindAt(f, j)});
                allReturn = false;
            }
        } else if (kind == kNodeTail) {
            exits.push_back({static_cast<vTail*>(last->Node)->StartCode, kNodeTail});
        } else if (kind == kNodeContinue) {
            exits.push_back({static_cast<vIfElse*>(last->Node)->Jmp, kNodeContinue});
            allReturn = false;
        }
    }

    DropJumpsIntoLastBody(f, node, &exits);

    if (d < 0) {
        // No default (the range check leaves the function): the last body
        // runs to the exit, or to the end of the function.
        int32_t exit = -1;
        for (const Exit& e : exits)
            if (e.kind != kNodeTail && e.at > exit) exit = e.at;
        NodeLink* last = LastLink(f);
        const int32_t end = exit >= 0 ? exit - 1 : (last ? last->Node->End : -1);
        for (int i : finals) node.Cases[i].second = end;
        return exit;
    }

    if (exits.empty()) {
        for (int i : finals) node.Cases[i].second = BeforeOutsideTarget(f, node, node.Cases[i].target, d - 1);
        NodeLink* atDefault = At(f, d);
        NodeLink* before = atDefault ? PrevLink(atDefault) : LastLink(f);
        if (before && before->Node->Kind == kNodeJmp) {
            const int32_t j = static_cast<vIfElse*>(before->Node)->Jmp;
            NodeLink* target = At(f, j);
            if (target && target->Node->Kind == kNodeReturn) {
                RepeatReturn(f, before, *target->Node, j);
                node.DefaultTarget = -1;
                return -1;
            }
            if (!target || target->Node->Start <= d) return -1;
            node.DefaultSecond = j - 1;
            return j;
        }
        if (count == 0) {
            node.DefaultTarget = -1;
            return d;
        }
        for (int i = 0; i < count; ++i)
            if (node.Cases[i].second != d - 1) return -1;
        node.DefaultTarget = -1;  // the "default" is the code after the switch
        return d;
    }

    // The exit: the furthest jump, a BREAK made earlier wins; a TAIL only
    // when nothing else leaves.
    int32_t exit = -1;
    int32_t tailMax = -1;
    bool locked = false;
    bool defaultIsExit = false;
    for (const Exit& e : exits) {
        if (!locked && e.at > exit) {
            if (e.kind == kNodeTail) {
                if (e.at > tailMax) tailMax = e.at;
            } else {
                exit = e.at;
                if (e.kind == kNodeBreak) locked = true;
            }
        }
        if (e.kind == kNodeBreak && e.at < exit) {
            exit = e.at;
            locked = true;
        }
        if (e.at == d) defaultIsExit = true;
    }
    if (exit == -1) exit = tailMax;
    if (defaultIsExit && !defaultInside) exit = d;

    if (finals.empty()) return exit;
    SwitchCase& first = node.Cases[finals.front()];
    NodeLink* atDefault = At(f, d);
    const bool dummyThenReturn = atDefault && atDefault->Node->Kind == kNodeDummy && atDefault->Next &&
                                 atDefault->Next->Node->Kind == kNodeReturn;
    if (defaultInside) {
        first.second = exit - 1;
        node.DefaultInside = 1;
        node.DefaultSecond = defaultEnd;
    } else if (exit == d || dummyThenReturn) {
        first.second = d - 1;
        node.DefaultTarget = -1;
    } else if (exit < d && exit > first.target) {
        first.second = exit - 1;
        node.DefaultSecond = atDefault ? atDefault->Node->End : -1;
    } else if (exit > d) {
        node.DefaultSecond = exit - 1;
        first.second = d - 1;
        // The default is the code after the switch only when it directly
        // follows the last body.
        NodeLink* atExit = At(f, exit);
        const int32_t lastBody = BeforeOutsideTarget(f, node, first.target, first.second);
        if (atExit && atExit->Node->Kind == kNodeReturn && allReturn && lastBody == d - 1) {
            node.DefaultTarget = -1;
            node.DefaultSecond = -1;
        }
    }
    for (int i : finals) node.Cases[i].second = BeforeOutsideTarget(f, node, node.Cases[i].target, first.second);
    return exit;
}

void MarkCaseBreaks(vFunction& f, int32_t target, int32_t last, int32_t exit) {
    if (target < 0 || last < target) return;
    NodeLink* end = At(f, last + 1);
    for (NodeLink* link = At(f, target); link && link != end;) {
        NodeLink* next = link->Next;
        vBlock* node = link->Node;
        const bool jump = node->Kind == kNodeJmp;
        const bool breaks = node->Kind == kNodeBreak && static_cast<vIfElse*>(node)->Jmp != -2;
        const int32_t j = jump || breaks ? static_cast<vIfElse*>(node)->Jmp : -1;
        if ((jump || breaks) && j >= last + 1) {
            if (jump && j == exit) {
                node->Kind = kNodeBreak;
                static_cast<vIfElse*>(node)->Retrace = 1;
            } else if (jump && j < exit) {
                // A jump into later code of the switch: that code is repeated
                // here, and the body breaks after it.
                if (node->End > node->Start) {
                    InsertBefore(new vDummy(node->Start, node->End - 1, kAdjustDone), link);
                    node->Start = node->End;
                }
                const int32_t at = node->End;
                NodeLink* tail = InsertBefore(new vTail(at, at, j, exit - 1, kAdjustDone), link);
                Remove(link);
                if (HasRestorePoint(f.jumpMap, j, exit - 1)) AddSavePoint(f, at);
                auto* brk = new vIfElse(kNodeBreak, at, at, kAdjustDone);
                brk->Jmp = -2;
                InsertAfter(brk, tail);
            } else if (breaks && j > exit) {
                NodeLink* targetLink = At(f, j);
                if (targetLink && targetLink->Node->Kind == kNodeReturn) RepeatReturn(f, link, *targetLink->Node, j);
            }
        }
        link = next;
    }
}

bool FinishSwitchesPass(vFunction& f) {
    bool any = false;
    for (NodeLink* link = f.nodes.Next; link; link = link->Next) {
        if (!IsKind(link, kNodeHardSwitch)) continue;
        any = true;
        auto* node = static_cast<vSwitch*>(link->Node);
        const int32_t exit = FindSwitchExit(f, *node);
        if (exit < 0) continue;
        for (int i = 0; i < node->Cases.Count(); ++i)
            MarkCaseBreaks(f, node->Cases[i].target, node->Cases[i].second, exit);
        if (node->DefaultTarget >= 0) MarkCaseBreaks(f, node->DefaultTarget, node->DefaultSecond, exit);
    }
    return any;
}
