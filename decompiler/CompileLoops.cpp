// The loops: `do { } while(...);`, `while(...)` with the test at the top or
// closing the body, and `for(init; conditions; iteration)`.
#include "cpp/vCppExp.h"
#include "decompiler/NodeCompilers.h"
#include "decompiler/vFunction.h"
#include "ir/NodeLink.h"
#include "ir/vCycle.h"
#include "ir/vIfElse.h"

namespace nodecompile {

namespace {

bool IsCondition(const NodeLink* link) { return link && link->Node && link->Node->Kind == kNodeIfElse; }

// Compiles the IFELSE chain from `link` at the current level, stopping at
// `stop`; collects its conditions into `out`. Answers the link after it.
NodeLink* CompileConditionChain(vFunction& f, NodeLink* link, NodeLink* stop, ConditionList& out, int* status) {
    const int32_t n = f.code.PendingCount();
    NodeLink* first = link;
    for (; IsCondition(link) && link != stop; link = link->Next) {
        int result = CompileHere(f, link);
        if (*status == 0) *status = result;
    }
    CollectConditions(f, first, n, out);
    return link;
}

// The test closing the body: the If link and its siblings at the current level.
void CompileClosingTest(vFunction& f, NodeLink* test, ConditionList& out, int* status) {
    const int32_t n = f.code.PendingCount();
    int result = CompileListAt(f, test, 0);
    if (*status == 0) *status = result;
    CollectConditions(f, test, n, out);
}

// The statement that compiling the node just added, taken off the list; null
// when it added none.
std::unique_ptr<vCppExp> TakeAddedSince(vFunction& f, int32_t count) {
    return f.code.PendingCount() > count ? f.code.TakeLast() : nullptr;
}

int CompileDoWhile(vFunction& f, vCycle& node, NodeLink* link) {
    Add(f, std::make_unique<vCppDoWhile>(), node);
    int status = 0;
    NodeLink* child = link ? link->Child : nullptr;
    for (; child && child != node.If; child = child->Next) {
        int result = CompileDeeper(f, child);
        if (status == 0) status = result;
    }
    auto closing = std::make_unique<vCppWhile>(1);
    if (node.If) CompileClosingTest(f, node.If, closing->Conditions, &status);
    Add(f, std::move(closing), node);
    return status;
}

int CompileWhile(vFunction& f, vCycle& node, NodeLink* link) {
    auto* loop = static_cast<vCppWhile*>(Add(f, std::make_unique<vCppWhile>(node.Cycle ? 0 : 1), node));
    int status = 0;
    bool metTest = false;
    NodeLink* child = link ? link->Child : nullptr;
    while (child) {
        if (child != node.If) {
            int result = CompileDeeper(f, child);
            if (status == 0) status = result;
            child = child->Next;
            continue;
        }
        metTest = true;
        if (node.LoopForm == 1) {
            CompileClosingTest(f, child, loop->Conditions, &status);
            break;
        }
        // The nodes in front of the test belong to the header's evaluation.
        for (; child && !IsCondition(child); child = child->Next) {
            int result = CompileHere(f, child);
            if (status == 0) status = result;
        }
        child = CompileConditionChain(f, child, node.Cycle, loop->Conditions, &status);
    }
    if (!metTest && node.LoopForm == 1 && node.If) CompileClosingTest(f, node.If, loop->Conditions, &status);
    return status;
}

int CompileFor(vFunction& f, vCycle& node, NodeLink* link) {
    if (node.Cycle && node.Cycle->Parent) node.Cycle = node.Cycle->Parent;
    auto* loop = static_cast<vCppFor*>(Add(f, std::make_unique<vCppFor>(), node));
    int status = 0;
    auto compileHere = [&](NodeLink* at) {
        int result = CompileHere(f, at);
        if (status == 0) status = result;
    };
    NodeLink* child = link ? link->Child : nullptr;

    // Init statements; a null first entry prints none.
    if (node.InitFromFirst && child) {
        const int32_t count = f.code.PendingCount();
        compileHere(child);
        loop->Inits.push_back(TakeAddedSince(f, count));
        child = child->Next;
    } else {
        loop->Inits.push_back(nullptr);
    }
    for (int32_t i = 0; i < node.AssCnt && child; ++i, child = child->Next) {
        const int32_t count = f.code.PendingCount();
        compileHere(child);
        if (auto init = TakeAddedSince(f, count)) loop->Inits.push_back(std::move(init));
    }

    // Body up to the iteration.
    for (; child && child != node.Iterat; child = child->Next) {
        int result = CompileDeeper(f, child);
        if (status == 0) status = result;
    }

    // Iteration statements.
    const int32_t iterationBase = f.code.PendingCount();
    for (int32_t i = 0; i <= node.IterCnt && child; ++i, child = child->Next) {
        const int32_t count = f.code.PendingCount();
        compileHere(child);
        if (node.LoopForm == 0) {
            if (auto step = TakeAddedSince(f, count)) loop->Iterations.push_back(std::move(step));
        }
    }

    if (node.If) child = CompileConditionChain(f, child, node.Cycle, loop->Conditions, &status);

    if (node.LoopForm == 1) {
        // Taken from the end: held in the reverse order of their compilation.
        for (int32_t i = 0; i <= node.IterCnt && f.code.PendingCount() > iterationBase; ++i) {
            loop->Iterations.push_back(f.code.TakeLast());
        }
    } else {
        for (; child; child = child->Next) {
            int result = CompileDeeper(f, child);
            if (status == 0) status = result;
        }
        if (node.TrailingBreak) {
            ++f.code.level;
            Add(f, std::make_unique<vCppBreak>(), node);
            --f.code.level;
        }
    }
    return status;
}

}  // namespace

int CompileCycle(vFunction& f, vCycle& node, NodeLink* link) {
    ResetCopyRuns();
    int status = 0;
    switch (node.Kind) {
        case kNodeDoWhile: status = CompileDoWhile(f, node, link); break;
        case kNodeWhile: status = CompileWhile(f, node, link); break;
        case kNodeFor: status = CompileFor(f, node, link); break;
        default: return 0;
    }
    gCurrentInstruction = node.End + 1;
    return status;
}

}  // namespace nodecompile
