/*
 * Compiles IR nodes into C++ statements for the current function. A StatementCompiler, installed
 * as the IR layer's node compiler, sends each node kind to its compile function together with the
 * current function. The shared helpers do four jobs: they trace a node's instructions, compile its
 * children at their start instructions, bound nesting through f.code.level against kMaxNesting,
 * and skip instructions below the trace floor. PrintInside moves call statements off the pending
 * list. All of them work through the global current instruction number, which each tracing routine
 * leaves one past the range it handled.
 */
#include "decompiler/NodeCompilers.h"

#include <algorithm>

#include "cpp/vCppCall.h"
#include "decompiler/Tracer.h"
#include "decompiler/vFunction.h"
#include "ir/NodeCompiler.h"
#include "ir/NodeLink.h"
#include "ir/vAssign.h"
#include "ir/vCall.h"
#include "ir/vCycle.h"
#include "ir/vIfElse.h"
#include "ir/vProlog.h"
#include "ir/vSimpleNodes.h"
#include "ir/vSwitch.h"
#include "messages/zMessage.h"

namespace {

// Compiles the nodes of the function being decompiled (the current function).
class StatementCompiler final : public NodeCompiler {
public:
    int Compile(vAssign& node, NodeLink* link) override { return Run(node, link, nodecompile::CompileAssign); }
    int Compile(vAsm& node, NodeLink* link) override { return Run(node, link, nodecompile::CompileAsm); }
    int Compile(vCall& node, NodeLink* link) override {
        // One node class covers both calls and INLINE nodes, and its kind picks the compiler.
        return Run(node, link, node.Kind == kNodeInline ? nodecompile::CompileInline : nodecompile::CompileCall);
    }
    int Compile(vCatch& node, NodeLink* link) override { return Run(node, link, nodecompile::CompileCatch); }
    int Compile(vCycle& node, NodeLink* link) override { return Run(node, link, nodecompile::CompileCycle); }
    int Compile(vDummy& node, NodeLink* link) override { return Run(node, link, nodecompile::CompileDummy); }
    int Compile(vIfElse& node, NodeLink* link) override { return Run(node, link, nodecompile::CompileBranch); }
    int Compile(vLabel& node, NodeLink* link) override { return Run(node, link, nodecompile::CompileLabel); }
    int Compile(vProlog& node, NodeLink* link) override { return Run(node, link, nodecompile::CompileProlog); }
    int Compile(vReturn& node, NodeLink* link) override { return Run(node, link, nodecompile::CompileReturn); }
    int Compile(vSwitch& node, NodeLink* link) override { return Run(node, link, nodecompile::CompileHardSwitch); }
    int Compile(vTail& node, NodeLink* link) override { return Run(node, link, nodecompile::CompileTail); }

private:
    template <typename Node>
    static int Run(Node& node, NodeLink* link, int (*compile)(vFunction&, Node&, NodeLink*)) {
        // Without a current function nothing compiles and the status is 0.
        return gCurrentFunction ? compile(*gCurrentFunction, node, link) : 0;
    }
};

}  // namespace

void InstallNodeCompiler() {
    static StatementCompiler compiler;
    SetNodeCompiler(&compiler);
}

