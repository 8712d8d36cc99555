#include "decompiler/AssignmentPoints.h"

#include "decompiler/vFunction.h"
#include "ir/NodeLink.h"
#include "ir/vAssign.h"
#include "ir/vCall.h"
#include "ir/vIfElse.h"
#include "names/CppName.h"

namespace {

// The exception-handling prologs leave the saved ebp and the three words of
// the registration in the first local slots.
constexpr size_t kFirstLocal = 1;
constexpr size_t kFirstLocalAfterRegistration = 4;

bool IsKind(const NodeLink* link, int kind) { return link && link->Node && link->Node->Kind == kind; }

// An IFELSE between an IFELSE with the same target and the IFDATA it frames.
bool FramesIfData(const NodeLink* link) {
    if (!IsKind(link, kNodeIfElse) || !IsKind(link->Next, kNodeIfData) || !IsKind(link->Prev, kNodeIfElse))
        return false;
    return static_cast<const vIfElse*>(link->Node)->Jmp == static_cast<const vIfElse*>(link->Prev->Node)->Jmp;
}

// Whether the call passes an argument wider than a word (a structure copied
// into the argument area).
bool PassesWideArgument(vCall& call) {
    if (!call.Callee) return false;
    int count = call.Callee->ArgumentCount();
    for (int i = 0; i < count; ++i)
        if (call.Callee->ArgumentSize(i) > 4) return true;
    return false;
}

// Places an assignment of `type` at every write of the slot records.
bool AssignSlotWrites(vFunction& function, const std::vector<StackSlotRecord>& records, size_t first, size_t last,
                      int32_t type) {
    bool placed = false;
    for (size_t r = first; r < last && r < records.size(); ++r) {
        for (const auto& [state, n] : records[r].accesses) {
            if (state != kVarSet && state != kVarBuilt) continue;
            if (n < 0 || size_t(n) >= function.assignAt.size()) continue;
            function.assignAt[size_t(n)] = PlaceAssign(function, type, n);
            placed |= function.assignAt[size_t(n)] != nullptr;
        }
    }
    return placed;
}

}  // namespace

vAssign* InsertIntoCall(NodeLink* callLink, vAssign* assign, int32_t n) {
    NodeLink* parent = callLink;
    NodeLink* at = nullptr;
    // Bounded by the depth of the tree: each step goes one level down.
    for (;;) {
        at = parent->Child;
        while (at && at->Node->End <= n) at = at->Next;
        if (!at || !at->Child || assign->Start < at->Node->Start) break;
        parent = at;
    }
    NodeLink* link = at ? InsertBefore(assign, at) : AppendChild(parent, assign);
    if (link->Prev) assign->Start = link->Prev->Node->End + 1;
    if (link->Next && link->Next->Node->Start <= n) link->Next->Node->Start = n + 1;
    return assign;
}

vAssign* PlaceAssign(vFunction& function, int32_t type, int32_t n) {
    // The node already recorded there (also one inside a call's children).
    if (vAssign* existing = function.AssignAt(n); existing && existing->End == n) return existing;

    NodeLink* insertPoint = nullptr;
    NodeLink* covering = FindContaining(&function.nodes, n, &insertPoint);
    vBlock* node = covering ? covering->Node : nullptr;
    if (node) {
        if (node->Kind == kNodeAssign && node->End == n) return static_cast<vAssign*>(node);
        if (node->Kind == kNodeIfData || node->Kind == kNodeHardSwitch || node->Kind == kNodeAsm) return nullptr;
        if (FramesIfData(covering)) return nullptr;
    }

    auto* assign = new vAssign();
    assign->Type = type;
    assign->Adjust = kAdjustNotStart;
    assign->End = n;
    if (!node) {
        NodeLink* before = insertPoint ? insertPoint->Prev : nullptr;
        if (!insertPoint) {
            before = &function.nodes;
            while (before->Next) before = before->Next;
        }
        assign->Start = before && before->Node ? before->Node->End + 1 : 0;
        if (insertPoint) InsertBefore(assign, insertPoint);
        else Append(&function.nodes, assign);
        return assign;
    }

    // From the start of the covering node, but never over the node before it
    // (a call whose argument scan reached back into the prolog overlaps it).
    int32_t previousEnd = covering->Prev && covering->Prev->Node ? covering->Prev->Node->End : -1;
    assign->Start = node->Start > previousEnd ? node->Start : previousEnd < n ? previousEnd + 1 : n;
    if (node->Kind == kNodeCall) {
        auto* call = static_cast<vCall*>(node);
        if (covering->Child || (type == kAssignMem && PassesWideArgument(*call)))
            return InsertIntoCall(covering, assign, n);
    }
    if (node->Kind == kNodeDummy && node->End == n) {
        InsertBefore(assign, covering);
        Remove(covering);
        return assign;
    }
    if (node->End == n) {
        // Cutting the assignment out would leave the node empty; the
        // instruction compiles as part of it.
        delete assign;
        return nullptr;
    }
    if (node->Kind == kNodeCall) static_cast<vCall*>(node)->Fold = 0;
    node->Start = n + 1;
    InsertBefore(assign, covering);
    return assign;
}

bool AssignMemory(vFunction& function) {
    function.assignAt.assign(function.instructions.size(), nullptr);
    for (const auto& store : function.stores) {
        int32_t n = store->instruction;
        if (n < 0 || size_t(n) >= function.assignAt.size()) continue;
        function.assignAt[size_t(n)] = PlaceAssign(function, kAssignMem, n);
    }
    return !function.stores.empty();
}

bool AssignLocals(vFunction& function) {
    size_t first = function.ehProlog ? kFirstLocalAfterRegistration : kFirstLocal;
    const auto& records = function.stack.localRecords;
    return AssignSlotWrites(function, records, first, records.size(), kAssignLocal);
}

bool AssignArguments(vFunction& function) {
    const EmulatedStack& stack = function.stack;
    int32_t words = stack.framePointer ? stack.frameBase - 1 : stack.frameBase;
    if (words <= 0) return false;
    return AssignSlotWrites(function, stack.argRecords, 0, size_t(words), kAssignArg);
}

bool PlaceAssignmentPoints(vFunction& function) {
    bool changed = AssignMemory(function);
    changed |= AssignLocals(function);
    changed |= AssignArguments(function);
    if (!function.noAssignPass) changed |= AssignRegisters(function);
    return changed;
}
