// A chain of compares of one operand with constants, each followed by a
// conditional jump to a case body, becomes a switch: a new SOFT switch when
// the chain ends in a jump to the default, or more cases of the table switch
// that follows it.
#include <memory>
#include <vector>

#include "decompiler/BuilderSupport.h"
#include "decompiler/SwitchPasses.h"
#include "host/itype.h"
#include "ir/vSwitch.h"

namespace {

// Value ranges of `jle` and `jnb` compares, and the nesting of `jg` chains,
// come from analysed code: both are bounded.
constexpr int64_t kMaxRangeCases = 4096;
constexpr int kMaxNesting = 16;

NodeLink* At(vFunction& f, int32_t n) { return FindByStart(&f.nodes, n); }

// The conditions of the run of IFELSE nodes from `link`; `after` the link
// behind it.
std::vector<NodeLink*> ConditionRun(NodeLink* link, NodeLink** after) {
    std::vector<NodeLink*> run;
    while (ConditionOf(link)) {
        run.push_back(link);
        link = link->Next;
    }
    *after = link;
    return run;
}

const Instruction* CompareOf(const vFunction& f, const vBlock& node) {
    const int32_t at = node.End - 1;
    if (at < 0 || size_t(at) >= f.instructions.size()) return nullptr;
    const Instruction& in = f.instructions[size_t(at)];
    return in.itype() == host::I_cmp && in.opCount >= 2 ? &in : nullptr;
}

uint16_t ConditionJumpKind(const vFunction& f, const vBlock& node) {
    return node.End >= 0 && size_t(node.End) < f.instructions.size() ? f.instructions[size_t(node.End)].itype() : 0;
}

// Where the case bodies meet when the default starts at `target`: the
// target of a jump to elsewhere right before the default.
int32_t BodiesEnd(vFunction& f, int32_t target) {
    NodeLink* atTarget = At(f, target);
    NodeLink* before = atTarget ? PrevLink(atTarget) : nullptr;
    if (IsKind(before, kNodeJmp)) {
        const int32_t j = static_cast<vIfElse*>(before->Node)->Jmp;
        if (j != target) return j;
    }
    return target;
}

// Whether the code from `target` reaches `end`: a node that starts there, or
// a jump to it, before any node beyond it.
bool Reaches(vFunction& f, int32_t target, int32_t end) {
    for (NodeLink* link = At(f, target); link && link->Node; link = link->Next) {
        const vBlock* node = link->Node;
        if (node->Start == end) return true;
        if (node->Kind == kNodeJmp && static_cast<const vIfElse*>(node)->Jmp == end) return true;
        if (node->Start > end) return false;
    }
    return false;
}

// From `target` on: the target of the first JMP that jumps beyond `end`,
// else `end`.
int32_t FollowToEnd(vFunction& f, int32_t target, int32_t end) {
    for (NodeLink* link = At(f, target); link && link->Node && link->Node->Start < end; link = link->Next) {
        if (link->Node->Kind == kNodeJmp && static_cast<vIfElse*>(link->Node)->Jmp > end)
            return static_cast<vIfElse*>(link->Node)->Jmp;
    }
    return end;
}

struct ChainBuild {
    vFunction& f;
    vSwitch& node;
    NodeLink* after;                   // the link behind the outer chain
    std::vector<NodeLink*> removeWith;  // nested links removed with the outer chain
    std::vector<NodeLink*> removeNow;   // nested links removed on their own

    bool Taken(const NodeLink* link) const {
        for (const NodeLink* l : removeWith)
            if (l == link) return true;
        for (const NodeLink* l : removeNow)
            if (l == link) return true;
        return false;
    }

    bool Add(int32_t target, int64_t value) {
        if (node.Cases.Count() >= kMaxRangeCases) return false;
        node.Cases.Add(SwitchCase{target, -1, int32_t(value)});
        return true;
    }

    // A `jg`/`ja` condition splits the values: its target starts another
    // chain of compares whose entries join the switch.
    bool Nested(const vIfElse& split, int depth) {
        if (depth > kMaxNesting || !after || split.Jmp <= after->Node->End) return false;
        NodeLink* after2 = nullptr;
        std::vector<NodeLink*> run = ConditionRun(At(f, split.Jmp), &after2);
        for (NodeLink* link : run) {
            if (Taken(link)) return false;
        }
        if (Taken(after2)) return false;
        if (IsKind(after2, kNodeHardSwitch) || !IsKind(after2, kNodeJmp) || run.empty()) return true;
        const int32_t end2 = BodiesEnd(f, static_cast<vIfElse*>(after2->Node)->Jmp);
        for (NodeLink* link : run) {
            const Instruction* cmp = CompareOf(f, *link->Node);
            if (!cmp || !node.IndexOperand || !SameOperand(&cmp->ops[0], node.IndexOperand) ||
                cmp->ops[1].type != host::o_imm || !Reaches(f, ConditionOf(link)->Jmp, end2))
                return true;  // nothing added
        }
        for (NodeLink* link : run) {
            const vIfElse& q = *ConditionOf(link);
            const int64_t c = int32_t(OperandImmediate(CompareOf(f, q)->ops[1]));
            if (ConditionJumpKind(f, q) == host::I_jg) {
                if (!Nested(q, depth + 1)) return false;
            } else if (!Add(q.Jmp, c)) {
                return false;
            }
        }
        std::vector<NodeLink*>& removal = after && run.front() == after->Next ? removeWith : removeNow;
        if (&removal == &removeWith && after2->Node->End > node.End) node.End = after2->Node->End;
        for (NodeLink* link : run) removal.push_back(link);
        removal.push_back(after2);
        return true;
    }
};

}  // namespace

