// Node compilation on real functions of the test programs whose node lists
// are edited by hand: returns at depth 0, labels at the left margin, a goto
// that traces its instructions again, an in-line routine of unknown kind;
// increment folding; and the lines of a body as the function writer prints
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpp/vCppExp.h"
#include "decompiler/BodyLines.h"
#include "decompiler/NodeCompilers.h"
#include "decompiler/vFunction.h"
#include "ir/vCall.h"
#include "ir/vIfElse.h"
#include "ir/vSimpleNodes.h"
#include "tests/decompiler/AnalysedImage.h"
#include "tests/decompiler/MessageCapture.h"

namespace {

using decompilertest::Capture;
using decompilertest::gLines;
using decompilertest::Program;

class NodeCompileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { program = new Program("programs/statements.exe"); }
    static void TearDownTestSuite() {
        delete program;
        program = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(program->ok()) << program->error(); }

    // The link of the top-level node of that kind.
    static NodeLink* Find(vFunction& f, int kind) {
        for (NodeLink* link = f.nodes.Next; link; link = link->Next) {
            if (link->Node && link->Node->Kind == kind) return link;
        }
        return nullptr;
    }

    static Program* program;
    Capture capture;
};
Program* NodeCompileTest::program = nullptr;

constexpr const char* kBlend = "?Blend@@YAHHHH@Z";  // push ebp .. mov ecx, a .. add eax, ecx; pop ebp; ret
constexpr const char* kReturn = "\treturn (a - b) * c + a;";

TEST_F(NodeCompileTest, ReturnsAtDepthZero) {
    // A second RETURN right after the first one emits nothing.
    EXPECT_EQ(Program::Recompile(kBlend,
                        [](vFunction& f) {
                            vBlock* last = Find(f, kNodeReturn)->Node;
                            Append(&f.nodes, new vReturn(last->End, last->End, kAdjustDone));
                        }),
              (std::vector<std::string>{kReturn}));
    // A function without a value: a RETURN at depth 0 emits nothing.
    EXPECT_EQ(Program::Recompile("?Break@@YAXXZ", [](vFunction&) {}), (std::vector<std::string>{"\t_CrtDbgBreak();"}));
}

TEST_F(NodeCompileTest, LabelsPrintAtTheLeftMargin) {
    // The label goes before the RETURN; inside a CALL it would be one level
    // deeper and still print without a tab.
    EXPECT_EQ(Program::Recompile(kBlend,
                        [](vFunction& f) {
                            NodeLink* ret = Find(f, kNodeReturn);
                            ret->Node->Start += 1;
                            InsertBefore(new vLabel(ret->Node->Start - 1, kAdjustDone), ret);
                        }),
              (std::vector<std::string>{"label_2:", kReturn}));
}

TEST_F(NodeCompileTest, GotoTracesItsInstructionsWhenAskedTo) {
    // The RETURN keeps `pop ebp; ret`; a GOTO takes the computation before it.
    for (int retrace : {1, 0}) {
        SCOPED_TRACE(retrace);
        std::vector<std::string> lines = Program::Recompile(kBlend, [&](vFunction& f) {
            NodeLink* ret = Find(f, kNodeReturn);
            auto* jump = new vIfElse(kNodeGoto, ret->Node->Start, ret->Node->End - 2, kAdjustDone);
            jump->Jmp = ret->Node->End - 1;
            jump->Retrace = retrace;
            ret->Node->Start = jump->End + 1;
            InsertBefore(jump, ret);
        });
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "\tgoto label_7;");
        // Without the retrace eax was never computed.
        if (retrace) EXPECT_EQ(lines[1], kReturn);
        else EXPECT_EQ(lines[1].find("(a - b)"), std::string::npos) << lines[1];
    }
}

TEST_F(NodeCompileTest, InlineRoutineOfUnknownKind) {
    std::vector<std::string> lines = Program::Recompile("?Break@@YAXXZ", [](vFunction& f) {
        static_cast<vCall*>(Find(f, kNodeInline)->Node)->InlineId = 9;
    });
    EXPECT_TRUE(lines.empty());
    EXPECT_NE(gLines.find("Warn:  Inline: Can't compile block!"), std::string::npos) << gLines;
}

