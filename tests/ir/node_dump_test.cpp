// The one-line node dump: every kind with the fields it prints, and the dump
// of a small hand-built tree walked depth first.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ir/NodeDump.h"
#include "ir/NodeLink.h"
#include "ir/vAssign.h"
#include "ir/vCall.h"
#include "ir/vCycle.h"
#include "ir/vIfElse.h"
#include "ir/vProlog.h"
#include "ir/vSimpleNodes.h"
#include "ir/vSwitch.h"
#include "tests/ir/NodeFixtures.h"

namespace {

using irtest::Addresses;

// Takes ownership of node: it is hung on a temporary head so NodeDumpLine gets a link, and
// DestroyTree frees it afterwards. Callers therefore pass fresh nodes or release() a unique_ptr.
std::string LineOf(vBlock* node, const std::vector<Instruction>& table, int depth = 0) {
    NodeLink head;
    NodeLink* link = Append(&head, node);
    std::string line = NodeDumpLine(depth, link, table);
    DestroyTree(&head);
    return line;
}

TEST(NodeDump, EveryKind) {
    // Forty records 2 bytes apart, so the address printed is 0x401000 + 2 * Start. For example,
    // Start 3 gives 00401006 and Start 20 gives 00401028.
    const std::vector<Instruction> table = Addresses(0x401000, 40);
    struct Row {
        std::function<vBlock*()> make;
        const char* line;
    };
    // Each vIfElse kind except DEFAULT and IFDATA adds Jmp, Logic and Bracket to the shared
    // fields. Jmp is -1 when unset. Bracket prints its side and count: Set(true, 2) gives ")-2",
    // Set(false, 1) gives "(-1", and an unset one "(-0".
    const Row rows[] = {
        {[] {
             auto* prolog = new vProlog(kPrologEBP, 0);
             prolog->End = 2;
             return prolog;
         },
         "PROLOG: (00401000) Start: 0, End: 2, Adjust: DONE\n"},
        {[] {
             auto* assign = new vAssign;
             assign->Start = assign->End = 3;
             assign->Type = kAssignLocal;
             return assign;
         },
         "ASSIGN: (00401006) Start: 3, End: 3, Adjust: NOT_ALL, Type: LOCAL\n"},
        {[] {
             // NumArg counts the Arguments added, here 2. RetValue and NoPrint are printed as they
             // stand.
             auto* call = new vCall(kNodeCall, 4, 5, kAdjustNotStart, kInlineNone);
             call->RetValue = 1;
             call->Arguments.Add(new Var("a", kVarName));
             call->Arguments.Add(new Var(2));
             return call;
         },
         "CALL: (00401008) Start: 4, End: 5, Adjust: NOT_START, RetValue: 1, NumArg: 2, NoPrint: 0\n"},
        {[] { return new vCall(kNodeInline, 6, 9, kAdjustNotEnd, kInlineStrlen); },
         "INLINE: (0040100C) Start: 6, End: 9, Adjust: NOT_END\n"},
        {[] {
             auto* jump = new vIfElse(kNodeIfElse, 10, 11, kAdjustNotStart);
             jump->Jmp = 20;
             return jump;
         },
         "IFELSE: (00401014) Start: 10, End: 11, Adjust: NOT_START, Jmp: 20, Logic: NONE, Bracket: (-0\n"},
        {[] {
             auto* condition = new vIfElse(kNodeIf, 12, 13, kAdjustDone);
             condition->Jmp = 3;
             condition->Logic = kLogicOr;
             condition->Bracket.Set(true, 2);
             return condition;
         },
         "IF: (00401018) Start: 12, End: 13, Adjust: DONE, Jmp: 3, Logic: OR, Bracket: )-2\n"},
        {[] {
             auto* ternary = new vIfElse(kNodeTernary, 1, 1, kAdjustDone);
             ternary->Logic = kLogicAnd;
             ternary->Bracket.Set(false, 1);
             return ternary;
         },
         "?:: (00401002) Start: 1, End: 1, Adjust: DONE, Jmp: -1, Logic: AND, Bracket: (-1\n"},  // name, then ": "
        {[] { return new vIfElse(kNodeGoto, 7, 7, kAdjustDone); },
         "GOTO: (0040100E) Start: 7, End: 7, Adjust: DONE, Jmp: -1, Logic: NONE, Bracket: (-0\n"},
        {[] { return new vIfElse(kNodeDefault, 8, 8, kAdjustDone); },
         "DEFAULT: (00401010) Start: 8, End: 8, Adjust: DONE\n"},
        {[] { return new vIfElse(kNodeIfData, 8, 9, kAdjustDone); },
         "IFDATA: (00401010) Start: 8, End: 9, Adjust: DONE\n"},
        {[] { return new vReturn(14, 15, kAdjustNotStart); },
         "RETURN: (0040101C) Start: 14, End: 15, Adjust: NOT_START\n"},
        {[] {
             auto* loop = new vCycle(kNodeWhile, 0);
             loop->Start = 2;
             loop->End = 9;
             return loop;
         },
         "WHILE: (00401004) Start: 2, End: 9, Adjust: NOT_ALL, Cycle: 0, Iterat: 0, If: 0, AssCnt: 0, IterCnt: 0\n"},
        {[] { return new vDummy(16, 17, kAdjustNotAll); },
         "DUMMY: (00401020) Start: 16, End: 17, Adjust: NOT_ALL\n"},
        {[] { return new vTail(18, 19, 4, 5, kAdjustDone); },
         "TAIL: (00401024) Start: 18, End: 19, Adjust: DONE, StartCode: 4, EndCode: 5\n"},
        {[] {
             // Each case prints only its first two fields joined by " # ", and the default prints
             // as DefaultTarget # -1. A default-built vSwitch is SOFT and NOT_ALL with no cases,
             // which leaves "Cases: " with its trailing space.
             auto* hard = new vSwitch(kSwitchTable, 20, 22, kAdjustDone);
             hard->DefaultTarget = 30;
             hard->Cases.Add({24, -1, 0});
             hard->Cases.Add({26, 27, 5});
             return hard;
         },
         "HARD_SWITCH: (00401028) Start: 20, End: 22, Adjust: DONE, Type: TABLE, Default: 30 # -1, Cases: 24 # -1, "
         "26 # 27\n"},
        {[] { return new vSwitch; },
         "HARD_SWITCH: (00401000) Start: 0, End: 0, Adjust: NOT_ALL, Type: SOFT, Default: 0 # -1, Cases: \n"},
        {[] { return new vLabel(23, kAdjustDone); }, "LABEL: (0040102E) Start: 23, End: 23, Adjust: DONE\n"},
        {[] { return new vCatch(kCatchEnd); }, "CATCH: (00401000) Start: 0, End: 0, Adjust: DONE, Type: CATCH_END\n"},
        {[] { return new vAsm(24, 26, kAdjustNotStart); }, "ASM: (00401030) Start: 24, End: 26, Adjust: NOT_START\n"},
        {[] { return new vIfElse(kNodeSwitch, 1, 2, kAdjustDone); },
         "SWITCH: (00401002) Start: 1, End: 2, Adjust: DONE, Jmp: -1, Logic: NONE, Bracket: (-0\n"},
    };
    // Every row is dumped twice, from the original and from its Clone, so Clone must keep both the
    // class and every printed field.
    for (const Row& row : rows) {
        vBlock* node = row.make();
        // Clone must run before LineOf, since LineOf frees node.
        std::unique_ptr<vBlock> copy = node->Clone();  // the same class with the same fields
        EXPECT_EQ(LineOf(node, table), row.line);
        EXPECT_EQ(LineOf(copy.release(), table), row.line);
    }
}

// Switch identification extends a HARD_SWITCH by a copy of it of type MIX;
// the original is removed with its link. A copy owns its own Vars,
// arguments and inner prolog.
TEST(NodeClone, CopiesOwnWhatTheOriginalOwned) {
    // Forty-odd fields are not needed here: 30 records 2 bytes apart give the copy's Start 18 the
    // address 00401024.
    const std::vector<Instruction> table = Addresses(0x401000, 30);
    auto original = std::make_unique<vSwitch>(kSwitchTable, 20, 22, kAdjustDone);
    original->DefaultTarget = 28;
    original->Cases.Add({24, -1, 0});
    original->SwitchVar = Var("x", kVarName);
    original->SwitchVar.Append(kOpSub, 1);
    std::unique_ptr<vBlock> made = original->Clone();
    auto* mix = static_cast<vSwitch*>(made.get());
    mix->Type = kSwitchMix;
    mix->Start = 18;
    mix->Cases.Add({26, -1, 1});
    // The original is destroyed before the copy is read. Anything the copy still shared with it,
    // such as SwitchVar's terms, would no longer be valid.
    original.reset();
    EXPECT_EQ(mix->SwitchVar.Text(), "x - 1");
    // The copy keeps the cloned case 24 and appends case 26 after it. Its own changed Type and
    // Start are what print.
    EXPECT_EQ(LineOf(made.release(), table),
              "HARD_SWITCH: (00401024) Start: 18, End: 22, Adjust: DONE, Type: MIX, Default: 28 # -1, Cases: "
              "24 # -1, 26 # -1\n");

    auto call = std::make_unique<vCall>(kNodeCall, 4, 5, kAdjustDone, kInlineNone);
    call->Arguments.Add(new Var("a", kVarName));
    // A null argument stays null in the copy and still counts toward NumArg.
    call->Arguments.Add(nullptr);
    call->RegValue1 = Var("this", kVarName);
    std::unique_ptr<vBlock> callCopy = call->Clone();
    call.reset();
    auto* copiedCall = static_cast<vCall*>(callCopy.get());
    ASSERT_EQ(copiedCall->NumArg(), 2);
    EXPECT_EQ(copiedCall->Arguments[0]->Text(), "a");
    EXPECT_EQ(copiedCall->Arguments[1], nullptr);
    EXPECT_EQ(copiedCall->RegValue1.Text(), "this");

    auto prolog = std::make_unique<vProlog>(kPrologEH, 0);
    prolog->InnerProlog = new vProlog(kPrologEBP, 1);
    prolog->InnerProlog->InnerProlog = new vProlog(kPrologSP, 2);
    prolog->UnwindActions.Add(0x401234);
    std::unique_ptr<vBlock> prologCopy = prolog->Clone();
    auto* copiedProlog = static_cast<vProlog*>(prologCopy.get());
    ASSERT_NE(copiedProlog->InnerProlog, nullptr);
    // This check runs before prolog.reset(): the copy's InnerProlog must be a distinct object. The
    // two-deep chain is then read after the original is gone.
    EXPECT_NE(copiedProlog->InnerProlog, prolog->InnerProlog);
    prolog.reset();
    ASSERT_NE(copiedProlog->InnerProlog->InnerProlog, nullptr);
    EXPECT_EQ(copiedProlog->InnerProlog->InnerProlog->PrologType, kPrologSP);
    EXPECT_EQ(copiedProlog->UnwindActions.Count(), 1);
}

TEST(NodeDump, StartOutsideTheTableAndVeryLongLines) {
    const std::vector<Instruction> table = Addresses(0x401000, 2);
    // Start 5 lies past the two records and Start -1 before them; both print the address FFFFFFFF.
    EXPECT_EQ(LineOf(new vDummy(5, 6, kAdjustDone), table), "DUMMY: (FFFFFFFF) Start: 5, End: 6, Adjust: DONE\n");
    EXPECT_EQ(LineOf(new vDummy(-1, 0, kAdjustDone), table), "DUMMY: (FFFFFFFF) Start: -1, End: 0, Adjust: DONE\n");

    auto* hard = new vSwitch(kSwitchMix, 0, 1, kAdjustDone);
    // At several characters per " # -1" case, 400 cases far exceed the line's limit, so the line
    // is cut to 2047 characters.
    for (int i = 0; i < 400; ++i) hard->Cases.Add({i, -1, i});
    std::string line = LineOf(hard, table);
    EXPECT_EQ(line.size(), 2047u);  // bounded like the fixed line buffer
}

// The pass dump's walk: a parent, its children one level deeper, then its
// next sibling.
TEST(NodeDump, HandBuiltTreeDumpsDepthFirst) {
    // Records are 3 bytes apart here. Start 2 gives 00401006, Start 4 gives 0040100C, Start 5
    // gives 0040100F, Start 8 gives 00401018 and Start 9 gives 0040101B.
    const std::vector<Instruction> table = Addresses(0x401000, 12, 3);
    NodeLink head;
    auto* prolog = new vProlog(kPrologEBP, 0);
    prolog->End = 1;
    Append(&head, prolog);
    auto* loopNode = new vCycle(kNodeDoWhile, 1);
    loopNode->Start = 2;
    loopNode->End = 8;
    NodeLink* loop = Append(&head, loopNode);
    auto* condition = new vIfElse(kNodeIf, 2, 3, kAdjustDone);
    condition->Jmp = 9;
    NodeLink* conditionLink = AppendChild(loop, condition);
    auto* assign = new vAssign;
    assign->Start = assign->End = 4;
    assign->Type = kAssignReg;
    AppendChild(conditionLink, assign);
    NodeLink* body = AppendChild(loop, new vDummy(5, 7, kAdjustDone));
    auto* back = new vIfElse(kNodeIfElse, 8, 8, kAdjustDone);
    back->Jmp = 2;
    AppendChild(loop, back);
    // Cycle and If point at links inside the loop's children, and the DOWHILE line prints the
    // Start of those nodes: Cycle: 2 and If: 8. The If link exists only once the IFELSE has been
    // appended after body.
    loopNode->Cycle = conditionLink;
    loopNode->If = body->Next;
    Append(&head, new vReturn(9, 11, kAdjustDone));

    std::string dump;
    // WalkTree calls the callback with each node's depth and returns the number visited. Here that
    // is 7: prolog, loop, IF, ASSIGN, DUMMY, IFELSE and RETURN. Each depth level adds one tab to
    // the line.
    int count = WalkTree(&head, [&](int depth, NodeLink* link) { dump += NodeDumpLine(depth, link, table); });
    EXPECT_EQ(count, 7);
    EXPECT_EQ(dump,
              "PROLOG: (00401000) Start: 0, End: 1, Adjust: DONE\n"
              "DOWHILE: (00401006) Start: 2, End: 8, Adjust: NOT_ALL, Cycle: 2, Iterat: 0, If: 8, AssCnt: 0, "
              "IterCnt: 0\n"
              "\tIF: (00401006) Start: 2, End: 3, Adjust: DONE, Jmp: 9, Logic: NONE, Bracket: (-0\n"
              "\t\tASSIGN: (0040100C) Start: 4, End: 4, Adjust: NOT_ALL, Type: REG\n"
              "\tDUMMY: (0040100F) Start: 5, End: 7, Adjust: DONE\n"
              "\tIFELSE: (00401018) Start: 8, End: 8, Adjust: DONE, Jmp: 2, Logic: NONE, Bracket: (-0\n"
              "RETURN: (0040101B) Start: 9, End: 11, Adjust: DONE\n");
    DestroyTree(&head);
}

// A chain of 61 nodes, the root plus 60 nested children.
TEST(NodeDump, WalkKeepsAtMostFiftyAncestorLevels) {
    NodeLink head;
    NodeLink* link = Append(&head, new vDummy(0, 100, kAdjustDone));
    for (int depth = 1; depth <= 60; ++depth) link = AppendChild(link, new vDummy(depth, 100, kAdjustDone));
    int deepest = 0;
    int count = WalkTree(&head, [&](int depth, NodeLink*) { deepest = std::max(deepest, depth); });
    // The walk stops descending at depth 50. Only 51 nodes are visited and the ten below that
    // depth are skipped.
    EXPECT_EQ(deepest, 50);
    EXPECT_EQ(count, 51);
    DestroyTree(&head);
}

}  // namespace
