// Compiling the control nodes on real functions whose flat node lists are
// rebuilt by hand into if, loop, ?: and switch trees: the relation a jump
// gives (forward, backward, OR), the x87 status-word idiom, condition
// chains, the three loop forms, conditional values, switch expressions and
// catch markers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decompiler/vFunction.h"
#include "host/itype.h"
#include "ir/NodeLink.h"
#include "ir/vCycle.h"
#include "ir/vIfElse.h"
#include "ir/vSimpleNodes.h"
#include "ir/vSwitch.h"
#include "tests/decompiler/AnalysedImage.h"
#include "tests/decompiler/MessageCapture.h"

namespace {

using decompilertest::Capture;
using decompilertest::gLines;
using decompilertest::Program;

// The link of the top-level node starting at instruction `start`.
NodeLink* At(vFunction& f, int32_t start) {
    for (NodeLink* link = f.nodes.Next; link; link = link->Next) {
        if (link->Node && link->Node->Start == start) return link;
    }
    return nullptr;
}

// Puts `parent` in front of `first` and moves first..last into its children.
NodeLink* Wrap(vBlock* parent, NodeLink* first, NodeLink* last) {
    parent->Start = first->Node->Start;
    parent->End = last->Node->End;
    NodeLink* link = InsertBefore(parent, first);
    AdoptFollowing(link, last);
    return link;
}

// The nth child link of a link.
NodeLink* Child(NodeLink* link, int n) {
    NodeLink* child = link->Child;
    while (child && n-- > 0) child = child->Next;
    return child;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The first line is `if(left relation right)`, or, with a warning expected,
// the warning was logged; no other condition warning otherwise.
void ExpectCondition(const std::vector<std::string>& lines, const std::string& left, const std::string& right,
                     const char* relation, const char* warning) {
    ASSERT_FALSE(lines.empty());
    if (*relation) {
        EXPECT_EQ(lines[0], "\tif(" + left + relation + right + ")");
    }
    if (*warning) EXPECT_NE(gLines.find(warning), std::string::npos) << gLines;
    else EXPECT_EQ(gLines.find("CompileIfElse"), std::string::npos) << gLines;
}

class ControlProgram : public ::testing::Test {
protected:
    static void TearDownTestSuite() {
        delete program;
        program = nullptr;
    }
    static void Open(const char* image) {
        if (!program) program = new Program(image);
    }
    void SetUp() override { ASSERT_TRUE(program->ok()) << program->error(); }

    static Program* program;
    Capture capture;
};
Program* ControlProgram::program = nullptr;

// --- control.exe -------------------------------------------------------------

class ControlCompile : public ControlProgram {
protected:
    static void SetUpTestSuite() { Open("programs/control.exe"); }
};

// Clamp: 5 cmp edx, ecx; 6 jle 11 (value against high).
constexpr const char* kClamp = "?Clamp@@YAHHHH@Z";

struct RelationCase {
    uint16_t jump;
    bool backward;
    int32_t logic;
    const char* relation;  // the printed operator, or empty with `warning`
    const char* warning;
};

TEST_F(ControlCompile, JumpRelations) {
    const RelationCase cases[] = {
        {host::I_jle, false, kLogicNone, " > ", ""},
        {host::I_jle, true, kLogicNone, " <= ", ""},
        {host::I_jle, false, kLogicOr, " <= ", ""},
        {host::I_jle, true, kLogicOr, " > ", ""},
        {host::I_jnz, false, kLogicNone, " == ", ""},
        {host::I_jz, false, kLogicNone, " != ", ""},
        {host::I_jl, false, kLogicNone, " >= ", ""},
        {host::I_jg, false, kLogicNone, " <= ", ""},
        {host::I_jge, false, kLogicNone, " < ", ""},
        {host::I_jb, false, kLogicNone, " >= ", ""},
        {host::I_ja, false, kLogicNone, " <= ", ""},
        {host::I_jnb, false, kLogicNone, " < ", ""},
        {host::I_jbe, false, kLogicNone, " > ", ""},
        {host::I_jns, false, kLogicNone, " < ", ""},
        // js: the negation partner of jns.
        {host::I_js, false, kLogicNone, " >= ", ""},
        {host::I_jp, false, kLogicNone, "", "Warn:  CompileIfElse: Instruction jp not found!"},
    };
    for (const RelationCase& c : cases) {
        SCOPED_TRACE(host::InsnMnemonic(c.jump) + std::string(c.backward ? " backward" : " forward"));
        gLines.clear();
        std::vector<std::string> lines = Program::RecompileFlat(kClamp, [&](vFunction& f) {
            f.instructions[6].insn.itype = c.jump;
            NodeLink* condition = At(f, 2);
            auto* node = static_cast<vIfElse*>(condition->Node);
            node->Logic = c.logic;
            if (c.backward) node->Jmp = 0;
            Wrap(new vIfElse(kNodeIf, 0, 0, kAdjustDone), condition, condition);
        });
        ExpectCondition(lines, "value", "high", c.relation, c.warning);
    }
}

TEST_F(ControlCompile, OrChainInOneIf) {
    // InRangeBoth: 7 cmp ecx, esi; 8 jl 12 (a < low), 10 cmp ecx, edx;
    // 11 jle 21. The OR condition keeps its jump; the last one is negated.
    std::vector<std::string> lines = Program::RecompileFlat("?InRangeBoth@@YAHHHHH@Z", [](vFunction& f) {
        NodeLink* first = At(f, 4);
        static_cast<vIfElse*>(first->Node)->Logic = kLogicOr;
        Wrap(new vIfElse(kNodeIf, 0, 0, kAdjustDone), first, At(f, 9));
    });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "\tif((a < low) || (a > high))");
}

// GreatestCommonDivisor: 4 test edx, edx; 5 jz 13; 6..8 the division;
// 9 test edx, edx; 11 jnz 6.

TEST_F(ControlCompile, DoWhileClosesWithItsCondition) {
    std::vector<std::string> lines = Program::RecompileFlat("?GreatestCommonDivisor@@YAHHH@Z", [](vFunction& f) {
        auto* loop = new vCycle(kNodeDoWhile, 1);
        NodeLink* link = Wrap(loop, At(f, 6), At(f, 9));
        loop->If = Child(link, 1);
    });
    const std::string text = Joined(lines);
    // The body's register assignments fold away; the backward jnz keeps "!=".
    EXPECT_NE(text.find("\tdo\n\twhile(eax % edx);\n\treturn eax;"), std::string::npos) << text;
}

TEST_F(ControlCompile, WhileHeaderComesFirst) {
    std::vector<std::string> lines = Program::RecompileFlat("?GreatestCommonDivisor@@YAHHH@Z", [](vFunction& f) {
        auto* loop = new vCycle(kNodeWhile, 0);
        NodeLink* link = Wrap(loop, At(f, 4), At(f, 9));
        loop->If = Child(link, 0);
        loop->Cycle = Child(link, 2);
    });
    const std::string text = Joined(lines);
    EXPECT_NE(text.find("\twhile(edx)\n\treturn eax;"), std::string::npos) << text;
    // The test closing the body still gives the header its condition.
    const std::string closing = Joined(Program::RecompileFlat("?GreatestCommonDivisor@@YAHHH@Z", [](vFunction& f) {
        auto* loop = new vCycle(kNodeWhile, 1);
        NodeLink* link = Wrap(loop, At(f, 6), At(f, 9));
        loop->If = Child(link, 1);
        loop->Cycle = Child(link, 0);
    }));
    EXPECT_NE(closing.find("\twhile(eax % edx)\n\treturn eax;"), std::string::npos) << closing;
}

// SumArray: 5 mov edx, values; 6 xor eax, eax; 7 add eax, [edx];
// 8 add edx, 4; 9 dec ecx; 10 jnz 7, each assignment a node of its own.
// The loop test takes the decrement back, so that it compares count - 1.
void TestTakesDecrement(vFunction& f) {
    NodeLink* decrement = At(f, 9);
    f.assignAt[9] = nullptr;
    Remove(decrement);
    At(f, 10)->Node->Start = 9;
}
TEST_F(ControlCompile, ForHeaderAndIterationOrder) {
    auto loopText = [](int32_t loopForm) {
        return Joined(Program::RecompileFlat("?SumArray@@YAHPBHH@Z", [&](vFunction& f) {
            TestTakesDecrement(f);
            auto* loop = new vCycle(kNodeFor, loopForm);
            NodeLink* link = Wrap(loop, At(f, 5), At(f, 9));
            loop->Iterat = Child(link, 2);
            loop->IterCnt = 1;
            loop->If = Child(link, 4);
            loop->TrailingBreak = 1;
        }));
    };
    // The top test keeps the iteration's order and ends the body with the
    // break; the bottom test holds the iteration in reverse order.
    const std::string top = loopText(0);
    const std::string bottom = loopText(1);
    EXPECT_NE(top.find("\tfor( ; ecx - 1; eax = eax + edx[0], edx = edx + 1)\n\t{\n\t\tedx = values;\n\t\teax = "
                       "0;\n\t\tbreak;\n\t}\n"),
              std::string::npos)
        << top;
    EXPECT_NE(bottom.find("\tfor( ; ecx - 1; edx = edx + 1, eax = eax + edx[0])\n"), std::string::npos) << bottom;
}

TEST_F(ControlCompile, InitFromFirstChild) {
    std::vector<std::string> lines = Program::RecompileFlat("?SumArray@@YAHPBHH@Z", [](vFunction& f) {
        TestTakesDecrement(f);
        auto* loop = new vCycle(kNodeFor, 1);
        NodeLink* link = Wrap(loop, At(f, 5), At(f, 9));
        loop->InitFromFirst = 1;
        loop->Iterat = Child(link, 3);
        loop->If = Child(link, 4);
    });
    const std::string text = Joined(lines);
    EXPECT_NE(text.find("\tfor(edx = values; ecx - 1; edx = edx + 1)\n"), std::string::npos) << text;
}

TEST_F(ControlCompile, AssignmentInsideCondition) {
    // SumArray's ASSIGN 6..8 (edx = edx + 4 among them) as the child of the
    // loop test 9..10: the condition takes the assignment (it no longer prints
    // on its own line); as it does not change what the condition reads, the
    // test prints in its explicit form.
    std::vector<std::string> lines = Program::RecompileFlat("?SumArray@@YAHPBHH@Z", [](vFunction& f) {
        TestTakesDecrement(f);
        NodeLink* assign = At(f, 8);
        NodeLink* condition = At(f, 9);
        condition->Node->Start = 8;
        AdoptPreceding(condition, assign);
        Wrap(new vIfElse(kNodeIf, 0, 0, kAdjustDone), condition, condition);
    });
    EXPECT_EQ(Joined(lines),
              "\tecx = count;\n\tedx = values;\n\teax = 0;\n\teax = eax + edx[0];\n\tif((ecx - 1) != 0)\n\treturn eax;\n");
}

// OpcodeCost: 3 mov ecx, operand; 22 add ecx, -7;
// 23 jmp 27. A switch over ecx at 22: the jump table reads ecx after the add.
std::vector<std::string> SwitchLines(int32_t type, int32_t defaultReturn) {
    return Program::RecompileFlat("?OpcodeCost@@YAHHH@Z", [&](vFunction& f) {
        NodeLink* jump = At(f, 22);
        auto* table = new vSwitch(type, 22, 22, kAdjustDone);
        table->IndexOperand = &f.instructions[22].ops[0];
        table->DefaultReturn = defaultReturn;
        auto* label = new vIfElse(kNodeCase, 23, 23, kAdjustDone);
        label->CaseValue = 3;
        label->OwnerSwitch = table;
        table->CaseNodes.Add(label);
        NodeLink* link = InsertBefore(new vIfElse(kNodeSwitch, 22, 23, kAdjustDone), jump);
        Remove(jump);
        AppendChild(link, table);
        AppendChild(link, label);
        if (!defaultReturn) AppendChild(link, new vIfElse(kNodeDefault, 23, 23, kAdjustDone));
    });
}

TEST_F(ControlCompile, SwitchExpressionAndCases) {
    const std::string table = Joined(SwitchLines(kSwitchTable, 0));
    // The trailing - 7 moves into the case values.
    EXPECT_NE(table.find("\tswitch(operand)\n\t{\n\t\tcase 10:\n\t\tdefault:\n"), std::string::npos) << table;
    const std::string mix = Joined(SwitchLines(kSwitchMix, 1));
    // MIX: the expression as it was before the range; cases unchanged. A
    // default that is the function's return ends the cases.
    EXPECT_NE(mix.find("\tswitch(operand)\n\t{\n\t\tcase 3:\n\t\tdefault:\n\t\t\treturn;\n"), std::string::npos)
        << mix;
}

// Clamp again: 2..6 the first condition, 9..10 `return low`.
TEST_F(ControlCompile, ElseAndCatchMarkers) {
    auto lines = [](int elseForm) {
        return Joined(Program::RecompileFlat(kClamp, [&](vFunction& f) {
            NodeLink* condition = At(f, 2);
            NodeLink* ret = At(f, 9);
            if (elseForm == 2) {
                // The whole if around the condition, a marker and the return.
                NodeLink* branch = Wrap(new vIfElse(kNodeIf, 0, 0, kAdjustDone), condition, ret);
                auto* marker = new vCatch(0);
                marker->Start = marker->End = 6;
                InsertAfter(marker, branch->Child);
                return;
            }
            Wrap(new vIfElse(kNodeIf, 0, 0, kAdjustDone), condition, condition);
            if (elseForm == 0) {
                Wrap(new vIfElse(kNodeElse, 0, 0, kAdjustDone), ret, ret);
            } else {
                NodeLink* dummy = Wrap(new vDummy(0, 0, kAdjustDone), ret, ret);
                Wrap(new vIfElse(kNodeElse, 0, 0, kAdjustDone), dummy, dummy);
            }
        }));
    };
    EXPECT_NE(lines(0).find("\telse\n\t\treturn low;\n"), std::string::npos) << lines(0);
    // An ELSE whose only child is a DUMMY adds no else.
    EXPECT_EQ(lines(1).find("else"), std::string::npos) << lines(1);
    EXPECT_NE(lines(1).find("\t\treturn low;\n"), std::string::npos) << lines(1);
    // The marker prints one level left of the body around it.
    EXPECT_NE(lines(2).find("\tif(value > high)\n\t_TRY_BEGIN\n\t\treturn low;\n"), std::string::npos) << lines(2);
}

// --- idioms.exe --------------------------------------------------------------

class IdiomCompile : public ControlProgram {
protected:
    static void SetUpTestSuite() { Open("programs/idioms.exe"); }
};

// IsGreater: 2 fld a; 3 fcomp b; 4 fnstsw ax; 5 test ah, 41h; 6 jnz 9;
// 7 mov eax, 1; 8 jmp 10; 9 xor eax, eax; 10 pop ebp; 11 ret.
constexpr const char* kIsGreater = "?IsGreater@@YAHNN@Z";

struct StatusCase {
    int32_t mask;
    uint16_t jump;
    const char* relation;
    const char* warning;
};

TEST_F(IdiomCompile, StatusWordMasks) {
    const StatusCase cases[] = {
        {0x41, host::I_jnz, " > ", ""},
        {0x41, host::I_jz, " <= ", ""},
        {0x01, host::I_jnz, " >= ", ""},
        {0x01, host::I_jz, " < ", ""},
        {0x40, host::I_jnz, " != ", ""},
        {0x40, host::I_jz, " == ", ""},
        {0x04, host::I_jnz, "", "Warn:  CompileIfElse: Instruction jnz is no fpu!"},
        {0x41, host::I_jl, "", "Warn:  CompileIfElse: Instruction jl is no fpu!"},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.mask);
        SCOPED_TRACE(host::InsnMnemonic(c.jump));
        gLines.clear();
        std::vector<std::string> lines = Program::RecompileFlat(kIsGreater, [&](vFunction& f) {
            f.instructions[5].ops[1].value = uint32_t(c.mask);
            f.instructions[6].insn.itype = c.jump;
            NodeLink* condition = At(f, 2);
            Wrap(new vIfElse(kNodeIf, 0, 0, kAdjustDone), condition, condition);
        });
        ExpectCondition(lines, "arg0", "arg1", c.relation, c.warning);
    }
}