TEST_F(NodeCompileTest, NestingIsBounded) {
    // Calls without a callee nested one inside the other, deeper than any
    // real function: the compile step stops at the bound with an error.
    Program::Recompile(kBlend, [](vFunction& f) {
        NodeLink* link = Find(f, kNodeReturn);
        const int32_t at = link->Node->Start;
        for (int depth = 0; depth < nodecompile::kMaxNesting + 10; ++depth)
            link = AppendChild(link, new vCall(kNodeCall, at, at, kAdjustDone, kInlineNone));
    });
    EXPECT_NE(gLines.find("Error: Compile: Nodes nested too deeply!"), std::string::npos);
}

// An assignment `name = name op k` (or the update in place) folded into a value.
struct FoldCase {
    const char* what;
    int op;
    int32_t k;
    int32_t print;
    bool inPlace;
    int folded;
    const char* text;      // the value after the fold
    const char* warning;   // a warning line, or empty
};

TEST(FoldIncrement, Table) {
    const FoldCase cases[] = {
        {"post-increment", kOpAdd, 1, 0, false, 1, "f + i++", ""},
        {"pre-increment", kOpAdd, 1, 1, false, 1, "f + ++i", ""},
        {"post-decrement in place", kOpSub, 1, 0, true, 1, "f + i--", ""},
        {"a step of two", kOpAdd, 2, 0, false, 0, "f + i", ""},
        {"another operator", kOpMul, 1, 0, false, 0, "f + i", "Warn:  Assign: Unknown expression 3\n"},
    };
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(c.what);
        Capture capture;
        AssignPair pair;
        Var update("i", kVarName);
        update.state = kVarSet;
        update.Append(c.op, c.k);
        if (c.inPlace) {
            pair.instruction = -1;
            pair.target = update;
        } else {
            pair.target = Var("i", kVarName);
            pair.source = update;
        }
        vCppAssign assignment(kAssignLocal, pair, c.print);
        Var value("f", kVarName);
        value.state = kVarSet;
        Var i("i", kVarName);
        i.state = kVarSet;
        value.Append(kOpAdd, i);
        EXPECT_EQ(nodecompile::FoldIncrement(assignment, value), c.folded);
        EXPECT_EQ(value.Text(), c.text);
        EXPECT_EQ(gLines, c.warning);
    }
    // No variable of that name in the value.
    vCppAssign other(kAssignLocal, AssignPair{0, Var("j", kVarName), Var("j", kVarName)}, 0);
    Var value("f", kVarName);
    value.state = kVarSet;
    EXPECT_EQ(nodecompile::FoldIncrement(other, value), 0);
}

// A copy loop prints as the structure assignment only when it copies the
// whole pointed-to structure; otherwise as memcpy with a count of bytes.
TEST(InlineCopy, WholeStructuresAssignOtherCopiesCallMemcpy) {
    Program program("programs/callconv.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    Capture capture;
    const char* copyRecord = "?CopyRecord@@YAXPAURecord@@PBU1@@Z";  // mov ecx, 17; rep movsd
    EXPECT_EQ(Program::Recompile(copyRecord, [](vFunction&) {}), (std::vector<std::string>{"\t*target = *source;"}));
    // Counted in bytes, 17 copies less than the 68-byte structure.
    auto bytes = [](vFunction& f) {
        for (NodeLink* link = f.nodes.Next; link; link = link->Next) {
            if (link->Node->Kind == kNodeInline) static_cast<vCall*>(link->Node)->ArgRegisters[2].unitBytes = 1;
        }
    };
    EXPECT_EQ(Program::Recompile(copyRecord, bytes),
              (std::vector<std::string>{"\tmemcpy(target, source, 0x11);"}));
}

TEST(BodyLine, TabsAndTheLineBuffer) {
    EXPECT_EQ(BodyLine(-1, "label_3:"), "label_3:");
    EXPECT_EQ(BodyLine(0, "x = 1;"), "\tx = 1;");
    EXPECT_EQ(BodyLine(2, "break;"), "\t\t\tbreak;");
    std::string longText(5000, 'a');
    std::string line = BodyLine(1, longText);
    EXPECT_EQ(line.size(), kBodyLineMax);
    EXPECT_EQ(line.substr(0, 3), "\t\ta");
    // Even the tabs of an absurd depth stay inside the buffer.
    EXPECT_EQ(BodyLine(100000, "x").size(), kBodyLineMax);
}

}  // namespace
