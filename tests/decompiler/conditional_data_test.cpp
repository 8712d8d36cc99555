// Conditional data: the value blocks after a condition become IFDATA nodes,
// on hand-built node lists for each case and end to end on test programs,
// where the ?: builder then makes them one conditional expression.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "decompiler/BodyLines.h"
#include "decompiler/ConditionalData.h"
#include "decompiler/FunctionCache.h"
#include "decompiler/JumpMap.h"
#include "decompiler/Registers.h"
#include "decompiler/RunState.h"
#include "decompiler/Structure.h"
#include "decompiler/vFunction.h"
#include "host/functions.h"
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

using decompilertest::kCodeBase;

// "KIND start-end", children in braces, siblings joined by " | ".
std::string Shape(const NodeLink* first) {
    // Walks the sibling chain from `first` and recurses into each child list, so a whole tree
    // prints on one line, e.g. "IFDATA 2-7 {CALL 2-4}".
    std::string out;
    for (const NodeLink* link = first; link; link = link->Next) {
        if (!out.empty()) out += " | ";
        out += std::string(NodeKindName(link->Node->Kind)) + " " + std::to_string(link->Node->Start) + "-" +
               std::to_string(link->Node->End);
        if (link->Child) out += " {" + Shape(link->Child) + "}";
    }
    return out;
}

// Builds a register operand naming `reg`; Writes makes it the only operand of an instruction, so
// the cases can compare operand addresses afterwards.
host::op_t Register(uint16_t reg) {
    host::op_t op;
    op.type = host::o_reg;
    op.reg = reg;
    op.dtyp = 2;
    return op;
}

// A function of 16 instructions with a jump map and hand-built nodes.
struct Fixture {
    // The function spans 0x40 bytes from kCodeBase, but the tests address instructions only by
    // index 0..15; the jump map gets one slot more than the instruction list.
    vFunction f{kCodeBase, kCodeBase + 0x40};
    Fixture() {
        f.instructions.resize(16);
        f.jumpMap.resize(17);
        // gRegisters is global and the pass reads its histories, so it is cleared on both
        // construction and destruction; otherwise one case's register history would leak into the
        // next.
        gRegisters.ClearRegisters();
    }
    ~Fixture() { gRegisters.ClearRegisters(); }
    void Writes(int32_t k, uint16_t reg) {
        f.instructions[size_t(k)].opCount = 1;
        f.instructions[size_t(k)].ops[0] = Register(reg);
    }
    const host::op_t* Operand(int32_t k) const { return &f.instructions[size_t(k)].ops[0]; }
    // Unconditional jumps are built already adjusted (kAdjustDone) and conditions with
    // kAdjustNotStart; Jmp holds the index of the target instruction.
    NodeLink* Jump(int kind, int32_t start, int32_t end, int32_t target) {
        auto* node = new vIfElse(kind, start, end, kind == kNodeJmp ? kAdjustDone : kAdjustNotStart);
        node->Jmp = target;
        return Append(&f.nodes, node);
    }
    NodeLink* Plain(int32_t start, int32_t end) { return Append(&f.nodes, new vDummy(start, end, kAdjustNotAll)); }
    NodeLink* Ret(int32_t start) { return Append(&f.nodes, new vReturn(start, start + 1, kAdjustNotStart)); }
    // RetValue is set so the call counts as producing a result, which cases 1b and 3 need.
    NodeLink* Call(int32_t start, int32_t end) {
        auto* call = new vCall(kNodeCall, start, end, kAdjustDone, 0);
        call->RetValue = 1;
        return Append(&f.nodes, call);
    }
    NodeLink* Assign(int32_t type, int32_t start, int32_t end) {
        auto* node = new vAssign();
        node->Type = type;
        node->Start = start;
        node->End = end;
        return Append(&f.nodes, node);
    }
    // Records that a jump at instruction `source` lands on `target`; the refusals in case 1a turn
    // on how many such sources a block has.
    void Enters(int32_t target, int32_t source) { f.jumpMap[size_t(target)].sources.Add(source); }
};

// Only top-level nodes are scanned, so an IFDATA nested in a child list is never found; the first
// match by start index wins.
const vIfElse* Data(const vFunction& f, int32_t start) {
    for (const NodeLink* link = f.nodes.Next; link; link = link->Next)
        if (link->Node->Kind == kNodeIfData && link->Node->Start == start) return static_cast<vIfElse*>(link->Node);
    return nullptr;
}

constexpr uint16_t kEax = 0;
constexpr uint16_t kEcx = 1;

