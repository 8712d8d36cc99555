// The structuring builders on hand-built node lists: the logic and brackets
// of condition chains, IF and GOTO nodes, value blocks, the loop forms and
// the packing of bodies under their blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "decompiler/BuilderSupport.h"
#include "decompiler/Structure.h"
#include "decompiler/StructureBuilders.h"
#include "decompiler/StructurePasses.h"
#include "decompiler/vFunction.h"
#include "host/itype.h"
#include "ir/NodeLink.h"
#include "ir/vAssign.h"
#include "ir/vCall.h"
#include "ir/vCycle.h"
#include "ir/vIfElse.h"
#include "ir/vSimpleNodes.h"
#include "tests/decompiler/MachineCode.h"
#include "tests/decompiler/MessageCapture.h"

namespace {

using decompilertest::kCodeBase;

// "KIND start-end", children in braces, siblings joined by " | ".
std::string Shape(const NodeLink* first) {
    // The shape is built recursively. For example, a WHILE holding a condition and a DUMMY prints
    // as "WHILE 0-7 {IFELSE 0-1 | DUMMY 2-5}", and later siblings follow after " | ".
    std::string out;
    for (const NodeLink* link = first; link; link = link->Next) {
        if (!out.empty()) out += " | ";
        out += std::string(NodeKindName(link->Node->Kind)) + " " + std::to_string(link->Node->Start) + "-" +
               std::to_string(link->Node->End);
        if (link->Child) out += " {" + Shape(link->Child) + "}";
    }
    return out;
}
// f.nodes is the list head and not a node itself, so printing starts at its Next.
std::string Shape(const vFunction& f) { return Shape(f.nodes.Next); }

// Builds a branch node with the given kind: IFELSE for a conditional jump, JMP, or IFDATA with
// target -1. It is appended to the top level with kAdjustNotStart, so the passes may still move
// its start.
NodeLink* Jump(vFunction& f, int kind, int32_t start, int32_t end, int32_t target) {
    auto* node = new vIfElse(kind, start, end, kAdjustNotStart);
    node->Jmp = target;
    return Append(&f.nodes, node);
}
// A DUMMY stands for plain code. kAdjustNotAll marks it as free for the builders to split, join or
// absorb.
NodeLink* Plain(vFunction& f, int32_t start, int32_t end) {
    return Append(&f.nodes, new vDummy(start, end, kAdjustNotAll));
}
// A RETURN spans two instructions, start and start + 1, as the shapes show, for example "RETURN
// 10-11".
NodeLink* Ret(vFunction& f, int32_t start) { return Append(&f.nodes, new vReturn(start, start + 1, kAdjustNotStart)); }
// The bounds are set after construction, and Adjust keeps whatever the vAssign constructor gives
// it.
NodeLink* Assign(vFunction& f, int32_t start, int32_t end) {
    auto* node = new vAssign();
    node->Start = start;
    node->End = end;
    return Append(&f.nodes, node);
}
// The cast is unchecked, so the link must hold a vIfElse-derived node such as IFELSE, JMP, GOTO,
// IFDATA or IF.
vIfElse* Branch(NodeLink* link) { return static_cast<vIfElse*>(link->Node); }

host::op_t Register(uint16_t reg) {
    host::op_t op;
    op.type = host::o_reg;
    op.reg = reg;
    op.dtyp = 2;
    return op;
}

// A function whose instruction k writes `written[k]` as its first operand.
struct Fixture {
    vFunction f{kCodeBase, kCodeBase + 0x40};
    explicit Fixture(size_t count = 32) { f.instructions.resize(count); }
    void Writes(int32_t k, const host::op_t& op) {
        f.instructions[size_t(k)].opCount = 1;
        f.instructions[size_t(k)].ops[0] = op;
    }
};

// "AND" / "OR" per condition, with its bracket marks.
std::string Logic(const std::vector<vIfElse*>& chain) {
    std::string out;
    for (const vIfElse* q : chain) {
        if (!out.empty()) out += " ";
        const int count = q->Bracket.Count();
        if (!q->Bracket.ClosingSide()) out += std::string(size_t(count), '(');
        out += LogicName(q->Logic);
        if (q->Bracket.ClosingSide()) out += std::string(size_t(count), ')');
    }
    return out;
}

// --- condition chains -------------------------------------------------------

TEST(CombineConditions, MixedAndOrChains) {
    // Condition i covers instructions 2i and 2i+1; the body starts after the
    // chain (B) and the code after the IF is at S = 20. A condition with
    // Logic OR keeps its jump condition, one with AND is negated.
    constexpr int32_t S = 20;
    struct Case {
        const char* source;
        std::vector<int32_t> targets;  // per condition; -1 = the body
        const char* logic;
    };
    const std::vector<Case> cases = {
        {"a && b && c", {S, S, S}, "AND AND AND"},
        {"a || b", {-1, S}, "OR AND"},
        {"a || b || c", {-1, -1, S}, "OR OR AND"},
        {"(a || b) && c", {4, S, S}, "(OR AND) AND"},
        {"a && (b || c)", {S, -1, S}, "AND (OR AND)"},
        {"(a && b) || c", {4, -1, S}, "(AND OR) AND"},
        {"a || (b && c)", {-1, S, S}, "OR (AND AND)"},
        {"(a || b) && (c || d)", {4, S, -1, S}, "(OR AND) (OR AND)"},
        {"(a && b) || (c && d)", {4, -1, S, S}, "(AND OR) (AND AND)"},
        {"((a || b) && c) || d", {4, 6, -1, S}, "((OR AND) OR) AND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Fixture x;
        // Condition i covers 2i and 2i+1, so the body begins right after the chain. With three
        // conditions it starts at 6.
        const int32_t body = int32_t(c.targets.size()) * 2;
        std::vector<vIfElse*> chain;
        NodeLink* first = nullptr;
        for (size_t i = 0; i < c.targets.size(); ++i) {
            NodeLink* link =
                Jump(x.f, kNodeIfElse, int32_t(2 * i), int32_t(2 * i + 1), c.targets[i] < 0 ? body : c.targets[i]);
            if (!first) first = link;
            chain.push_back(Branch(link));
        }
        NodeLink* bodyLink = Plain(x.f, body, S - 1);
        Ret(x.f, S);
        // BuildIf answers the link where the body starts and finishes each condition of the chain.
        // In "a || b", the first jump to the body keeps OR and the second jump to S is negated to
        // AND.
        EXPECT_EQ(BuildIf(x.f, first, true), bodyLink);
        EXPECT_EQ(Logic(chain), c.logic);
        for (const vIfElse* q : chain) EXPECT_EQ(q->Adjust, kAdjustDone);
    }
}

// The four conditions sit at 0-1, 2-3, 4-5 and 6-7 and jump to 4, 20, 8 and 20. The later calls
// change one Jmp and repeat a query to show how a jump into or across a group changes the answer.
TEST(GroupTest, WhereTheBracketsGo) {
    Fixture x;
    std::vector<vIfElse*> chain;
    for (int32_t target : {4, 20, 8, 20})
        chain.push_back(
            Branch(Jump(x.f, kNodeIfElse, int32_t(chain.size() * 2), int32_t(chain.size() * 2 + 1), target)));
    EXPECT_EQ(GroupTest(chain, 0, 1, 4, false), 2);  // the run's last condition leaves the chain alone
    EXPECT_EQ(GroupTest(chain, 2, 3, 8, false), 0);  // a group of its own
    EXPECT_EQ(GroupTest(chain, 0, 3, 8, true), 0);   // nested from the first condition
    chain[0]->Jmp = 6;
    EXPECT_EQ(GroupTest(chain, 2, 3, 8, false), 1);  // an earlier condition jumps into the group
    // This restores the first target before the second condition is retargeted, so only one change
    // is in effect at a time.
    chain[0]->Jmp = 4;
    chain[1]->Jmp = 6;
    EXPECT_EQ(GroupTest(chain, 0, 1, 4, false), 2);  // ... or to a later condition of the chain
}

TEST(BuildIf, AJumpOverAnUnconditionalJumpIsNotInverted) {
    // jc body; jmp skip; body: ...; skip: ret
    Fixture x;
    NodeLink* q = Jump(x.f, kNodeIfElse, 0, 1, 4);
    Jump(x.f, kNodeJmp, 2, 3, 10)->Node->Adjust = kAdjustNotStart;
    Plain(x.f, 4, 9);
    Ret(x.f, 10);
    // The condition takes over the unconditional jump's target of 10 and keeps its own sense as
    // OR. The JMP between them becomes plain code.
    BuildIf(x.f, q, true);
    EXPECT_EQ(Branch(q)->Jmp, 10);
    EXPECT_EQ(Branch(q)->Logic, kLogicOr);
    EXPECT_EQ(Shape(x.f), "IFELSE 0-1 | DUMMY 2-3 | DUMMY 4-9 | RETURN 10-11");
}

TEST(BuildIf, MakesTheIfAndElseOfAChain) {
    // if (a && b) body;
    Fixture x;
    NodeLink* first = Jump(x.f, kNodeIfElse, 0, 1, 10);
    Jump(x.f, kNodeIfElse, 2, 3, 10);
    Plain(x.f, 4, 9);
    Ret(x.f, 10);
    // With false, the IF node is added as a sibling after the body rather than packed over it. It
    // spans from the first condition to the end of the body.
    BuildIf(x.f, first, false);
    EXPECT_EQ(Shape(x.f), "IFELSE 0-1 | IFELSE 2-3 | DUMMY 4-9 | IF 0-9 | RETURN 10-11");

    // if (a) body; else other;  -- the jump over the else becomes the IF
    Fixture y;
    first = Jump(y.f, kNodeIfElse, 0, 1, 6);
    Plain(y.f, 2, 3);
    Jump(y.f, kNodeJmp, 4, 5, 10);
    Plain(y.f, 6, 9);
    Ret(y.f, 10);
    // The IF runs up to the jump over the else, and an ELSE node covering 6-9 is inserted before
    // the else code.
    BuildIf(y.f, first, false);
    EXPECT_EQ(Shape(y.f), "IFELSE 0-1 | DUMMY 2-3 | DUMMY 4-5 | IF 0-5 | ELSE 6-9 | DUMMY 6-9 | RETURN 10-11");
}

TEST(MakeGoto, AConditionalJumpBecomesAnIfHoldingAGoto) {
    Fixture x;
    Jump(x.f, kNodeIfElse, 0, 1, 4);
    NodeLink* second = Jump(x.f, kNodeIfElse, 2, 3, 20);
    Plain(x.f, 4, 9);
    Ret(x.f, 20);
    // The conditional jump to 20 is split. Its condition now skips the new GOTO by jumping to 4
    // and becomes OR, while an IF 0-3 wraps the chain and a LABEL is placed at the target. The
    // earlier condition turns into AND.
    NodeLink* go = MakeGoto(x.f, second, false);
    EXPECT_EQ(Shape(x.f), "IF 0-3 | IFELSE 0-1 | IFELSE 2-3 | GOTO 3-3 | DUMMY 4-9 | LABEL 20-20 | RETURN 20-21");
    EXPECT_EQ(Branch(go)->Jmp, 20);
    EXPECT_EQ(Branch(go)->Retrace, 0);
    EXPECT_EQ(Branch(second)->Jmp, 4);
    EXPECT_EQ(Branch(second)->Logic, kLogicOr);
    EXPECT_EQ(Branch(x.f.nodes.Next->Next)->Logic, kLogicAnd);

    // A JMP turns into a GOTO in place; a LABEL already there is reused.
    NodeLink* jump = Jump(x.f, kNodeJmp, 22, 23, 20);
    // A JMP changes kind in place and the same link comes back. The LABEL at 20 is found and
    // reused, and the GOTO gets Retrace 1, unlike the split condition above.
    EXPECT_EQ(MakeGoto(x.f, jump, false), jump);
    EXPECT_EQ(jump->Node->Kind, kNodeGoto);
    EXPECT_EQ(Branch(jump)->Retrace, 1);
    EXPECT_EQ(Shape(x.f),
              "IF 0-3 | IFELSE 0-1 | IFELSE 2-3 | GOTO 3-3 | DUMMY 4-9 | LABEL 20-20 | RETURN 20-21 | GOTO 22-23");
}

TEST(BlockTest, WhatKeepsAConditionFromHeadingABlock) {
    // Q at 0-1 jumps to 6; the block is 2-5.
    struct Case {
        const char* what;
        std::function<void(Fixture&)> build;  // the nodes after Q
        std::vector<int32_t> elseStarts;
        bool checkSources;
        int answer;
        int leaves;
    };
    // Each builder appends the nodes after Q, which always jumps to 6. The cases differ only in
    // what lies inside 2-5 or at the target.
    auto plain = [](Fixture& x) {
        Plain(x.f, 2, 5);
        Ret(x.f, 6);
    };
    auto inner = [](int32_t adjust) {
        return [adjust](Fixture& x) {
            Jump(x.f, kNodeIfElse, 2, 3, 8)->Node->Adjust = adjust;
            Plain(x.f, 4, 5);
            Ret(x.f, 6);
        };
    };
    auto entered = [](Fixture& x) {
        Plain(x.f, 2, 3);
        Plain(x.f, 4, 5);
        Ret(x.f, 6);
        x.f.jumpMap[4].sources.Add(20);
    };
    auto elseThere = [](Fixture& x) {
        Plain(x.f, 2, 5);
        Append(&x.f.nodes, new vIfElse(kNodeElse, 6, 9, kAdjustDone));
    };
    const std::vector<Case> cases = {
        {"a plain block", plain, {}, true, 0, 0},
        {"a condition inside jumps beyond the target", inner(kAdjustNotStart), {}, true, 1, 0},
        {"a finished condition inside does not count", inner(kAdjustDone), {}, true, 0, 0},
        {"a jump from outside enters the block", entered, {}, true, 1, 0},
        {"... which only counts when sources are checked", entered, {}, false, 0, 0},
        {"the target is an ELSE made elsewhere", elseThere, {}, true, 1, 1},
        {"the target is an ELSE of this chain", elseThere, {6}, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture x;
        // The "entered" case records a source at 4, so the jumpMap must exist. It is sized in
        // every case for uniformity.
        x.f.jumpMap.resize(x.f.instructions.size() + 1);
        NodeLink* q = Jump(x.f, kNodeIfElse, 0, 1, 6);
        c.build(x);
        // Leaves starts at -1, so the check also proves that BlockTest writes it in every case.
        int leaves = -1;
        EXPECT_EQ(BlockTest(x.f, q, &c.elseStarts, &leaves, c.checkSources, false), c.answer);
        EXPECT_EQ(leaves, c.leaves);
    }
}

TEST(AdjustBound, SplitsACoveringNodeOrFillsTheGap) {
    Fixture x;
    Plain(x.f, 0, 5);
    Ret(x.f, 10)->Node->Adjust = kAdjustDone;
    // A node already starts at 0, so nothing changes and the result is 0.
    EXPECT_EQ(AdjustBound(x.f, 0), 0);
    // 3 falls inside DUMMY 0-5, which is split into 0-2 and 3-5. The result is 1 and the first
    // half becomes kAdjustNotStart.
    EXPECT_EQ(AdjustBound(x.f, 3), 1);
    // 7 falls in the uncovered gap before the return, so a new DUMMY from 7 up to 9 fills it and
    // is marked kAdjustNotEnd. Instruction 6 stays uncovered.
    EXPECT_EQ(AdjustBound(x.f, 7), 1);
    EXPECT_EQ(Shape(x.f), "DUMMY 0-2 | DUMMY 3-5 | DUMMY 7-9 | RETURN 10-11");
    EXPECT_EQ(x.f.nodes.Next->Node->Adjust, kAdjustNotStart);
    EXPECT_EQ(x.f.nodes.Next->Next->Next->Node->Adjust, kAdjustNotEnd);
    decompilertest::Capture capture;
    // The finished RETURN 10-11 is still split at 11, into DUMMY 10-10 and RETURN 11-11. The
    // warning names the node's old start.
    EXPECT_EQ(AdjustBound(x.f, 11), 1);  // a finished node is split all the same, with a warning
    EXPECT_NE(decompilertest::gLines.find("AdjustBound: Change bound adjusted block! (10)"), std::string::npos);
    EXPECT_EQ(Shape(x.f), "DUMMY 0-2 | DUMMY 3-5 | DUMMY 7-9 | DUMMY 10-10 | RETURN 11-11");
}

TEST(MergeTails, SharesTheRepeatedCodeBeforeAJump) {
    // A: the JMP at 2-3 jumps to B at 8; instruction 6 is a save point with sources.
    struct Case {
        const char* what;
        bool repeated;      // the node before A repeats the code from 6 to B
        bool spanning;      // one node covers 4-7, so nothing lies between 6 and B
        const char* shape;  // afterwards
        int32_t jump;       // A's target afterwards
    };
    const std::vector<Case> cases = {
        {"the code before the jump repeats", true, false, "JMP 2-3 | DUMMY 4-5 | DUMMY 6-7 | RETURN 8-9 | JMP 12-13",
         6},
        {"the code differs: other jumps there become GOTO", false, false,
         "ASM 0-1 | JMP 2-3 | DUMMY 4-5 | LABEL 6-6 | DUMMY 6-7 | RETURN 8-9 | GOTO 12-13", 8},
        {"nothing to compare", true, true, "DUMMY 0-1 | JMP 2-3 | DUMMY 4-7 | RETURN 8-9 | JMP 12-13", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture x;
        x.f.jumpMap.resize(x.f.instructions.size() + 1);
        // Sources at 5 and 13 make instruction 6 a shared target. The JMP at 12-13 is the other
        // jump into it.
        x.f.jumpMap[6].sources.Add(5);
        x.f.jumpMap[6].sources.Add(13);
        x.f.jumpMap[6].kind = kJumpSavePoint;
        if (c.repeated) {
            Plain(x.f, 0, 1);
        } else {
            Append(&x.f.nodes, new vAsm(0, 1, kAdjustDone));
        }
        NodeLink* a = Jump(x.f, kNodeJmp, 2, 3, 8);
        if (c.spanning) {
            Plain(x.f, 4, 7);
        } else {
            Plain(x.f, 4, 5);
            Plain(x.f, 6, 7);
        }
        NodeLink* b = Ret(x.f, 8);
        Jump(x.f, kNodeJmp, 12, 13, 6);
        // MergeTails reports 1 in all three cases. When the code repeats, the DUMMY before A is
        // dropped and A jumps to 6 instead. When an ASM differs, A keeps 8, a LABEL goes at 6, and
        // the other jump there becomes GOTO.
        EXPECT_EQ(MergeTails(x.f, a, b), 1);
        EXPECT_EQ(Shape(x.f), c.shape);
        EXPECT_EQ(Branch(a)->Jmp, c.jump);
    }
}

// --- values ------------------------------------------------------------------

TEST(DestinationOperand, X87StoresLoadsAndOthers) {
    Instruction store;
    store.insn.itype = host::I_fstp;
    store.opCount = 2;
    // For an x87 store the written operand is the second, and for a load or a mov it is the first.
    // With no operands, or with an unhandled x87 instruction such as fadd, the answer is null; the
    // fadd case also adds a warning.
    EXPECT_EQ(DestinationOperand(store), &store.ops[1]);
    Instruction load;
    load.insn.itype = host::I_fld;
    load.opCount = 1;
    EXPECT_EQ(DestinationOperand(load), &load.ops[0]);
    Instruction move;
    move.insn.itype = host::I_mov;
    move.opCount = 2;
    EXPECT_EQ(DestinationOperand(move), &move.ops[0]);
    move.opCount = 0;
    EXPECT_EQ(DestinationOperand(move), nullptr);

    decompilertest::Capture capture;
    Instruction add;
    add.insn.itype = host::I_fadd;
    add.opCount = 1;
    EXPECT_EQ(DestinationOperand(add), nullptr);
    EXPECT_NE(decompilertest::gLines.find("IfAssign: Unhandled instruction "), std::string::npos);
}

TEST(MakeIfElse, ValueBlocksBecomeIfDataSharingTheDestination) {
    // jcc second; mov eax, 1; jmp done; second: mov eax, 2; done: ret
    Fixture x;
    // Both value blocks write register 0, at instructions 3 and 7.
    x.Writes(3, Register(0));
    x.Writes(7, Register(0));
    Jump(x.f, kNodeIfElse, 0, 1, 6);
    Plain(x.f, 2, 3);
    NodeLink* over = Jump(x.f, kNodeJmp, 4, 5, 8);
    Plain(x.f, 6, 7);
    Ret(x.f, 8);
    int32_t elseStart = 0;
    // The JMP over the else and the else code become IFDATA nodes. Both share the operand of
    // instruction 7, the last write. No node is answered and elseStart is set to -1.
    EXPECT_EQ(MakeIfElse(x.f, 2, 6, 0, &elseStart, true), nullptr);
    EXPECT_EQ(elseStart, -1);
    EXPECT_EQ(Shape(x.f), "IFELSE 0-1 | DUMMY 2-3 | IFDATA 4-5 | IFDATA 6-7 | RETURN 8-9");
    EXPECT_EQ(Branch(over)->DataOperand, &x.f.instructions[7].ops[0]);
    EXPECT_EQ(Branch(over->Next)->DataOperand, &x.f.instructions[7].ops[0]);
}

TEST(BuildConditional, AConditionWithTwoValuesBecomesATernary) {
    Fixture x;
    host::op_t global;
    global.type = host::o_mem;
    global.addr = 0x405000;
    NodeLink* q = Jump(x.f, kNodeIfElse, 0, 1, 4);
    Jump(x.f, kNodeIfData, 2, 3, -1);
    NodeLink* last = Jump(x.f, kNodeIfData, 4, 5, -1);
    Branch(last)->DataOperand = &global;
    Ret(x.f, 6);
    // The condition and both IFDATA nodes are wrapped under a new ?: node that spans 0-5. It takes
    // its destination from the last IFDATA, and the condition is marked done.
    NodeLink* made = BuildConditional(x.f, q);
    EXPECT_EQ(Shape(x.f), "?: 0-5 {IFELSE 0-1 | IFDATA 2-3 | IFDATA 4-5} | RETURN 6-7");
    const vIfElse* ternary = Branch(made);
    EXPECT_EQ(ternary->DataOperand, &global);
    EXPECT_EQ(ternary->Materialize, 1);  // a global, not a stack slot
    EXPECT_EQ(ternary->HasTwin, 1);
    EXPECT_EQ(Branch(q)->Adjust, kAdjustDone);
}

// --- loops ---------------------------------------------------------------------

const vCycle* LoopAt(const vFunction& f, int kind) {
    for (const NodeLink* link = f.nodes.Next; link; link = link->Next)
        if (link->Node->Kind == kind) return static_cast<const vCycle*>(link->Node);
    return nullptr;
}

TEST(BuildLoops, TheThreeFormsOfEachBuilder) {
    struct Case {
        const char* what;
        bool bottom;                               // a backward conditional jump; else a backward JMP
        std::function<NodeLink*(Fixture&)> build;  // answers the backward jump
        int kind;
        const char* packed;
    };
    // The for case writes this register at 1, the initialiser, and at 9, the increment.
    const host::op_t counter = Register(1);
    const std::vector<Case> cases = {
        {"do { } while (c)", true,
         [](Fixture& x) {
             Plain(x.f, 0, 3);
             Plain(x.f, 4, 7);
             NodeLink* back = Jump(x.f, kNodeIfElse, 8, 9, 4);
             Ret(x.f, 10);
             return back;
         },
         kNodeDoWhile, "DUMMY 0-3 | DOWHILE 4-9 {DUMMY 4-7 | IFELSE 8-9} | RETURN 10-11"},
        {"while (c) { } tested before and after", true,
         [](Fixture& x) {
             Jump(x.f, kNodeIfElse, 0, 1, 8);
             Plain(x.f, 2, 5);
             NodeLink* back = Jump(x.f, kNodeIfElse, 6, 7, 2);
             Ret(x.f, 8);
             return back;
         },
         kNodeWhile, "WHILE 0-7 {DUMMY 0-1 | DUMMY 2-5 | IFELSE 6-7} | RETURN 8-9"},
        {"for (i = 0; c; i++) tested before and after", true,
         [&](Fixture& x) {
             x.Writes(1, counter);
             x.Writes(9, counter);
             Assign(x.f, 0, 1);
             Jump(x.f, kNodeIfElse, 2, 3, 12);
             Plain(x.f, 4, 7);
             Assign(x.f, 8, 9);
             NodeLink* back = Jump(x.f, kNodeIfElse, 10, 11, 4);
             // This ties the back condition's compare to the increment's destination.
             Branch(back)->CmpOperand1 = &x.f.instructions[9].ops[0];
             Ret(x.f, 12);
             return back;
         },
         kNodeFor, "FOR 0-11 {ASSIGN 0-3 | DUMMY 4-7 | ASSIGN 8-9 | IFELSE 10-11} | RETURN 12-13"},
        {"while (c) { } tested at the head", false,
         [](Fixture& x) {
             Jump(x.f, kNodeIfElse, 0, 1, 8);
             Plain(x.f, 2, 5);
             NodeLink* back = Jump(x.f, kNodeJmp, 6, 7, 0);
             Ret(x.f, 8);
             return back;
         },
         kNodeWhile, "WHILE 0-7 {IFELSE 0-1 | DUMMY 2-5 | DUMMY 6-7} | RETURN 8-9"},
        {"for (i = 0; c; i++) entered by a jump to the test", false,
         [](Fixture& x) {
             Assign(x.f, 0, 1);
             Jump(x.f, kNodeJmp, 2, 3, 6);
             Assign(x.f, 4, 5);
             Jump(x.f, kNodeIfElse, 6, 7, 12);
             Plain(x.f, 8, 9);
             NodeLink* back = Jump(x.f, kNodeJmp, 10, 11, 4);
             Ret(x.f, 12);
             return back;
         },
         kNodeFor,
         "FOR 0-11 {ASSIGN 0-1 | DUMMY 2-3 | ASSIGN 4-5 | IFELSE 6-7 | DUMMY 8-9 | DUMMY 10-11} | RETURN 12-13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loop marks are global state that outlives each Fixture. They are cleared before each
        // case and after the loop so no mark leaks into another case or test.
        ClearLoopMarks();
        Fixture x;
        NodeLink* back = c.build(x);
        if (c.bottom) {
            // The bottom builder answers the backward link it was given. The top builder's result
            // is not checked.
            EXPECT_EQ(BuildBottomLoop(x.f, back), back);
        } else {
            BuildTopLoop(x.f, back);
        }
        const vCycle* loop = LoopAt(x.f, c.kind);
        ASSERT_NE(loop, nullptr) << Shape(x.f);
        EXPECT_EQ(loop->LoopForm, c.bottom ? 1 : 0);
        EXPECT_EQ(loop->Adjust, kAdjustDone);
        ASSERT_NE(loop->Cycle, nullptr);
        EXPECT_TRUE(IsLoopMarked(loop->Cycle));
        if (loop->If) {
            EXPECT_TRUE(IsLoopMarked(loop->If));
        }
        if (c.kind == kNodeFor) {
            ASSERT_NE(loop->Iterat, nullptr);
            EXPECT_TRUE(IsLoopMarked(loop->Iterat));
            EXPECT_EQ(loop->Iterat->Node->Kind, kNodeAssign);
            EXPECT_EQ(loop->InitFromFirst, 1);
        }
        bool failed = false;
        // Only packing nests the body under the loop node. Before it, the loop is a sibling
        // covering the same range.
        EXPECT_TRUE(PackNodes(x.f, &failed));
        EXPECT_FALSE(failed);
        EXPECT_EQ(Shape(x.f), c.packed);
    }
    ClearLoopMarks();
}

TEST(BuildLoops, JumpsInsideTheBodyBecomeBreakAndContinue) {
    // head: cond (exit); body: jmp head (continue); jmp exit (break); jmp head; exit:
    Fixture x;
    Jump(x.f, kNodeIfElse, 0, 1, 10);
    NodeLink* again = Jump(x.f, kNodeJmp, 2, 3, 0);
    NodeLink* leave = Jump(x.f, kNodeJmp, 4, 5, 10);
    Plain(x.f, 6, 7);
    NodeLink* back = Jump(x.f, kNodeJmp, 8, 9, 0);
    Ret(x.f, 10);
    BuildTopLoop(x.f, back);
    // Inside a loop headed at 0 and exiting at 10, a JMP back to the head becomes CONTINUE. A JMP
    // to the exit becomes BREAK and keeps Retrace 1.
    EXPECT_EQ(again->Node->Kind, kNodeContinue);
    EXPECT_EQ(leave->Node->Kind, kNodeBreak);
    EXPECT_EQ(Branch(leave)->Retrace, 1);
    ClearLoopMarks();
}

// --- packing -------------------------------------------------------------------

TEST(PackNodes, NestsInnerBlocksFirstAndReportsACrossingBlock) {
    Fixture x;
    Append(&x.f.nodes, new vIfElse(kNodeIf, 0, 5, kAdjustDone));
    Plain(x.f, 0, 3);
    Plain(x.f, 4, 9);  // ends beyond the IF
    // The WHILE is created with a 0 argument and then given 10-19 by hand. The fourth link reached
    // from the head is that WHILE.
    Append(&x.f.nodes, new vCycle(kNodeWhile, 0))->Node->Start = 10;
    x.f.nodes.Next->Next->Next->Next->Node->End = 19;
    Jump(x.f, kNodeIfElse, 10, 11, 20);
    Append(&x.f.nodes, new vIfElse(kNodeIf, 12, 15, kAdjustDone));
    Plain(x.f, 12, 15);
    Plain(x.f, 16, 19);
    Ret(x.f, 20);
    decompilertest::Capture capture;
    bool failed = false;
    // DUMMY 4-9 crosses the end of IF 0-5. The failure is reported through failed while the call
    // still returns true, so the IF stays flat and the WHILE after it is still nested with its
    // inner IF.
    EXPECT_TRUE(PackNodes(x.f, &failed));
    EXPECT_TRUE(failed);
    EXPECT_NE(decompilertest::gLines.find("PackNodes: Crossing block (start: 0, end: 5)"), std::string::npos);
    EXPECT_EQ(Shape(x.f),
              "IF 0-5 | DUMMY 0-3 | DUMMY 4-9 | WHILE 10-19 {IFELSE 10-11 | IF 12-15 {DUMMY 12-15} | DUMMY 16-19} | "
              "RETURN 20-21");
}

// --- the builders driven by the passes ---------------------------------------

TEST(StructurePasses, BranchesAndLoopsEndUpNested) {
    struct Case {
        const char* what;
        std::function<void(Fixture&)> build;
        const char* packed;
    };
    const std::vector<Case> cases = {
        {"if (a) x; else y;",
         [](Fixture& x) {
             Jump(x.f, kNodeIfElse, 0, 1, 6);
             Plain(x.f, 2, 3);
             Jump(x.f, kNodeJmp, 4, 5, 10);
             Plain(x.f, 6, 9);
             Ret(x.f, 10);
         },
         "IF 0-5 {IFELSE 0-1 | DUMMY 2-3 | DUMMY 4-5} | ELSE 6-9 {DUMMY 6-9} | RETURN 10-11"},
        {"while (a) { if (b) x; y; }",
         [](Fixture& x) {
             Jump(x.f, kNodeIfElse, 0, 1, 12);
             Jump(x.f, kNodeIfElse, 2, 3, 6);
             Plain(x.f, 4, 5);
             Plain(x.f, 6, 9);
             Jump(x.f, kNodeJmp, 10, 11, 0);
             Ret(x.f, 12);
         },
         "WHILE 0-11 {IFELSE 0-1 | IF 2-5 {IFELSE 2-3 | DUMMY 4-5} | DUMMY 6-9 | DUMMY 10-11} | RETURN 12-13"},
        {"a jump no structure explains",
         [](Fixture& x) {
             Plain(x.f, 0, 1);
             Jump(x.f, kNodeJmp, 2, 3, 8);
             Plain(x.f, 4, 7);
             Ret(x.f, 8);
         },
         "DUMMY 0-1 | GOTO 2-3 | DUMMY 4-7 | LABEL 8-8 | RETURN 8-9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearLoopMarks();
        Fixture x;
        c.build(x);
        // The passes run in this order: loops, jump finishing, else nesting, block ordering,
        // packing. Each pass reads the nodes the previous one left, and block ordering and packing
        // share the same failed flag.
        BuildLoopsPass(x.f);
        FinishJumpsPass(x.f);
        NestElsesPass(x.f);
        bool failed = false;
        OrderBlocksPass(x.f, &failed);
        PackNodes(x.f, &failed);
        EXPECT_FALSE(failed);
        EXPECT_EQ(Shape(x.f), c.packed);
    }
    ClearLoopMarks();
}

TEST(StructurePasses, ABuilderHandingBackALinkSeenEndsTheWalk) {
    // A loop whose head is the backward jump itself: the builder answers the
    // same link, and the walk still moves on.
    Fixture x;
    Plain(x.f, 0, 1);
    Jump(x.f, kNodeIfElse, 2, 3, 2);
    Ret(x.f, 4);
    // The condition at 2-3 jumps to its own start. The unchanged shape shows that no loop node is
    // built, and the pass returns instead of revisiting the link.
    BuildLoopsPass(x.f);
    EXPECT_EQ(Shape(x.f), "DUMMY 0-1 | IFELSE 2-3 | RETURN 4-5");
    ClearLoopMarks();
}

TEST(StructurePasses, ListRewrites) {
    struct Case {
        const char* what;
        std::function<void(Fixture&)> build;
        std::function<bool(vFunction&)> pass;
        const char* shape;
        // Every case expects its pass to report a change, except the one over a jump target.
        bool changed = true;
    };
    auto call = [](Fixture& x, int32_t start, int32_t end) {
        // A finished CALL spanning start to end, used to show how calls absorb DUMMY runs.
        return Append(&x.f.nodes, new vCall(kNodeCall, start, end, kAdjustDone, 0));
    };
    auto halves = [](bool target) {
        return [target](Fixture& x) {
            Jump(x.f, kNodeIfElse, 0, 1, 4);
            // These two halves of split plain code are marked so they can be joined again. When
            // target is true, the source recorded at 4 turns 4 into a jump target that keeps them
            // apart.
            Append(&x.f.nodes, new vDummy(2, 3, kAdjustNotEnd));
            Append(&x.f.nodes, new vDummy(4, 5, kAdjustNotStart));
            Jump(x.f, kNodeJmp, 6, 7, 10);
            Ret(x.f, 10);
            if (target) x.f.jumpMap[4].sources.Add(1);
        };
    };
    const std::vector<Case> cases = {
        {"a gap before a node that may move",
         [](Fixture& x) {
             Plain(x.f, 0, 1);
             Ret(x.f, 4);
         },
         FillGapsPass, "DUMMY 0-1 | RETURN 2-5"},
        {"a gap before a finished node",
         [](Fixture& x) {
             Plain(x.f, 0, 1);
             Ret(x.f, 4)->Node->Adjust = kAdjustDone;
         },
         FillGapsPass, "DUMMY 0-1 | DUMMY 2-3 | RETURN 4-5"},
        {"a gap before a jump target",
         [](Fixture& x) {
             Plain(x.f, 0, 1);
             Ret(x.f, 4);
             x.f.jumpMap[4].sources.Add(9);
         },
         FillGapsPass, "DUMMY 0-1 | DUMMY 2-3 | RETURN 4-5"},
        {"a call takes the DUMMY run before it, not the first node",
         [&](Fixture& x) {
             Plain(x.f, 0, 1);
             Plain(x.f, 2, 3);
             Plain(x.f, 4, 5);
             call(x, 6, 7);
         },
         JoinDummiesPass, "DUMMY 0-1 | CALL 2-7"},
        {"another node takes one DUMMY and is done",
         [](Fixture& x) {
             Plain(x.f, 0, 1);
             Plain(x.f, 2, 3);
             Plain(x.f, 4, 5);
             Ret(x.f, 6);
         },
         JoinDummiesPass, "DUMMY 0-1 | DUMMY 2-3 | RETURN 4-7"},
        {"nothing is taken over a jump target",
         [&](Fixture& x) {
             Plain(x.f, 0, 1);
             Plain(x.f, 2, 3);
             call(x, 4, 5);
             x.f.jumpMap[4].sources.Add(9);
         },
         JoinDummiesPass, "DUMMY 0-1 | DUMMY 2-3 | CALL 4-5", false},
        {"a condition's target splits the node there",
         [](Fixture& x) {
             Jump(x.f, kNodeIfElse, 0, 1, 6);
             Plain(x.f, 2, 9);
             Ret(x.f, 10);
         },
         JumpBoundsPass, "IFELSE 0-1 | DUMMY 2-5 | DUMMY 6-9 | RETURN 10-11"},
        {"code a JMP skips becomes a DUMMY",
         [](Fixture& x) {
             Jump(x.f, kNodeJmp, 0, 1, 6);
             Ret(x.f, 6);
         },
         JumpBoundsPass, "JMP 0-1 | DUMMY 2-5 | RETURN 6-7"},
        {"a target switch identification added",
         [](Fixture& x) {
             Plain(x.f, 0, 7);
             Ret(x.f, 8);
             // An added mark at 4 splits the plain code there, just as a jump target would.
             x.f.jumpMap[4].added = 1;
         },
         JumpBoundsPass, "DUMMY 0-3 | DUMMY 4-7 | RETURN 8-9"},
        {"split DUMMY halves nothing jumps between are joined", halves(false), JumpBoundsPass,
         "IFELSE 0-1 | DUMMY 2-5 | JMP 6-7 | DUMMY 8-9 | RETURN 10-11"},
        {"... but not over a jump target", halves(true), JumpBoundsPass,
         "IFELSE 0-1 | DUMMY 2-3 | DUMMY 4-5 | JMP 6-7 | DUMMY 8-9 | RETURN 10-11"},
        {"a condition before two values",
         [](Fixture& x) {
             Jump(x.f, kNodeIfElse, 0, 1, 4);
             Jump(x.f, kNodeIfData, 2, 3, -1);
             Jump(x.f, kNodeIfData, 4, 5, -1);
             Ret(x.f, 6);
         },
         ConditionalValuesPass, "?: 0-5 {IFELSE 0-1 | IFDATA 2-3 | IFDATA 4-5} | RETURN 6-7"},
        {"an assignment inside a condition chain",
         [](Fixture& x) {
             Jump(x.f, kNodeIfElse, 0, 1, 6);
             Assign(x.f, 2, 3);
             Jump(x.f, kNodeIfElse, 4, 5, 10);
             Plain(x.f, 6, 9);
             Ret(x.f, 10);
         },
         AssignInChainPass, "IFELSE 0-1 | IFELSE 2-5 {ASSIGN 2-3} | DUMMY 6-9 | RETURN 10-11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture x;
        x.f.jumpMap.resize(x.f.instructions.size() + 1);
        c.build(x);
        EXPECT_EQ(c.pass(x.f), c.changed);
        EXPECT_EQ(Shape(x.f), c.shape);
    }
}

TEST(StructurePasses, BackwardJumpsThatAreNoLoop) {
    // A JMP back into code that runs to a return repeats it as a TAIL.
    Fixture x;
    Plain(x.f, 0, 1);
    Jump(x.f, kNodeIfElse, 2, 3, 8);
    Plain(x.f, 4, 5);
    Ret(x.f, 6);
    Plain(x.f, 8, 9);
    Jump(x.f, kNodeJmp, 10, 11, 4);
    // The JMP back to 4 leads into code that reaches the RETURN, so it becomes a TAIL. The TAIL
    // repeats instructions 4 to 7, the end of that RETURN.
    EXPECT_TRUE(BackwardJumpsPass(x.f));
    EXPECT_EQ(Shape(x.f), "DUMMY 0-1 | IFELSE 2-3 | DUMMY 4-5 | RETURN 6-7 | DUMMY 8-9 | TAIL 10-11");
    const auto* tail = static_cast<const vTail*>(x.f.nodes.Next->Next->Next->Next->Next->Next->Node);
    EXPECT_EQ(tail->StartCode, 4);
    EXPECT_EQ(tail->EndCode, 7);

    // A loop stays.
    Fixture loop;
    Plain(loop.f, 0, 3);
    Jump(loop.f, kNodeJmp, 4, 5, 0);
    Ret(loop.f, 6);
    // The JMP to 0 reaches no return on the way back, so it is a loop and the pass reports no
    // change.
    EXPECT_FALSE(BackwardJumpsPass(loop.f));

    // A JMP entered from elsewhere that only leads to a jump out hands its
    // target to the jump that enters it.
    Fixture pass;
    pass.f.jumpMap.resize(pass.f.instructions.size() + 1);
    Plain(pass.f, 0, 1);
    Jump(pass.f, kNodeJmp, 2, 3, 20);
    NodeLink* entering = Jump(pass.f, kNodeIfElse, 4, 5, 8);
    Plain(pass.f, 6, 7);
    Jump(pass.f, kNodeJmp, 8, 9, 2);
    Ret(pass.f, 10);
    Ret(pass.f, 20);
    pass.f.jumpMap[8].sources.Add(5);
    // The JMP at 8-9 is entered from 5, so the condition at 4-5 is retargeted to 2. The JMP at 8-9
    // then becomes plain code.
    EXPECT_TRUE(BackwardJumpsPass(pass.f));
    EXPECT_EQ(Branch(entering)->Jmp, 2);
    EXPECT_EQ(Shape(pass.f), "DUMMY 0-1 | JMP 2-3 | IFELSE 4-5 | DUMMY 6-7 | DUMMY 8-9 | RETURN 10-11 | RETURN 20-21");

    // A condition jumping back to a value block, then over it: the value pair
    // is made here and the code after the block repeated.
    Fixture value;
    host::op_t destination = Register(0);
    Plain(value.f, 0, 1);
    Jump(value.f, kNodeIfData, 2, 3, -1)->Node->Adjust = kAdjustDone;
    Branch(value.f.nodes.Next->Next)->DataOperand = &destination;
    Plain(value.f, 4, 5);
    Ret(value.f, 6);
    NodeLink* back = Jump(value.f, kNodeIfElse, 8, 9, 2);
    NodeLink* over = Jump(value.f, kNodeJmp, 10, 11, 4);
    Ret(value.f, 12);
    // The backward condition is forced forward. The value pair is built as IFDATA 10-10 and a copy
    // of IFDATA 2-3, both sharing the register destination, and the code after the block is
    // repeated as a TAIL.
    EXPECT_TRUE(BackwardJumpsPass(value.f));
    EXPECT_EQ(Shape(value.f),
              "DUMMY 0-1 | IFDATA 2-3 | DUMMY 4-5 | RETURN 6-7 | IFELSE 8-9 | IFDATA 10-10 | IFDATA 2-3 | TAIL 11-11 | "
              "RETURN 12-13");
    EXPECT_EQ(Branch(back)->ForceForward, 1);
    EXPECT_EQ(Branch(over)->DataOperand, &destination);
    EXPECT_EQ(Branch(over->Next)->DataOperand, &destination);
}

TEST(StructurePasses, JumpsToAReturningBlockRepeatItAsATail) {
    Fixture x;
    x.f.jumpMap.resize(x.f.instructions.size() + 1);
    Plain(x.f, 0, 1);
    NodeLink* q = Jump(x.f, kNodeIfElse, 2, 3, 8);
    Plain(x.f, 4, 5);
    Jump(x.f, kNodeJmp, 6, 7, 10);
    Plain(x.f, 8, 9);
    Ret(x.f, 10);
    // The condition's target, 8-9 up to the RETURN, is repeated as a TAIL right after the
    // condition, and the condition now skips it by jumping to 4. The JMP at 6-7 is split so its
    // last instruction becomes a TAIL repeating 10-11.
    EXPECT_TRUE(JumpTailsPass(x.f));
    EXPECT_EQ(Shape(x.f), "DUMMY 0-1 | IFELSE 2-3 | TAIL 3-3 | DUMMY 4-5 | DUMMY 6-6 | TAIL 7-7 | DUMMY 8-9 | RETURN 10-11");
    const auto* first = static_cast<const vTail*>(q->Next->Node);
    EXPECT_EQ(first->StartCode, 8);
    EXPECT_EQ(first->EndCode, 11);
    const auto* second = static_cast<const vTail*>(q->Next->Next->Next->Next->Node);
    EXPECT_EQ(second->StartCode, 10);
    EXPECT_EQ(second->EndCode, 11);
    EXPECT_EQ(Branch(q)->Jmp, 4);  // over the repeated code
    EXPECT_EQ(Branch(q)->PlainLeft, 1);
    // A save point at 3 with two saves, and a restore point at 8, keep the traced machine state
    // consistent for the repeated code.
    EXPECT_EQ(x.f.jumpMap[3].kind, kJumpSavePoint);
    EXPECT_EQ(x.f.jumpMap[3].saves, 2);  // the repeated code starts at the new restore point
    EXPECT_EQ(x.f.jumpMap[8].kind, kJumpRestorePoint);

    // One statement before the target is left as it is, and so is a block
    // entered in its middle.
    Fixture y;
    y.f.jumpMap.resize(y.f.instructions.size() + 1);
    Jump(y.f, kNodeIfElse, 0, 1, 4);
    Append(&y.f.nodes, new vCall(kNodeCall, 2, 3, kAdjustDone, 0));
    Ret(y.f, 4);
    Jump(y.f, kNodeJmp, 6, 7, 8);
    Plain(y.f, 8, 9);
    Plain(y.f, 10, 11);
    Ret(y.f, 12);
    y.f.jumpMap[10].sources.Add(1);
    // The block before 4 is a single CALL, and 10 is entered from 1 in the middle of the 8-11 run,
    // so no tail is made.
    EXPECT_FALSE(JumpTailsPass(y.f));
}

TEST(StructurePasses, AJumpRepeatsTheBlockALaterConditionSkipsTo) {
    Fixture x;
    NodeLink* jump = Jump(x.f, kNodeJmp, 0, 2, 6);
    Jump(x.f, kNodeIfElse, 3, 3, 8);
    Plain(x.f, 4, 5);
    Plain(x.f, 6, 7);
    Ret(x.f, 8);
    // The condition at 3 skips the 6-7 block, so the JMP to 6 now jumps to 8. A TAIL placed before
    // the JMP repeats 6-7, shrinking the JMP to 2-2 and leaving a DUMMY 0-0.
    EXPECT_TRUE(SharedTailsPass(x.f));
    EXPECT_EQ(Shape(x.f), "DUMMY 0-0 | TAIL 1-1 | JMP 2-2 | IFELSE 3-3 | DUMMY 4-5 | DUMMY 6-7 | RETURN 8-9");
    EXPECT_EQ(Branch(jump)->Jmp, 8);
    const auto* tail = static_cast<const vTail*>(PrevLink(jump)->Node);
    EXPECT_EQ(tail->StartCode, 6);
    EXPECT_EQ(tail->EndCode, 7);
}

TEST(Structure, AFunctionWithALoopAndABranch) {
    Fixture x;
    x.f.jumpMap.resize(x.f.instructions.size() + 1);
    x.f.noAssignPass = true;
    Jump(x.f, kNodeIfElse, 0, 1, 12);
    Jump(x.f, kNodeIfElse, 2, 3, 6);
    Assign(x.f, 4, 5);  // a statement: a lone DUMMY skipped by a condition is a value
    Plain(x.f, 6, 9);
    Jump(x.f, kNodeJmp, 10, 11, 0);
    Ret(x.f, 12);
    // Structure writes section lines to logFile. A temporary file captures them so their order can
    // be read back.
    x.f.logFile = std::tmpfile();
    ASSERT_NE(x.f.logFile, nullptr);
    EXPECT_EQ(Structure(x.f), 0);
    EXPECT_EQ(Shape(x.f), "WHILE 0-11 {IFELSE 0-1 | IF 2-5 {IFELSE 2-3 | ASSIGN 4-5} | DUMMY 6-9 | DUMMY 10-11} | RETURN 12-13");
    std::rewind(x.f.logFile);
    std::string sections;
    char line[512];
    while (std::fgets(line, sizeof line, x.f.logFile))
        if (std::string(line).rfind("  Section ", 0) == 0) sections += std::string(line + 10, 3) + " ";
    std::fclose(x.f.logFile);
    // The file is closed here, and the pointer is cleared so f no longer holds it.
    x.f.logFile = nullptr;
    EXPECT_EQ(sections, "012 018 019 blk ");
    ClearLoopMarks();
}

TEST(Structure, AJumpToItselfAsksForARestart) {
    Fixture x;
    x.f.jumpMap.resize(x.f.instructions.size() + 1);
    x.f.noAssignPass = true;
    Plain(x.f, 0, 1);
    Jump(x.f, kNodeIfElse, 2, 3, 2);
    Ret(x.f, 4);
    // Structure still returns 0 for a condition jumping to its own start. It records that
    // instruction in restartAt instead.
    EXPECT_EQ(Structure(x.f), 0);
    EXPECT_EQ(x.f.restartAt, 2);
}

TEST(StructurePasses, AJumpToItselfAsksForARestart) {
    Fixture x;
    Jump(x.f, kNodeIfElse, 0, 1, 6);
    Ret(x.f, 6);
    // With no self-targeting jump the answer is -1. A condition at 8-9 jumping to 8 makes it 8.
    EXPECT_EQ(RestartInstruction(x.f), -1);
    Jump(x.f, kNodeIfElse, 8, 9, 8);
    EXPECT_EQ(RestartInstruction(x.f), 8);
}

TEST(StructurePasses, JumpsToASharedTargetReachTheLastJump) {
    Fixture x;
    x.f.jumpMap.resize(x.f.instructions.size() + 1);
    Plain(x.f, 0, 1);
    Plain(x.f, 2, 3);
    NodeLink* early = Jump(x.f, kNodeJmp, 4, 5, 14);
    NodeLink* condition = Jump(x.f, kNodeIfElse, 6, 7, 14);
    Plain(x.f, 8, 9);
    Jump(x.f, kNodeJmp, 10, 11, 14);
    Plain(x.f, 12, 13);
    Ret(x.f, 14);
    // Three jumps share target 14. The early JMP and the condition are redirected to 10, the last
    // JMP before the target, so only that one still reaches 14.
    EXPECT_TRUE(SharedTargetsPass(x.f));
    EXPECT_EQ(Branch(condition)->Jmp, 10);
    EXPECT_EQ(Branch(early)->Jmp, 10);
    // A condition with another target drops the anchor.
    Fixture y;
    y.f.jumpMap.resize(y.f.instructions.size() + 1);
    Plain(y.f, 0, 1);
    Plain(y.f, 2, 3);
    early = Jump(y.f, kNodeJmp, 4, 5, 14);
    Jump(y.f, kNodeIfElse, 6, 7, 12);
    Plain(y.f, 8, 9);
    Jump(y.f, kNodeJmp, 10, 11, 14);
    Plain(y.f, 12, 13);
    Ret(y.f, 14);
    // The condition now jumps to 12 instead, so the pass changes nothing and the early JMP keeps
    // 14.
    EXPECT_FALSE(SharedTargetsPass(y.f));
    EXPECT_EQ(Branch(early)->Jmp, 14);
}

}  // namespace
