// Small helpers the structuring builders share: walking siblings without
// stepping onto the head record, node classes, and the jump map by
// instruction number.
#pragma once

#include <cstdint>

#include "decompiler/vFunction.h"
#include "ir/NodeLink.h"
#include "ir/vIfElse.h"
#include "ir/vSimpleNodes.h"

// The previous sibling holding a node (the head record holds none).
inline NodeLink* PrevLink(const NodeLink* link) {
    return link && link->Prev && link->Prev->Node ? link->Prev : nullptr;
}
inline bool IsKind(const NodeLink* link, int kind) { return link && link->Node && link->Node->Kind == kind; }

// Kinds of class vIfElse: IFELSE, ?:, SWITCH, IF to IFDATA.
inline bool IsBranchKind(int kind) { return kind == 4 || kind == 5 || kind == 7 || (kind >= 11 && kind <= 19); }
// The loop kinds: DOWHILE, WHILE, FOR.
inline bool IsLoopKind(int kind) { return kind == kNodeDoWhile || kind == kNodeWhile || kind == kNodeFor; }
// The kinds that nest a body: SWITCH, the loops, IF, ELSE, CASE, DEFAULT.
inline bool IsBlockKind(int kind) {
    return kind == kNodeSwitch || IsLoopKind(kind) || kind == kNodeIf || kind == kNodeElse || kind == kNodeCase ||
           kind == kNodeDefault;
}
inline vIfElse* BranchOf(const NodeLink* link) {
    return link && link->Node && IsBranchKind(link->Node->Kind) ? static_cast<vIfElse*>(link->Node) : nullptr;
}
// The IFELSE at `link`, or null.
inline vIfElse* ConditionOf(const NodeLink* link) { return IsKind(link, kNodeIfElse) ? BranchOf(link) : nullptr; }

// Puts a DONE DUMMY over the same instructions in place of the node at `link`.
inline void ReplaceWithDummy(NodeLink* link) {
    vBlock* old = link->Node;
    link->Node = new vDummy(old->Start, old->End, kAdjustDone);
    delete old;
}

// The jump record of instruction n, or null outside the map.
inline const JumpRecord* JumpRecordAt(const vFunction& function, int32_t n) {
    return n >= 0 && size_t(n) < function.jumpMap.size() ? &function.jumpMap[size_t(n)] : nullptr;
}
inline int32_t SourceCount(const vFunction& function, int32_t n) {
    const JumpRecord* record = JumpRecordAt(function, n);
    return record ? record->sources.Count() : 0;
}

// The top-level link whose node covers instruction n, or null.
inline NodeLink* TopContaining(vFunction& function, int32_t n) {
    NodeLink* insertPoint = nullptr;
    return FindContaining(&function.nodes, n, &insertPoint);
}
