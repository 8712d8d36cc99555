// Placing a call: after its data flow is traced, the CALL node is widened
// backwards over the instructions that pushed its arguments. A call met on
// the way is an argument computed by a call: its node becomes a child.
#include <algorithm>

#include "decompiler/ArrayTyping.h"
#include "decompiler/CallPlacement.h"
#include "decompiler/Registers.h"
#include "decompiler/Tracer.h"
#include "decompiler/vFunction.h"
#include "host/itype.h"
#include "ir/NodeLink.h"
#include "ir/vCall.h"
#include "messages/zMessage.h"
#include "names/CppName.h"
#include "symbols/vSymTypeFunctionSignature.h"

namespace {

// push, sub esp, and add esp with a negative or computed amount: one word.
bool PushesArgumentWord(const Instruction& in) {
    uint16_t type = in.itype();
    if (type == host::I_push) return true;
    if (in.opCount < 2 || !IsRegisterOperand(in.ops[0], kRegEsp)) return false;
    if (type == host::I_sub) return true;
    return type == host::I_add && (in.ops[1].type != host::o_imm || int32_t(in.ops[1].value) < 0);
}

vBlock* NodeOf(const NodeLink* link) { return link ? link->Node : nullptr; }

// "__ftol" converts the x87 top: when a call's floating result is that
// value, the earlier call is adopted (and prints inside this one).
int32_t AdoptFtolSource(vFunction& f, NodeLink* link, int32_t i) {
    for (; i >= 0 && !f.instructions[size_t(i)].IsFpu(); --i) {
        if (!f.instructions[size_t(i)].IsCall()) continue;
        auto* earlier = dynamic_cast<vCall*>(NodeOf(link->Prev));
        if (!earlier || earlier->Kind != kNodeCall || earlier->End != i) continue;
        earlier->NoPrint = 1;
        int32_t before = std::min(earlier->Start - 1, i - 1);
        AdoptPreceding(link, link->Prev);
        return before;
    }
    return i;
}

}  // namespace

bool CopiesStructureArgument(const vFunction& f, const vCall& inlineCall) {
    if (inlineCall.InlineId != kInlineMemcpy) return false;
    for (const ArgRegister& arg : inlineCall.ArgRegisters) {
        if (arg.reg != kRegEdi || arg.loadIndex < 0 || size_t(arg.loadIndex) >= f.instructions.size()) continue;
        const Instruction& load = f.instructions[size_t(arg.loadIndex)];
        if (load.opCount < 2) continue;
        if (IsRegisterOperand(load.ops[1], kRegEsp)) return true;
        if (load.itype() == host::I_lea && BaseRegister(load.ops[1]) == kRegEsp && IndexRegister(load.ops[1]) < 0)
            return true;
    }
    return false;
}

bool IsFstpToStackPointer(const vFunction& f, const Instruction& in) {
    if (in.itype() != host::I_fstp) return false;
    // The host lists st(0) before the memory operand; either order is accepted.
    for (int i = 0; i < in.opCount; ++i) {
        const host::op_t& op = in.ops[i];
        if (!IsMemoryOperand(op)) continue;
        bool spBased = false;
        return IsStackOperand(f, op, &spBased) && spBased;
    }
    return false;
}

int PlaceCall(vFunction& f, NodeLink* link, bool quiet, bool tail) {
    auto* call = static_cast<vCall*>(link->Node);
    if (call->Adjust == kAdjustDone) return 1;
    call->TailCall = tail ? 1 : 0;
    int32_t i = std::min(call->End, int32_t(f.instructions.size())) - 1;

    TraceCall(f, *call);

    int32_t need = call->NumArg() + call->ThisOnStack;
    if (call->ReturnsStruct && call->RegArg1 != -2 && call->RegArg2 != -2) ++need;
    if (need == 0) {
        call->Start = call->End;
        call->Adjust = kAdjustDone;
        return 1;
    }

    // Until the scan completes the function counts as failed: a scan that
    // gives up leaves it so. A failure from before the scan stays.
    const bool failedBefore = f.failed;
    f.failed = true;
    CppName* callee = call->Callee;
    if (callee && callee->name == "__ftol") {
        need = 0;
        i = AdoptFtolSource(f, link, i);
    }
    if (callee && callee->CallingConvention(true) == kCallFastcall) need -= call->RegArgCount;

    int32_t found = 0;
    bool floatStored = false;
    while (!call->TailCall && found < need && i >= 0) {
        const Instruction& in = f.instructions[size_t(i)];
        if (IsFstpToStackPointer(f, in)) {
            floatStored = true;
            --i;
            continue;
        }
        if (PushesArgumentWord(in)) {
            ++found;
            floatStored = false;
            --i;
            continue;
        }
        vBlock* before = NodeOf(link->Prev);
        bool endsInline = before && before->Kind == kNodeInline && before->End == i;
        if (!in.IsCall() && !endsInline) {
            --i;
            continue;
        }
        auto* inner = dynamic_cast<vCall*>(before);
        if (!inner || (inner->Kind != kNodeCall && inner->Kind != kNodeInline)) {
            if (!quiet) gMessage.Message(kMsgWarn, "Call: Must be Block CALL!");
            return 0;
        }
        bool isArgument = inner->Kind == kNodeCall ? inner->FpuReturn && floatStored : CopiesStructureArgument(f, *inner);
        if (isArgument) ++found;
        floatStored = false;
        // The scan goes on before the adopted node, and never forwards.
        i = std::min(inner->Start - 1, i - 1);
        AdoptPreceding(link, link->Prev);
    }

    call->Start = i + 1;
    call->Adjust = kAdjustDone;
    f.failed = failedBefore;
    // Array iterator routines type the array they construct or destroy.
    TypeIteratorArray(f, *call);
    return 1;
}