// The two assignments of case 4: `mov eax, a` / jmp / `mov eax, b`, the
// condition jumping to the second.
void TwoAssignments(Fixture& x, int32_t type) {
    // Condition 0-1 jumps to 6, assignment 2-3, JMP 4-5 to the return at 8, assignment 6-7; both
    // assignments write eax and the condition's jump at 1 is the only entry into 6.
    x.Jump(kNodeIfElse, 0, 1, 6);
    x.Assign(type, 2, 3);
    x.Jump(kNodeJmp, 4, 5, 8);
    x.Assign(type, 6, 7);
    x.Ret(8);
    x.Writes(3, kEax);
    x.Writes(7, kEax);
    x.Enters(6, 1);
}

// Case 1: the condition skips `mov eax, 1; jmp done` to the other value.
void JumpOverValue(Fixture& x) {
    // The JMP node 2-5 holds the first value itself (instruction 2 writes eax); the plain block
    // 6-7 is the value the condition jumps to.
    x.Jump(kNodeIfElse, 0, 1, 6);
    x.Jump(kNodeJmp, 2, 5, 8);
    x.Plain(6, 7);
    x.Ret(8);
    x.Writes(2, kEax);
    x.Writes(7, kEax);
    x.Enters(6, 1);
}

// Case 3: `call f; add esp, 4; ...; jmp done` over `mov ecx, 5`.
void CallValue(Fixture& x) {
    // Only instruction 8, the other value, gets an operand (ecx); the call block 2-4 writes none,
    // so the expected data operand comes from instruction 8.
    x.Jump(kNodeIfElse, 0, 1, 8);
    x.Call(2, 4);
    x.Jump(kNodeJmp, 5, 7, 10);
    x.Plain(8, 9);
    x.Ret(10);
    x.Writes(8, kEcx);
    x.Enters(8, 1);
}

