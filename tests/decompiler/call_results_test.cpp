// Where call results print: the NoPrint marks and the calls that an
// assignment, condition or return takes in, on test-program functions of
// known source and on hand-built node lists with hand-written register
// histories.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "decompiler/CallResults.h"
#include "decompiler/Registers.h"
#include "decompiler/RunState.h"
#include "decompiler/vFunction.h"
#include "host/itype.h"
#include "ir/NodeLink.h"
#include "ir/vAssign.h"
#include "ir/vCall.h"
#include "ir/vIfElse.h"
#include "ir/vSimpleNodes.h"
#include "tests/decompiler/AnalysedImage.h"
#include "tests/decompiler/MachineCode.h"
#include "tests/decompiler/MessageCapture.h"

namespace {

using decompilertest::Program;

// Node kinds, "*" after a call that prints inside its consumer, children in
// braces.
std::string Shape(const NodeLink* first) {
    std::string out;
    for (const NodeLink* link = first; link; link = link->Next) {
        if (!out.empty()) out += " | ";
        out += NodeKindName(link->Node->Kind);
        if (link->Node->Kind == kNodeCall || link->Node->Kind == kNodeInline) {
            if (static_cast<const vCall*>(link->Node)->NoPrint) out += "*";
        }
        if (link->Child) out += " {" + Shape(link->Child) + "}";
    }
    return out;
}

void ClearNoPrint(NodeLink* first) {
    for (NodeLink* link = first; link; link = link->Next) {
        if (link->Node->Kind == kNodeCall || link->Node->Kind == kNodeInline)
            static_cast<vCall*>(link->Node)->NoPrint = 0;
        ClearNoPrint(link->Child);
    }
}

TEST(CallResults, TestPrograms) {
    struct Case {
        const char* image;
        const char* function;
        const char* source;
        bool clearNoPrint;  // as if node creation had not marked any call
        const char* before;
        const char* after;
        bool changed;
        std::vector<std::string> lines;  // empty: not checked
    };
    const std::vector<Case> cases = {
        // The inner result is only pushed as the next call's argument.
        {"programs/statements.exe", "?ReportSquare@@YAXH@Z", "Report(Square(value))", true,
         "PROLOG | CALL | CALL | RETURN", "PROLOG | CALL* | CALL | RETURN", true, {"\tReport(Square(value));"}},
        // `ret` reads no register: the return prints the call by itself.
        {"programs/statements.exe", "?SquareOfSquare@@YAHH@Z", "return Square(Square(value))", false,
         "PROLOG | CALL* | CALL | RETURN", "PROLOG | CALL* | CALL | RETURN", false,
         {"\treturn Square(Square(value));"}},
        // `return Fibonacci(n - 1) + Fibonacci(n - 2)`: the second result is
        // built on by the assignment that takes the call in.
        {"programs/control.exe", "?Fibonacci@@YAHH@Z", "return f(a) + f(b)", false,
         "PROLOG | IFELSE | CALL* | CALL* | ASSIGN | RETURN", "PROLOG | IFELSE | CALL* | ASSIGN {CALL*} | RETURN",
         true, {}},
        // `if (strcmp(...) == 0)`: the condition takes the call in.
        // The loop's jump to the instruction right after it is a no-op.
        {"programs/globals.exe", "?FindEmployee@@YAPAUEmployee@@PBD@Z", "if (f() == 0)", false,
         "PROLOG | ASSIGN | IFELSE | ASSIGN | ASSIGN | CALL* | IFELSE | ASSIGN | JMP | ASSIGN | JMP | ASSIGN | RETURN",
         "PROLOG | ASSIGN | IFELSE | ASSIGN | ASSIGN | IFELSE {CALL*} | ASSIGN | JMP | ASSIGN | JMP | ASSIGN | RETURN",
         true, {}},
        // An x87 result stored into the next call's argument by `fstp`.
        {"programs/floats.exe", "?CircleAreaRounded@@YAHH@Z", "return RoundToInt(CircleArea(radius))", false,
         "PROLOG | CALL {ASSIGN | ASSIGN | CALL | ASSIGN} | RETURN",
         "PROLOG | CALL {ASSIGN | ASSIGN | CALL* | ASSIGN} | RETURN", true,
         {"\t\t__$Var4 = radius;", "\t\t__$VarC = __$Var4;", "\t\t__$VarC = CircleArea(__$VarC);",
          "\treturn RoundToInt(__$VarC);"}},
        // An x87 result multiplied before it is stored.
        {"programs/floats.exe", "?ReadingsAverageTimes100@@YAHXZ", "Truncate(AverageOf(...) * 100.0f)", false,
         "PROLOG | CALL {ASSIGN | ASSIGN | CALL | ASSIGN} | RETURN",
         "PROLOG | CALL {ASSIGN | ASSIGN | CALL* | ASSIGN} | RETURN", true, {}},
    };
    decompilertest::Capture capture;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + ": " + c.source);
        Program program(c.image);
        ASSERT_TRUE(program.ok()) << program.error();
        std::string before, after;
        bool changed = false;
        std::vector<std::string> lines = Program::Recompile(c.function, [&](vFunction& f) {
            // Node creation again, for the register histories of its trace.
            f.compiling = false;
            gCurrentFunction = &f;
            f.flatNodes = true;
            ASSERT_TRUE(f.CreateNodes());
            f.flatNodes = false;
            if (c.clearNoPrint) ClearNoPrint(f.nodes.Next);
            before = Shape(f.nodes.Next);
            changed = CallResultsPass(f);
            after = Shape(f.nodes.Next);
        });
        EXPECT_EQ(before, c.before);
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(changed, c.changed);
        if (!c.lines.empty()) {
            EXPECT_EQ(lines, c.lines);
        }
    }
}

