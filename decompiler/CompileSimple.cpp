// The nodes that compile without looking at values: the prolog, plain runs,
// repeated tails, labels, jumps and inline-assembler blocks.
#include <climits>
#include <string>

#include "cpp/vCppExp.h"
#include "decompiler/AsmFallback.h"
#include "decompiler/NodeCompilers.h"
#include "decompiler/Tracer.h"
#include "decompiler/vFunction.h"
#include "ir/NodeLink.h"
#include "ir/vIfElse.h"
#include "ir/vProlog.h"
#include "ir/vSimpleNodes.h"
#include "messages/zMessage.h"
#include "operands/ResolveOperand.h"

namespace nodecompile {

namespace {

// A TAIL compiles nodes found elsewhere in the tree, which may hold a TAIL
// again: the depth of such chains is bounded.
constexpr int kMaxTailDepth = 16;
int gTailDepth = 0;

// The variable an inline-assembler line shows for the instruction's memory
// operand: a frame slot's variable, or the datum of a direct address or of
// an address in the program's data or code. Empty when it shows the operand.
Var OperandVariable(vFunction& f, const Instruction& in) {
    for (int k = 0; k < in.opCount; ++k) {
        const host::op_t& op = in.ops[k];
        if (!IsMemoryOperand(op)) continue;
        bool spBased = false;
        if (IsStackOperand(f, op, &spBased)) return f.stack.VariableAt(Displacement(op), spBased, op.dtyp);
        if (!ShowsOperandVariable(op)) return Var();
        Var datum;
        operands::ResolveOperand(datum, op, 0, 0);
        return datum;
    }
    return Var();
}

}  // namespace

int CompileProlog(vFunction& f, vProlog& node, NodeLink*) {
    if (node.PrologType == kPrologEH) {
        // The frame the exception-handling prolog routine builds.
        for (const char* name : {"ebp", "__$Var4", "__$Var8", "__$VarC"}) f.stack.PushNamed(name, kVarName);
    } else if (node.PrologType == kPrologSP && node.Allocation != 0) {
        f.stack.ReserveSlots(node.Allocation);
    }
    int status = 0;
    for (gCurrentInstruction = node.Start; gCurrentInstruction <= node.End; ++gCurrentInstruction) {
        if (node.InnerProlog && node.InnerProlog->Start == gCurrentInstruction) {
            status = CompileProlog(f, *node.InnerProlog, nullptr);
            break;
        }
        TraceOnce(f);
    }
    gCurrentInstruction = node.End + 1;
    if (node.ResetFrame) f.ResetFrame();
    return status;
}

int CompileDummy(vFunction& f, vDummy& node, NodeLink* link) {
    TraceRange(f, node.Start, node.End);
    NodeLink* first = link ? link->Child : nullptr;
    if (!first || !first->Node) return 0;
    gCurrentInstruction = first->Node->Start;
    int status = CompileList(first);
    gCurrentInstruction = node.End + 1;
    return status;
}

int CompileTail(vFunction& f, vTail& node, NodeLink*) {
    TraceRange(f, node.Start, node.End);
    if (gTailDepth >= kMaxTailDepth) {
        gMessage.Message(kMsgError, "Tail: Too many nested tails!");
        f.failed = true;
        return -1;
    }
    ++gTailDepth;
    // The repeated code ends its path (in a return or a jump elsewhere); the
    // nodes after the TAIL run on the other path, from the state before it.
    f.stack.SaveState(f);
    // The repeated code runs again here: it is traced again.
    const int32_t floor = TraceFloor();
    SetTraceFloor(0);
    int status = 0;
    int32_t previous = INT32_MIN;
    for (NodeLink* link = FindInTree(&f.nodes, node.StartCode); link && link->Node; link = link->Next) {
        vBlock* repeated = link->Node;
        if (repeated->Start > node.EndCode) break;
        // A label in the repeated code stays where it is: a second copy would
        // define it twice.
        if (repeated->Kind == kNodeLabel) continue;
        if (repeated->Start == previous) break;
        previous = repeated->Start;
        if (repeated == &node) continue;
        int result = repeated->Compile(link);
        if (status == 0) status = result;
    }
    SetTraceFloor(floor);
    f.stack.RestoreStack(f, f.instructions[size_t(node.End)]);
    --gTailDepth;
    gCurrentInstruction = node.End + 1;
    return status;
}

int CompileLabel(vFunction& f, vLabel& node, NodeLink*) {
    // A label line prints at the left margin.
    int32_t level = f.code.level;
    f.code.level = -1;
    Add(f, std::make_unique<vCppLabel>(node.Start), node);
    f.code.level = level;
    return 0;
}

int CompileJump(vFunction& f, vIfElse& node, NodeLink*) {
    std::unique_ptr<vCppExp> statement;
    switch (node.Kind) {
        case kNodeJmp:
            TraceRange(f, node.Start, node.End);
            return 0;
        case kNodeBreak:
            statement = std::make_unique<vCppBreak>();
            break;
        case kNodeContinue:
            statement = std::make_unique<vCppContinue>();
            break;
        case kNodeGoto:
            statement = std::make_unique<vCppGoto>(node.Jmp);
            break;
        default:
            TraceRange(f, node.Start, node.End);
            return 0;
    }
    Add(f, std::move(statement), node);
    if (node.Retrace) TraceRange(f, node.Start, node.End);
    gCurrentInstruction = node.End + 1;
    return 0;
}

int CompileAsm(vFunction& f, vAsm& node, NodeLink*) {
    auto* block = static_cast<vCppAsm*>(Add(f, std::make_unique<vCppAsm>(), node));
    for (gCurrentInstruction = node.Start; gCurrentInstruction <= node.End; ++gCurrentInstruction) {
        if (size_t(gCurrentInstruction) >= f.instructions.size()) break;
        AsmEntry entry;
        entry.instruction = f.instructions[size_t(gCurrentInstruction)];
        // The operand is named before the instruction changes what it reads.
        entry.var = OperandVariable(f, *entry.instruction);
        f.lastValue = nullptr;
        TraceOnce(f);
        block->Entries.push_back(std::move(entry));
    }
    gCurrentInstruction = node.End + 1;
    return 0;
}

}  // namespace nodecompile