TEST(ConditionalDataPass, TheFourCases) {
    struct Case {
        const char* what;
        std::function<void(Fixture&)> build;
        const char* shape;  // the list afterwards; unchanged when the pass answers false
        int32_t dataStart = -1;  // an IFDATA that must carry `operand`'s instruction's first operand
        int32_t operand = -1;
    };
    // Refused cases expect the list as built; since the pass must answer false exactly when the
    // shape is unchanged, these strings also fix the expected return value.
    const char* unchanged1 = "IFELSE 0-1 | JMP 2-5 | DUMMY 6-7 | RETURN 8-9";
    const char* unchanged4 = "IFELSE 0-1 | ASSIGN 2-3 | JMP 4-5 | ASSIGN 6-7 | RETURN 8-9";
    const std::vector<Case> cases = {
        {"1a: a JMP over the other value block", JumpOverValue, "IFELSE 0-1 | IFDATA 2-5 | IFDATA 6-7 | RETURN 8-9",
         2, 7},
        {"1a refused: the JMP holds a compare",
         [](Fixture& x) {
             JumpOverValue(x);
             // Instruction 3 lies inside the JMP node 2-5, so the value block now contains a
             // compare.
             x.f.instructions[3].insn.itype = host::I_cmp;
         },
         unchanged1},
        {"1a refused: a jump enters the JMP",
         [](Fixture& x) {
             JumpOverValue(x);
             // A second jump, from instruction 12, lands on the JMP's first instruction.
             x.Enters(2, 12);
         },
         unchanged1},
        {"1a refused: two jumps enter the other value",
         [](Fixture& x) {
             JumpOverValue(x);
             // Instruction 6 now has two sources, 1 and 12, instead of only the condition's jump.
             x.Enters(6, 12);
         },
         unchanged1},
        {"1a: ... unless another condition comes first",
         [](Fixture& x) {
             // With an IFELSE 0-0 ahead of the condition the two sources on 6 are accepted; the
             // extra condition stays as it is in the expected list.
             x.Jump(kNodeIfElse, 0, 0, 6);
             JumpOverValue(x);
             x.Enters(6, 12);
         },
         "IFELSE 0-0 | IFELSE 0-1 | IFDATA 2-5 | IFDATA 6-7 | RETURN 8-9"},
        {"1b: the other value is a call and the block after it",
         [](Fixture& x) {
             x.Jump(kNodeIfElse, 0, 1, 6);
             x.Jump(kNodeJmp, 2, 5, 10);
             // The other value spans the call 6-7 and the block 8-9, which the expected list shows
             // as one IFDATA 6-9 holding both as children.
             x.Call(6, 7);
             x.Plain(8, 9);
             x.Ret(10);
             x.Writes(2, kEcx);
             x.Enters(6, 1);
         },
         "IFELSE 0-1 | IFDATA 2-5 | IFDATA 6-9 {CALL 6-7 | DUMMY 8-9} | RETURN 10-11", 6, 2},
        {"2: the condition jumps over exactly one value block",
         [](Fixture& x) {
             // The condition at 0-1 jumps to 4, past the single block 2-3, which is everything it
             // skips.
             x.Jump(kNodeIfElse, 0, 1, 4);
             x.Plain(2, 3);
             x.Ret(4);
             x.Writes(3, kEax);
         },
         "IFELSE 0-1 | IFDATA 2-3 | RETURN 4-5", 2, 3},
        {"2 refused: the block is not all the condition skips",
         [](Fixture& x) {
             // The condition skips 2-3 and 4-5, two blocks, so no IFDATA is made.
             x.Jump(kNodeIfElse, 0, 1, 6);
             x.Plain(2, 3);
             x.Plain(4, 5);
             x.Ret(6);
         },
         "IFELSE 0-1 | DUMMY 2-3 | DUMMY 4-5 | RETURN 6-7"},
        {"3: a call whose result is read before the jump, after the clean-up",
         [](Fixture& x) {
             CallValue(x);
             // eax is set at 4 and read at 6, after the clean-up and before the JMP at 5-7, so the
             // call's result counts as used and the JMP's IFDATA absorbs the call as a child.
             gRegisters.history[kEax].Add({kVarSet, 4});
             gRegisters.history[kEax].Add({kVarMovedFrom, 6});
         },
         "IFELSE 0-1 | IFDATA 2-7 {CALL 2-4} | IFDATA 8-9 | RETURN 10-11", 8, 8},
        {"3 refused: the call's result is not read", CallValue,
         "IFELSE 0-1 | CALL 2-4 | JMP 5-7 | DUMMY 8-9 | RETURN 10-11"},
        {"4: two register assignments around a JMP",
         [](Fixture& x) { TwoAssignments(x, kAssignReg); },
         "IFELSE 0-1 | IFDATA 2-5 {ASSIGN 2-3} | IFDATA 6-7 {ASSIGN 6-7} | RETURN 8-9", 6, 3},
        {"4 refused: the first assignment rewrites a register just set",
         [](Fixture& x) {
             TwoAssignments(x, kAssignReg);
             // eax is set at 1 and set again at 3 with no read in between.
             gRegisters.history[kEax].Add({kVarSet, 1});
             gRegisters.history[kEax].Add({kVarSet, 3});
         },
         unchanged4},
        {"4 for a register read between the two sets",
         [](Fixture& x) {
             TwoAssignments(x, kAssignReg);
             gRegisters.history[kEax].Add({kVarSet, 1});
             // The read at 2 between the two sets lets the pass accept, unlike the case above; no
             // data operand is checked here.
             gRegisters.history[kEax].Add({kVarMovedFrom, 2});
             gRegisters.history[kEax].Add({kVarSet, 3});
         },
         "IFELSE 0-1 | IFDATA 2-5 {ASSIGN 2-3} | IFDATA 6-7 {ASSIGN 6-7} | RETURN 8-9"},
        {"4 refused: a local written twice in a row",
         [](Fixture& x) {
             TwoAssignments(x, kAssignLocal);
             // Record 1 is written at 1 and at 3 with nothing between, the local counterpart of
             // the refused register case.
             x.f.stack.localRecords.resize(2);
             x.f.stack.localRecords[1].accesses.Add({kVarSet, 1});
             x.f.stack.localRecords[1].accesses.Add({kVarSet, 3});
         },
         unchanged4},
        {"4 refused: a memory store built on its destination",
         [](Fixture& x) {
             TwoAssignments(x, kAssignMem);
             // A store at instruction 7, the second assignment, whose target is marked kVarBuilt.
             auto store = std::make_unique<AssignPair>();
             store->instruction = 7;
             store->target.state = kVarBuilt;
             x.f.stores.push_back(std::move(store));
         },
         unchanged4},
        {"4 refused: the two assignments write different registers",
         [](Fixture& x) {
             TwoAssignments(x, kAssignReg);
             // Instruction 7 now writes ecx while instruction 3 still writes eax.
             x.Writes(7, kEcx);
         },
         unchanged4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture x;
        c.build(x);
        const std::string before = Shape(x.f.nodes.Next);
        // The expected return is derived from the case: true exactly when the list's shape
        // changed.
        EXPECT_EQ(ConditionalDataPass(x.f), before != c.shape);
        EXPECT_EQ(Shape(x.f.nodes.Next), c.shape);
        if (c.dataStart < 0) continue;
        const vIfElse* data = Data(x.f, c.dataStart);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->DataOperand, x.Operand(c.operand));
        // Both values of one condition go to the same destination.
        const vIfElse* first = static_cast<vIfElse*>(x.f.nodes.Next->Next->Node);
        EXPECT_EQ(first->DataOperand, data->DataOperand);
    }
}