NodeLink* BuildCompareSwitch(vFunction& f, NodeLink* link, bool* changed) {
    const vIfElse* head = ConditionOf(link);
    if (!head || head->Adjust == kAdjustDone) return link->Next;
    NodeLink* after = nullptr;
    const std::vector<NodeLink*> run = ConditionRun(link, &after);
    // A single compare only adds a case to the table switch that follows it.
    if (!after || (run.size() < 2 && !IsKind(after, kNodeHardSwitch))) return after;
    bool sameTarget = run.size() > 1;
    for (NodeLink* l : run) {
        const vIfElse& q = *ConditionOf(l);
        if (q.End - q.Start != 1 || q.Jmp == after->Node->Start) return after;
        if (q.Jmp != head->Jmp) sameTarget = false;
    }
    if (sameTarget) return after;

    const bool extends = IsKind(after, kNodeHardSwitch);
    if (!extends && !IsKind(after, kNodeJmp)) return after;
    int32_t end = -1;
    int32_t defaultTarget = -1;
    const host::op_t* index = nullptr;
    if (extends) {
        end = static_cast<vSwitch*>(after->Node)->DefaultTarget;
        index = static_cast<vSwitch*>(after->Node)->IndexOperand;
    } else {
        defaultTarget = static_cast<vIfElse*>(after->Node)->Jmp;
        end = BodiesEnd(f, defaultTarget);
    }
    for (size_t i = 0; i < run.size(); ++i) {
        const vIfElse& q = *ConditionOf(run[i]);
        const Instruction* cmp = CompareOf(f, q);
        if (!cmp || cmp->ops[1].type != host::o_imm) return after;
        if (!index) index = &cmp->ops[0];
        else if (!SameOperand(&cmp->ops[0], index)) return after;
        if (extends && i == 0) end = FollowToEnd(f, q.Jmp, end);
        else if (!Reaches(f, q.Jmp, end)) return after;
    }

    std::unique_ptr<vSwitch> created;
    if (extends) {
        std::unique_ptr<vBlock> copy = after->Node->Clone();
        created.reset(static_cast<vSwitch*>(copy.release()));
        created->Type = kSwitchMix;
        created->Start = head->Start;
        ShiftSwitchCases(*created);
    } else {
        created = std::make_unique<vSwitch>(kSwitchSoft, head->Start, after->Node->End, kAdjustDone);
        created->IndexOperand = index;
        created->DefaultTarget = defaultTarget;
    }

    gCurrentInstruction = head->Start;
    ChainBuild build{f, *created, after, {}, {}};
    bool hasPrevious = false;
    int64_t previous = 0;
    for (NodeLink* l : run) {
        const vIfElse& q = *ConditionOf(l);
        const int64_t c = int32_t(OperandImmediate(CompareOf(f, q)->ops[1]));
        switch (ConditionJumpKind(f, q)) {
            case host::I_jz:
                if (!build.Add(q.Jmp, c)) return after;
                break;
            case host::I_jle:
                if (q.Jmp != created->DefaultTarget) {
                    if (!hasPrevious || c - previous > kMaxRangeCases) return after;
                    for (int64_t v = previous + 1; v <= c; ++v)
                        if (!build.Add(q.Jmp, v)) return after;
                }
                break;
            case host::I_jnb:
                if (q.Jmp != created->DefaultTarget) {
                    if (!hasPrevious || previous - c > kMaxRangeCases) return after;
                    for (int64_t v = previous - 1; v >= c; --v)
                        if (!build.Add(q.Jmp, v)) return after;
                }
                break;
            case host::I_jg:
            case host::I_ja:
                if (!build.Nested(q, 0)) return after;
                break;
            default:
                return after;
        }
        hasPrevious = true;
        previous = c;
    }

    NodeLink* inserted = InsertAfter(created.release(), after);
    for (NodeLink* l : build.removeNow) Remove(l);
    for (NodeLink* l : build.removeWith) Remove(l);
    for (NodeLink* l = link; l != inserted;) {
        NodeLink* next = l->Next;
        Remove(l);
        l = next;
    }
    *changed = true;
    return inserted;
}