namespace nodecompile {

namespace {

// The floor is shared by every trace in this file; 0 traces all instructions.
int32_t gTraceFloor = 0;

void TraceCurrent(vFunction& f, const AfterTrace& after) {
    // The number is captured before tracing, so the callback receives the number of the
    // instruction that was traced.
    int32_t at = gCurrentInstruction;
    const Instruction* instruction = TraceOnce(f);
    if (instruction && after) after(at, *instruction);
}

}  // namespace

void SetTraceFloor(int32_t floor) { gTraceFloor = floor; }

int32_t TraceFloor() { return gTraceFloor; }

const Instruction* TraceOnce(vFunction& f) {
    int32_t at = gCurrentInstruction;
    if (at < 0 || at >= int32_t(f.instructions.size())) return nullptr;
    // Below the floor the record is answered without tracing, so instructions shared with a node
    // compiled earlier are not traced twice.
    if (at < gTraceFloor) return &f.instructions[size_t(at)];
    return TraceOne(f);
}

int TraceWithChildren(vFunction& f, vBlock& node, NodeLink* link, const AfterTrace& after) {
    int status = 0;
    NodeLink* child = link ? link->Child : nullptr;
    if (child && f.code.level >= kMaxNesting) {
        // Each level compiles the next one inside it: a tree this deep comes
        // from a hostile instruction stream, and its children stay out.
        gMessage.Message(kMsgError, "Compile: Nodes nested too deeply!");
        f.failed = true;
        child = nullptr;
        status = -1;
    }
    for (gCurrentInstruction = node.Start; gCurrentInstruction <= node.End; ++gCurrentInstruction) {
        while (child && gCurrentInstruction <= node.End) {
            if (!child->Node) {
                child = child->Next;
                continue;
            }
            // Children compile in list order as the cursor reaches their start instruction.
            if (child->Node->Start != gCurrentInstruction) break;
            int32_t at = gCurrentInstruction;
            ++f.code.level;
            int result = child->Node->Compile(child);
            --f.code.level;
            // Only the first nonzero child status is kept.
            if (status == 0) status = result;
            // A child never moves the cursor back: the loop stays bounded.
            if (gCurrentInstruction < at) gCurrentInstruction = at;
            child = child->Next;
        }
        // A child may carry the cursor past End, and then no instruction is left to trace.
        if (gCurrentInstruction > node.End) break;
        TraceCurrent(f, after);
    }
    // The cursor is set to one past End whatever the children did.
    gCurrentInstruction = node.End + 1;
    return status;
}

void TraceRange(vFunction& f, int32_t start, int32_t end, const AfterTrace& after) {
    for (gCurrentInstruction = start; gCurrentInstruction <= end; ++gCurrentInstruction) TraceCurrent(f, after);
    gCurrentInstruction = end + 1;
}

vCppExp* Add(vFunction& f, std::unique_ptr<vCppExp> statement, const vBlock& node) {
    // The pointer is taken before ownership moves into the code.
    vCppExp* added = statement.get();
    f.code.AddStatement(std::move(statement), node.Start, node.End);
    return added;
}

void PrintInside(vFunction& f, const Var& value, int32_t from) {
    if (!value.phraseSource) return;
    auto& pending = f.code.pending;
    // A negative `from` starts the search at 0.
    for (size_t i = size_t(std::max(from, 0)); i < pending.size(); ++i) {
        if (pending[i]->Kind != kStmtCall) continue;
        auto* call = static_cast<vCppCall*>(pending[i].get());
        // Matching is by identity: the value's phrase source must be this very call object.
        if (value.phraseSource != static_cast<VarPhraseSource*>(call)) continue;
        std::unique_ptr<vCppExp> taken = std::move(pending[i]);
        pending.erase(pending.begin() + ptrdiff_t(i));
        f.code.Retire(std::move(taken));
        // Only the first matching call is taken.
        return;
    }
}

namespace {

bool NestingAllows(vFunction& f, int deeper) {
    // At level 255, one level deeper (256) is allowed but two are not.
    if (f.code.level + deeper <= kMaxNesting) return true;
    gMessage.Message(kMsgError, "Compile: Nodes nested too deeply!");
    f.failed = true;
    return false;
}

}  // namespace

int CompileListAt(vFunction& f, NodeLink* first, int deeper) {
    if (!first) return 0;
    if (!NestingAllows(f, deeper)) return -1;
    // The level is raised for the whole list and restored whatever status the list returns.
    f.code.level += deeper;
    int status = CompileList(first);
    f.code.level -= deeper;
    return status;
}

int CompileDeeper(vFunction& f, NodeLink* link) {
    if (!link || !link->Node) return 0;
    if (!NestingAllows(f, 1)) return -1;
    ++f.code.level;
    int status = link->Node->Compile(link);
    --f.code.level;
    return status;
}

// No nesting check is made here, since the level does not change.
int CompileHere(vFunction&, NodeLink* link) { return link && link->Node ? link->Node->Compile(link) : 0; }

}  // namespace nodecompile