// The call moves into the first IFDATA and prints there; the other value,
// an assignment here, gives way to the second IFDATA and is forgotten.
TEST(ConditionalDataPass, ACallValueMovesIntoItsIfData) {
    Fixture x;
    // assignAt is sized to the 16 instructions so index 9 is valid for the assignment below.
    x.f.assignAt.resize(x.f.instructions.size());
    x.Jump(kNodeIfElse, 0, 1, 8);
    NodeLink* call = x.Call(2, 4);
    x.Jump(kNodeJmp, 5, 7, 10);
    x.f.assignAt[9] = static_cast<vAssign*>(x.Assign(kAssignLocal, 8, 9)->Node);
    x.Ret(10);
    x.Enters(8, 1);
    // eax is read at 5, inside the JMP block, so the call's result counts as used.
    gRegisters.history[kEax].Add({kVarMovedFrom, 5});
    ASSERT_TRUE(ConditionalDataPass(x.f));
    EXPECT_EQ(Shape(x.f.nodes.Next), "IFELSE 0-1 | IFDATA 2-7 {CALL 2-4} | IFDATA 8-9 | RETURN 10-11");
    // The call stays as the IFDATA's child but is marked not to print on its own.
    EXPECT_EQ(static_cast<vCall*>(call->Node)->NoPrint, 1);
    // The assignment that gave way is also dropped from assignAt.
    EXPECT_EQ(x.f.AssignAt(9), nullptr);
}

// --- end to end on the test programs --------------------------------------

// Builds the nodes of a function and structures them (unless node creation
// did), then compiles it. Answers the body's lines; `sections` gets the
// labels of the dumps in the function log.
std::vector<std::string> Structured(const char* name, std::string* sections) {
    vFunction* f = FindOrCreateFunction(host::get_func(decompilertest::Program::Address(name)));
    if (!f) return {"(no function)"};
    // Decodes instruction by instruction through the host; a length of zero or less ends the test
    // with a marker line instead of looping.
    for (uint32_t address = f->start; address < f->end;) {
        int length = host::ua_ana0(address);
        if (length <= 0) return {"(no instruction)"};
        // host::cmd holds the instruction the last ua_ana0 call decoded.
        f->instructions.push_back(Instruction::FromHost(host::cmd));
        address += uint32_t(length);
    }
    f->jumpMap = BuildJumpMap(f->instructions);
    f->OpenLog();
    bool made = f->CreateNodes();
    bool unstructured = false;
    // Structure runs only when node creation left an IFELSE or JMP at top level; it reports
    // success by returning 0.
    for (const NodeLink* link = f->nodes.Next; link; link = link->Next)
        unstructured |= link->Node->Kind == kNodeIfElse || link->Node->Kind == kNodeJmp;
    if (made && unstructured) made = Structure(*f) == 0;
    f->CloseLog();
    if (!made) return {"(not structured)"};
    // The log is read after CloseLog; substr(10) drops the ten-character prefix "  Section ",
    // keeping the label.
    std::ifstream log(f->LogPath());
    std::string line;
    while (std::getline(log, line))
        if (line.rfind("  Section ", 0) == 0) *sections += line.substr(10) + " ";
    // gCurrentFunction is set before Compile.
    gCurrentFunction = f;
    f->Compile();
    return BodyLines(f->code);
}

TEST(ConditionalData, ValuesOfTestProgramsBecomeConditionalExpressions) {
    struct Case {
        const char* program;
        const char* function;
        std::vector<std::string> body;
    };
    const std::vector<Case> cases = {
        // x87 compare, then `mov eax, 1; jmp` over `xor eax, eax` (case 1a).
        {"idioms", "?IsGreater@@YAHNN@Z", {"\treturn (arg0 > arg1) ? 1 : 0;"}},
        // `mov eax, Thrice`, a condition jumping over `mov eax, Twice` (case 2).
        {"signatures", "?GetCb@@YAP6AHH@ZH@Z", {"\treturn which ? Thrice : Twice;"}},
        // `call IsNonZero; add esp, 4; inc eax; jmp` over `mov eax, 5` (case 3).
        {"idioms", "?CallValueOrFive@@YAHH@Z", {"\treturn arg0 ? IsNonZero(arg0) + 1 : 5;"}},
        // `mov [ebp-4], 3; jmp` and `mov [ebp-4], 7` (case 4).
        {"idioms", "?LocalChoice@@YAHH@Z", {"\t__$Var4 = arg0 ? 3 : 7;", "\treturn __$Var4 + arg0;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // Each case loads its own program image, and Capture collects the messages of that run.
        decompilertest::Program program(std::string("programs/") + c.program + ".exe");
        ASSERT_TRUE(program.ok()) << program.error();
        decompilertest::Capture capture;
        std::string sections;
        EXPECT_EQ(Structured(c.function, &sections), c.body);
        // The dumps must include a section labelled 003, and the printed labels are attached to
        // the failure message.
        EXPECT_NE(sections.find("003 "), std::string::npos) << sections;
    }
}

}  // namespace