TEST_F(IdiomCompile, BareStatusWordIsNoFpuCompare) {
    // test ah, ah: the status word without a mask.
    Program::RecompileFlat(kIsGreater, [](vFunction& f) {
        f.instructions[5].ops[1] = f.instructions[5].ops[0];
        NodeLink* condition = At(f, 2);
        Wrap(new vIfElse(kNodeIf, 0, 0, kAdjustDone), condition, condition);
    });
    EXPECT_NE(gLines.find("Warn:  CompileIfElse: Compare instruction is no fpu!"), std::string::npos) << gLines;
}

// IsGreater as a conditional value: ?:(2..9) holding the condition and the
// two alternatives of eax.
void MakeChoice(vFunction& f, int32_t materialize) {
    NodeLink* condition = At(f, 2);
    NodeLink* jump = At(f, 7);
    NodeLink* ret = At(f, 9);
    auto* first = new vIfElse(kNodeIfData, 7, 8, kAdjustDone);
    auto* second = new vIfElse(kNodeIfData, 9, 9, kAdjustDone);
    first->DataOperand = second->DataOperand = &f.instructions[7].ops[0];
    InsertBefore(first, jump);
    Remove(jump);
    NodeLink* secondLink = InsertBefore(second, ret);
    ret->Node->Start = 10;
    auto* choice = new vIfElse(kNodeTernary, 0, 0, kAdjustDone);
    choice->DataOperand = &f.instructions[7].ops[0];
    choice->Materialize = materialize;
    Wrap(choice, condition, secondLink);
}

TEST_F(IdiomCompile, ConditionalValue) {
    EXPECT_EQ(Program::RecompileFlat(kIsGreater, [](vFunction& f) { MakeChoice(f, 0); }),
              (std::vector<std::string>{"\treturn (arg0 > arg1) ? 1 : 0;"}));
    EXPECT_EQ(Program::RecompileFlat(kIsGreater, [](vFunction& f) { MakeChoice(f, 1); }),
              (std::vector<std::string>{"\teax = (arg0 > arg1) ? 1 : 0;", "\treturn eax;"}));
}

}  // namespace
