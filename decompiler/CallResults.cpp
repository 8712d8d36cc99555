#include "decompiler/CallResults.h"

#include "decompiler/RegisterHistory.h"
#include "decompiler/Registers.h"
#include "decompiler/vFunction.h"
#include "ir/NodeLink.h"
#include "ir/vCall.h"
#include "names/CppName.h"

namespace {

bool IsCallNode(const vBlock* node) { return node && (node->Kind == kNodeCall || node->Kind == kNodeInline); }

// Whether an x87 instruction lies from `from` to `to`, both included.
bool FpuBetween(const std::vector<Instruction>& instructions, int32_t from, int32_t to) {
    if (from < 0) from = 0;
    for (int32_t i = from; i <= to && size_t(i) < instructions.size(); ++i) {
        if (instructions[size_t(i)].IsFpu()) return true;
    }
    return false;
}

// Where the use of an x87 result may lie: up to the next sibling's end (or
// the end of the IFELSE after it, at the top level), else up to `limit`.
int32_t FpuUseEnd(const NodeLink* next, int32_t limit) {
    if (!next) return limit;
    const NodeLink* after = next->Next;
    if (limit == 0 && after && after->Node && after->Node->Kind == kNodeIfElse) return after->Node->End;
    return next->Node->End;
}

// Where the use of a register result may lie: up to the end of the first
// following sibling that is not a DUMMY; else `limit`, or the last sibling's
// end at the top level.
int32_t RegisterUseEnd(const NodeLink* next, int32_t limit) {
    const NodeLink* last = nullptr;
    for (const NodeLink* link = next; link; link = link->Next) {
        if (!link->Node) continue;
        if (link->Node->Kind != kNodeDummy) return link->Node->End;
        last = link;
    }
    if (limit != 0 || !last) return limit;
    return last->Node->End;
}

bool ReturnsValue(vFunction& function) {
    return !function.prototype || function.prototype->HasReturnValue() != 0;
}

bool IsConsumer(vFunction& function, const vBlock* node) {
    if (!node) return false;
    if (node->Kind == kNodeAssign || node->Kind == kNodeIfElse) return true;
    return node->Kind == kNodeReturn && ReturnsValue(function);
}

// An INLINE, or a CALL whose nested calls all print inside it.
bool MayBeTakenIn(const NodeLink* link) {
    if (!link || !IsCallNode(link->Node)) return false;
    if (link->Node->Kind == kNodeInline) return true;
    for (const NodeLink* child = link->Child; child; child = child->Next) {
        if (!child->Node || child->Node->Kind != kNodeCall) return false;
        if (!static_cast<const vCall*>(child->Node)->NoPrint) return false;
    }
    return true;
}

// Lets each consumer take in the call right before it, walking back from the
// last top-level node; the first node is never taken in.
bool TakeInConsumedCalls(vFunction& function) {
    NodeLink* first = FirstOfList(&function.nodes);
    NodeLink* consumer = first;
    while (consumer && consumer->Next) consumer = consumer->Next;
    bool changed = false;
    // Each step moves back by at least one link, or takes one link in.
    while (consumer && consumer != first) {
        NodeLink* call = consumer->Prev;
        if (!call || call == first || !call->Node) break;
        if (!IsConsumer(function, consumer->Node) || !MayBeTakenIn(call) ||
            !ConsumesCallResult(*static_cast<vCall*>(call->Node), *consumer->Node)) {
            consumer = call;
            continue;
        }
        auto* node = static_cast<vCall*>(call->Node);
        consumer->Node->Start = node->Start;
        AdoptPreceding(consumer, call);
        node->NoPrint = 1;
        changed = true;
        consumer = consumer->Prev;
    }
    return changed;
}

// Nested calls deeper than this are left as they are: compilation refuses
// such trees anyway, and the walk must not run out of stack on them.
constexpr int kMaxCallDepth = 256;

bool Settle(vFunction& function, NodeLink* link, int32_t limit, int depth) {
    if (!link || !IsCallNode(link->Node)) return false;
    auto* call = static_cast<vCall*>(link->Node);
    const std::vector<Instruction>& instructions = function.instructions;
    bool settled = false;
    if (call->RetValue && !call->ReturnsStruct && !call->NoPrint) {
        const NodeLink* next = link->Next;
        if (call->FpuReturn) {
            if (next || limit != 0) call->NoPrint = FpuBetween(instructions, call->End, FpuUseEnd(next, limit));
        } else if (ResultOnlyPushed(instructions, call->End)) {
            call->NoPrint = 1;
        } else if (next || limit != 0) {
            bool used = false;
            FindResultConsumer(instructions, call->End, RegisterUseEnd(next, limit), call->ResultRegister, &used);
            call->NoPrint = used;
        }
        settled = call->NoPrint != 0;
    }
    if (depth >= kMaxCallDepth) return settled;
    for (NodeLink* child = link->Child; child; child = child->Next) {
        if (Settle(function, child, call->End, depth + 1)) settled = true;
    }
    return settled;
}

}  // namespace

bool SettleResultUsage(vFunction& function, NodeLink* link, int32_t limit) {
    return Settle(function, link, limit, 0);
}

bool ResultOnlyPushed(const std::vector<Instruction>& instructions, int32_t from) {
    const Array<AccessEntry>& history = gRegisters.history[size_t(RegisterIndex(kRegEax))];
    int k = 0;
    while (k < history.Count() && history[k].second != from) ++k;
    if (k == history.Count()) return false;
    while (k < history.Count() && history[k].second == from) ++k;
    int pushes = 0;
    for (; k < history.Count(); ++k) {
        auto [state, at] = history[k];
        if (state == kVarSet || state == kVarEmpty) return pushes > 0;
        const bool isPush = at >= 0 && size_t(at) < instructions.size() && instructions[size_t(at)].itype() == host::I_push;
        if (state != kVarMovedFrom || !isPush) return false;
        ++pushes;
    }
    return false;
}

bool ConsumesCallResult(const vCall& call, const vBlock& consumer) {
    if (!call.RetValue || call.ReturnsStruct || call.ResultToRegister) return false;
    if (call.FpuReturn && call.NoPrint) return true;
    return IsReadTwice(call.End, consumer.End, call.ResultRegister, true);
}

bool CallResultsPass(vFunction& function) {
    bool changed = false;
    for (NodeLink* link = FirstOfList(&function.nodes); link; link = link->Next) {
        if (SettleResultUsage(function, link, 0)) changed = true;
    }
    return TakeInConsumedCalls(function) || changed;
}