// --- hand-built lists --------------------------------------------------------

using History = std::vector<std::pair<int32_t, int32_t>>;  // (state, instruction)

void SetEaxHistory(const History& pairs) {
    gRegisters.ClearRegisters();
    for (const auto& pair : pairs) gRegisters.history[size_t(RegisterIndex(kRegEax))].Add(pair);
}

struct Fixture {
    vFunction f{decompilertest::kCodeBase, decompilertest::kCodeBase + 0x40};
    Fixture() {
        f.instructions.resize(16);
        for (int32_t k : {5, 6}) f.instructions[size_t(k)].insn.itype = host::I_push;
    }
};

TEST(ResultOnlyPushed, Histories) {
    // The call ends at 3; instructions 5 and 6 are pushes.
    struct Case {
        const char* what;
        History history;
        bool answer;
    };
    const std::vector<Case> cases = {
        {"pushed twice, then set", {{2, 3}, {4, 5}, {4, 6}, {2, 7}}, true},
        {"pushed, then emptied", {{2, 3}, {4, 5}, {0, 8}}, true},
        {"set without a push", {{2, 3}, {2, 7}}, false},
        {"pushed, then read by another instruction", {{2, 3}, {4, 5}, {4, 7}, {2, 8}}, false},
        {"pushed, then built on", {{2, 3}, {4, 5}, {3, 7}}, false},
        {"pushed until the history ends", {{2, 3}, {4, 5}}, false},
        {"nothing at the call", {{4, 5}, {2, 7}}, false},
    };
    Fixture x;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetEaxHistory(c.history);
        EXPECT_EQ(ResultOnlyPushed(x.f.instructions, 3), c.answer);
    }
    gRegisters.ClearRegisters();
}

TEST(CallResults, WhoTakesTheCallIn) {
    // DUMMY 0-0, CALL 1-3 returning in eax, then the consumer 4-6; eax is set
    // by the call at 3.
    struct Case {
        const char* what;
        int consumerKind;
        History history;
        bool childPrints;  // the call has a nested call of its own that prints
        bool resultToRegister;
        const char* shape;
    };
    const std::vector<Case> cases = {
        {"assignment reads the result", kNodeAssign, {{2, 3}, {4, 4}}, false, false, "DUMMY | ASSIGN {CALL*}"},
        {"condition builds on it", kNodeIfElse, {{2, 3}, {3, 5}}, false, false, "DUMMY | IFELSE {CALL*}"},
        {"return of unknown type", kNodeReturn, {{2, 3}, {4, 6}}, false, false, "DUMMY | RETURN {CALL*}"},
        {"read after the consumer", kNodeAssign, {{2, 3}, {4, 7}}, false, false, "DUMMY | CALL | ASSIGN"},
        {"set before the read", kNodeAssign, {{2, 3}, {2, 4}, {4, 5}}, false, false, "DUMMY | CALL | ASSIGN"},
        {"a DUMMY consumes nothing", kNodeDummy, {{2, 3}, {4, 4}}, false, false, "DUMMY | CALL* | DUMMY"},
        {"nested call prints", kNodeAssign, {{2, 3}, {4, 4}}, true, false, "DUMMY | CALL* {CALL} | ASSIGN"},
        {"stored into a register", kNodeAssign, {{2, 3}, {4, 4}}, false, true, "DUMMY | CALL* | ASSIGN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture x;
        SetEaxHistory(c.history);
        Append(&x.f.nodes, new vDummy(0, 0, kAdjustDone));
        auto* call = new vCall(kNodeCall, 1, 3, kAdjustNotStart, 0);
        call->RetValue = 1;
        call->ResultToRegister = c.resultToRegister;
        NodeLink* callLink = Append(&x.f.nodes, call);
        if (c.childPrints) AppendChild(callLink, new vCall(kNodeCall, 1, 2, kAdjustNotStart, 0));
        vBlock* consumer = nullptr;
        if (c.consumerKind == kNodeAssign) consumer = new vAssign();
        else if (c.consumerKind == kNodeIfElse) consumer = new vIfElse(kNodeIfElse, 0, 0, kAdjustNotStart);
        else if (c.consumerKind == kNodeReturn) consumer = new vReturn(0, 0, kAdjustNotStart);
        else consumer = new vDummy(0, 0, kAdjustNotStart);
        consumer->Start = 4;
        consumer->End = 6;
        Append(&x.f.nodes, consumer);

        CallResultsPass(x.f);
        EXPECT_EQ(Shape(x.f.nodes.Next), c.shape);
        EXPECT_EQ(consumer->Start, x.f.nodes.Next->Next->Node == consumer ? 1 : 4);
    }
    gRegisters.ClearRegisters();
}

TEST(CallResults, FirstNodeIsNeverTakenIn) {
    Fixture x;
    SetEaxHistory({{2, 3}, {4, 4}});
    auto* call = new vCall(kNodeCall, 0, 3, kAdjustNotStart, 0);
    call->RetValue = 1;
    Append(&x.f.nodes, call);
    auto* assign = new vAssign();
    assign->Start = 4;
    assign->End = 5;
    Append(&x.f.nodes, assign);
    CallResultsPass(x.f);
    EXPECT_EQ(Shape(x.f.nodes.Next), "CALL* | ASSIGN");
    EXPECT_EQ(assign->Start, 4);
    gRegisters.ClearRegisters();
}

}  // namespace
