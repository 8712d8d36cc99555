// Assignment points: where PlaceAssign puts an ASSIGN node in hand-built
// node lists, the passes of node creation on assembled functions and on a
// test program's loop, and the register passes that structuring runs.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "decompiler/AssignmentPoints.h"
#include "decompiler/FunctionCache.h"
#include "decompiler/JumpMap.h"
#include "decompiler/Registers.h"
#include "decompiler/vFunction.h"
#include "host/functions.h"
#include "host/itype.h"
#include "ir/NodeLink.h"
#include "ir/vAssign.h"
#include "ir/vCall.h"
#include "ir/vIfElse.h"
#include "ir/vProlog.h"
#include "ir/vSimpleNodes.h"
#include "ir/vSwitch.h"
#include "names/CppName.h"
#include "tests/decompiler/AnalysedImage.h"
#include "tests/decompiler/AssembledFunction.h"
#include "tests/decompiler/MachineCode.h"
#include "tests/decompiler/MessageCapture.h"

namespace {

using decompilertest::Code;
using decompilertest::kCodeBase;

// "KIND start-end", with the ASSIGN type and the children in braces;
// siblings joined by " | ".
std::string Shape(const NodeLink* first) {
    std::string out;
    for (const NodeLink* link = first; link; link = link->Next) {
        const vBlock* node = link->Node;
        if (!out.empty()) out += " | ";
        out += std::string(NodeKindName(node->Kind)) + " " + std::to_string(node->Start) + "-" +
               std::to_string(node->End);
        if (node->Kind == kNodeAssign) out += std::string(" ") + AssignTypeName(static_cast<const vAssign*>(node)->Type);
        if (link->Child) out += " {" + Shape(link->Child) + "}";
    }
    return out;
}
std::string Shape(const vFunction& f) { return Shape(f.nodes.Next); }

vIfElse* Jump(int kind, int32_t start, int32_t end, int32_t target) {
    auto* node = new vIfElse(kind, start, end, kAdjustNotStart);
    node->Jmp = target;
    return node;
}
vCall* Call(int32_t start, int32_t end) { return new vCall(kNodeCall, start, end, kAdjustDone, 0); }

// --- PlaceAssign on hand-built lists -------------------------------------

TEST(PlaceAssign, CutsFillsOrRefuses) {
    struct Case {
        const char* what;
        std::function<void(NodeLink*)> build;
        int32_t type;
        int32_t n;
        const char* shape;  // the list afterwards
        bool placed;
    };
    auto prolog = [](NodeLink* l) { Append(l, new vProlog(kPrologEBP, 0))->Node->End = 1; };
    const std::vector<Case> cases = {
        {"a gap between two nodes", [&](NodeLink* l) { prolog(l); Append(l, new vReturn(5, 6, kAdjustNotStart)); },
         kAssignMem, 3, "PROLOG 0-1 | ASSIGN 2-3 MEM | RETURN 5-6", true},
        {"a gap at the end", prolog, kAssignMem, 4, "PROLOG 0-1 | ASSIGN 2-4 MEM", true},
        {"a gap at the start", [](NodeLink* l) { Append(l, new vReturn(5, 6, kAdjustNotStart)); }, kAssignLocal, 2,
         "ASSIGN 0-2 LOCAL | RETURN 5-6", true},
        {"cut from the front of a jump", [&](NodeLink* l) { prolog(l); Append(l, Jump(kNodeIfElse, 2, 8, 20)); },
         kAssignReg, 4, "PROLOG 0-1 | ASSIGN 2-4 REG | IFELSE 5-8", true},
        {"cut from a call without children", [](NodeLink* l) { Append(l, Call(2, 8)); }, kAssignLocal, 4,
         "ASSIGN 2-4 LOCAL | CALL 5-8", true},
        {"into a call's children, after the inner call",
         [](NodeLink* l) { AppendChild(Append(l, Call(0, 9)), Call(2, 4)); }, kAssignMem, 6,
         "CALL 0-9 {CALL 2-4 | ASSIGN 5-6 MEM}", true},
        {"into a call's children, before the inner call",
         [](NodeLink* l) { AppendChild(Append(l, Call(0, 9)), Call(2, 4)); }, kAssignMem, 1,
         "CALL 0-9 {ASSIGN 0-1 MEM | CALL 2-4}", true},
        {"into a call's children, the next child starts after it",
         [](NodeLink* l) {
             NodeLink* outer = Append(l, Call(0, 9));
             AppendChild(outer, Call(0, 4));
             AppendChild(outer, Call(5, 8));
         },
         kAssignLocal, 6, "CALL 0-9 {CALL 0-4 | ASSIGN 5-6 LOCAL | CALL 7-8}", true},
        {"into the children of a child that starts with it",
         [](NodeLink* l) { AppendChild(AppendChild(Append(l, Call(0, 9)), Call(0, 8)), Call(2, 4)); }, kAssignMem, 6,
         "CALL 0-9 {CALL 0-8 {CALL 2-4 | ASSIGN 5-6 MEM}}", true},
        {"over a DUMMY that ends there",
         [&](NodeLink* l) {
             prolog(l);
             Append(l, new vDummy(2, 4, kAdjustNotStart));
             Append(l, new vReturn(5, 6, kAdjustNotStart));
         },
         kAssignLocal, 4, "PROLOG 0-1 | ASSIGN 2-4 LOCAL | RETURN 5-6", true},
        {"from a DUMMY that goes on", [](NodeLink* l) { Append(l, new vDummy(2, 6, kAdjustNotStart)); }, kAssignReg, 4,
         "ASSIGN 2-4 REG | DUMMY 5-6", true},
        {"inside an IFDATA", [](NodeLink* l) { Append(l, Jump(kNodeIfData, 2, 6, -1)); }, kAssignReg, 4,
         "IFDATA 2-6", false},
        {"inside a HARD_SWITCH", [](NodeLink* l) { Append(l, new vSwitch(1, 2, 6, kAdjustDone)); }, kAssignMem, 4,
         "HARD_SWITCH 2-6", false},
        {"inside an ASM block", [](NodeLink* l) { Append(l, new vAsm(2, 6, kAdjustDone)); }, kAssignLocal, 4,
         "ASM 2-6", false},
        {"between an IFELSE pair that frames an IFDATA",
         [](NodeLink* l) {
             Append(l, Jump(kNodeIfElse, 0, 1, 9));
             Append(l, Jump(kNodeIfElse, 2, 4, 9));
             Append(l, Jump(kNodeIfData, 5, 8, -1));
         },
         kAssignReg, 3, "IFELSE 0-1 | IFELSE 2-4 | IFDATA 5-8", false},
        {"an IFELSE pair with different targets",
         [](NodeLink* l) {
             Append(l, Jump(kNodeIfElse, 0, 1, 9));
             Append(l, Jump(kNodeIfElse, 2, 4, 10));
             Append(l, Jump(kNodeIfData, 5, 8, -1));
         },
         kAssignReg, 3, "IFELSE 0-1 | ASSIGN 2-3 REG | IFELSE 4-4 | IFDATA 5-8", true},
        // The instruction compiles with the node rather than leave it empty.
        {"the last instruction of a node", [](NodeLink* l) { Append(l, new vReturn(2, 4, kAdjustNotStart)); },
         kAssignMem, 4, "RETURN 2-4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vFunction f(kCodeBase, kCodeBase + 0x40);
        c.build(&f.nodes);
        vAssign* node = PlaceAssign(f, c.type, c.n);
        EXPECT_EQ(node != nullptr, c.placed);
        if (node) {
            EXPECT_EQ(node->End, c.n);
            EXPECT_EQ(node->Type, c.type);
            EXPECT_EQ(node->Adjust, kAdjustNotStart);
        }
        EXPECT_EQ(Shape(f), c.shape);
    }
}

TEST(PlaceAssign, ACallCutByAnAssignmentBecomesFoldable) {
    vFunction f(kCodeBase, kCodeBase + 0x40);
    auto* call = Call(2, 8);
    Append(&f.nodes, call);
    ASSERT_NE(PlaceAssign(f, kAssignMem, 3), nullptr);
    EXPECT_EQ(call->Fold, 0);
}

TEST(PlaceAssign, TwoStoresAtOneInstructionGiveOneNode) {
    vFunction f(kCodeBase, kCodeBase + 0x40);
    f.instructions.resize(8);
    Append(&f.nodes, Call(0, 2));
    Append(&f.nodes, Call(3, 7));
    for (int i = 0; i < 2; ++i) {
        f.stores.push_back(std::make_unique<AssignPair>());
        f.stores.back()->instruction = 5;
    }
    EXPECT_TRUE(AssignMemory(f));
    EXPECT_EQ(Shape(f), "CALL 0-2 | ASSIGN 3-5 MEM | CALL 6-7");
    ASSERT_NE(f.AssignAt(5), nullptr);
    EXPECT_EQ(f.AssignAt(5), f.nodes.Next->Next->Node);
    // Also inside a call's children the recorded node is answered again.
    vFunction g(kCodeBase, kCodeBase + 0x40);
    g.instructions.resize(10);
    AppendChild(Append(&g.nodes, Call(0, 9)), Call(2, 4));
    for (int i = 0; i < 2; ++i) {
        g.stores.push_back(std::make_unique<AssignPair>());
        g.stores.back()->instruction = 6;
    }
    AssignMemory(g);
    EXPECT_EQ(Shape(g), "CALL 0-9 {CALL 2-4 | ASSIGN 5-6 MEM}");
}

// --- the passes on assembled functions --------------------------------------

// The runtime of the program gives __EH_prolog besides the __cdecl callee.
class AssignmentPasses : public decompilertest::AssembledFunction {
protected:
    void SetUp() override {
        AssembledFunction::SetUp();
        ehProlog = decompilertest::Program::Address("__EH_prolog");
        ASSERT_NE(ehProlog, host::BADADDR);
    }
    // The type of the ASSIGN recorded at an instruction, or -1.
    int32_t TypeAt(int32_t n) const { return f->AssignAt(n) ? f->AssignAt(n)->Type : -1; }

    static constexpr uint32_t kGlobal = 0x403010;  // in the program's .data
    uint32_t ehProlog = 0;
};

Code& StoreEax(Code& code, uint32_t address) {
    return code({0xA3, uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16), uint8_t(address >> 24)});
}

TEST_F(AssignmentPasses, AStoreToAGlobalBetweenTwoCalls) {
    // push ebp; mov ebp, esp; mov ecx, [ebp+8]; push 2; push 1; call AddCdecl; add esp, 8;
    // mov [g], eax; push 4; push 3; call AddCdecl; add esp, 8; pop ebp; ret
    Code code;
    code({0x55})({0x8B, 0xEC})({0x8B, 0x4D, 0x08})({0x6A, 0x02})({0x6A, 0x01}).Call(addCdecl)({0x83, 0xC4, 0x08});
    StoreEax(code, kGlobal)({0x6A, 0x04})({0x6A, 0x03}).Call(addCdecl)({0x83, 0xC4, 0x08})({0x5D})({0xC3});
    Create(code);
    EXPECT_EQ(Shape(*f), "PROLOG 0-1 | CALL 3-5 | ASSIGN 6-7 MEM | CALL 8-10 | RETURN 11-13");
    EXPECT_EQ(TypeAt(7), kAssignMem);
    // The first call's result is read by the store: it prints there.
    EXPECT_EQ(static_cast<vCall*>(f->nodes.Next->Next->Node)->NoPrint, 1);
}

TEST_F(AssignmentPasses, ACallResultMovedToAStackVariable) {
    // push ebp; mov ebp, esp; push ecx; push 2; push 1; call AddCdecl; add esp, 8;
    // mov [ebp-4], eax; mov eax, [ebp-4]; mov esp, ebp; pop ebp; ret
    Code code;
    code({0x55})({0x8B, 0xEC})({0x51})({0x6A, 0x02})({0x6A, 0x01}).Call(addCdecl)({0x83, 0xC4, 0x08});
    code({0x89, 0x45, 0xFC})({0x8B, 0x45, 0xFC})({0x8B, 0xE5})({0x5D})({0xC3});
    Create(code);
    ASSERT_EQ(TypeAt(7), kAssignLocal) << Shape(*f);
    EXPECT_EQ(f->AssignAt(7)->Start, 6);
    NodeLink* call = f->nodes.Next->Next;
    ASSERT_EQ(call->Node->Kind, kNodeCall) << Shape(*f);
    EXPECT_EQ(static_cast<vCall*>(call->Node)->NoPrint, 1);
    EXPECT_EQ(static_cast<vCall*>(call->Node)->ResultToRegister, 0);
}

TEST_F(AssignmentPasses, TheExceptionPrologWordsGetNoLocalAssignment) {
    // The body writes the try level at [ebp-4] and a local at [ebp-14h].
    Code body;
    body({0x83, 0xEC, 0x10})({0xC7, 0x45, 0xFC, 0, 0, 0, 0})({0xC7, 0x45, 0xEC, 5, 0, 0, 0})({0x8B, 0x45, 0xEC});
    body({0xC9})({0xC3});
    // mov eax, handler; call __EH_prolog; then the body.
    Code withEh;
    withEh({0xB8, 0x00, 0x20, 0x40, 0x00}).Call(ehProlog);
    withEh.bytes.insert(withEh.bytes.end(), body.bytes.begin(), body.bytes.end());
    Create(withEh);
    ASSERT_NE(f->ehProlog, nullptr);
    EXPECT_EQ(TypeAt(3), -1) << Shape(*f);
    EXPECT_EQ(TypeAt(4), kAssignLocal) << Shape(*f);

    // With a plain frame the same write at [ebp-4] is a local assignment.
    Code plain;
    plain({0x55})({0x8B, 0xEC})({0x83, 0xEC, 0x14})({0xC7, 0x45, 0xFC, 0, 0, 0, 0})({0xC9})({0xC3});
    Create(plain);
    EXPECT_EQ(TypeAt(3), kAssignLocal) << Shape(*f);
}

TEST_F(AssignmentPasses, ABackwardJumpIntoAReturnIsNoLoop) {
    // 0 push ebp; 1 mov ebp, esp; 2 cmp [ebp+8], 0; 3 jnz 6; 4 pop ebp; 5 ret;
    // 6 mov eax, 1; 7 jmp 4
    Code code;
    code({0x55})({0x8B, 0xEC})({0x83, 0x7D, 0x08, 0x00})({0x75, 0x02})({0x5D})({0xC3})({0xB8, 1, 0, 0, 0})(
        {0xEB, 0xF7});
    Create(code);
    EXPECT_TRUE(f->loops.empty());
}

TEST_F(AssignmentPasses, BeforeOverwrite) {
    // 0 push ebp; 1 mov ebp, esp; 2 mov ecx, [ebp+8]; 3 mov eax, [ecx];
    // 4 mov dword [ecx + d], 0; 5 mov edx, eax; 6 pop ebp; 7 ret
    for (bool sameMemory : {true, false}) {
        SCOPED_TRACE(sameMemory);
        Code code;
        code({0x55})({0x8B, 0xEC})({0x8B, 0x4D, 0x08})({0x8B, 0x01});
        if (sameMemory) code({0xC7, 0x01, 0, 0, 0, 0});
        else code({0xC7, 0x41, 0x04, 0, 0, 0, 0});
        code({0x8B, 0xD0})({0x5D})({0xC3});
        Create(code);
        EXPECT_FALSE(AssignBeforeOverwrite(*f));
        // The load is kept as a statement only when its memory is written
        // before the register is used.
        EXPECT_EQ(TypeAt(3), sameMemory ? kAssignReg : -1) << Shape(*f);
    }
}

TEST_F(AssignmentPasses, AcrossLinks) {
    // 0 push ebp; 1 mov ebp, esp; 2 mov eax, [ebp+8]; 3 add eax, 5;
    // 4 mov [g], eax; 5 mov [g+4], eax; 6 pop ebp; 7 ret
    Code code;
    code({0x55})({0x8B, 0xEC})({0x8B, 0x45, 0x08})({0x83, 0xC0, 0x05});
    StoreEax(code, kGlobal);
    StoreEax(code, kGlobal + 4)({0x5D})({0xC3});
    Create(code);
    EXPECT_TRUE(AssignAcrossLinks(*f));
    EXPECT_EQ(Shape(*f),
              "PROLOG 0-1 | ASSIGN 2-2 REG | ASSIGN 3-3 REG | ASSIGN 4-4 MEM | ASSIGN 5-5 MEM | RETURN 6-7");
}

TEST_F(AssignmentPasses, AcrossBranches) {
    // 0 push ebp; 1 mov ebp, esp; 2 cmp [ebp+8], 0; 3 jz 7; 4 mov eax, 1;
    // 5 cmp [ebp+0Ch], 0; 6 jz 8; 7 mov eax, 2; 8 mov [g], eax; 9 pop ebp; 10 ret
    Code code;
    code({0x55})({0x8B, 0xEC})({0x83, 0x7D, 0x08, 0x00})({0x74, 0x0B})({0xB8, 1, 0, 0, 0})(
        {0x83, 0x7D, 0x0C, 0x00})({0x74, 0x05})({0xB8, 2, 0, 0, 0});
    StoreEax(code, kGlobal)({0x5D})({0xC3});
    Create(code);
    ASSERT_EQ(f->jumpMap[3].target, 7);
    ASSERT_EQ(f->jumpMap[6].target, 8);
    EXPECT_TRUE(AssignAcrossBranches(*f));
    EXPECT_EQ(TypeAt(4), kAssignReg) << Shape(*f);
    EXPECT_EQ(TypeAt(7), kAssignReg) << Shape(*f);
}

// --- a loop of the test programs --------------------------------------------

TEST(LoopCounter, GetsAnAssignmentAtTheIncrementAndAtTheInitialisation) {
    decompilertest::Program program("programs/control.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    decompilertest::Capture capture;
    // IsPrime: for (int d = 2; d * d <= n; ++d) with d in esi.
    vFunction* f = FindOrCreateFunction(host::get_func(decompilertest::Program::Address("IsPrime")));
    ASSERT_NE(f, nullptr);
    for (uint32_t address = f->start; address < f->end;) {
        int length = host::ua_ana0(address);
        ASSERT_GT(length, 0);
        f->instructions.push_back(Instruction::FromHost(host::cmd));
        address += uint32_t(length);
    }
    f->jumpMap = BuildJumpMap(f->instructions);
    f->OpenLog();
    bool made = f->CreateNodes();
    f->CloseLog();
    ASSERT_TRUE(made) << decompilertest::gLines;
    ASSERT_EQ(f->loops.size(), 1u);
    const LoopRecord& loop = f->loops[0];
    int32_t increment = -1, initialisation = -1;
    for (int32_t i = 0; i < int32_t(f->instructions.size()); ++i) {
        const Instruction& in = f->instructions[size_t(i)];
        if (in.itype() == host::I_inc) increment = i;
        if (in.itype() == host::I_mov && IsRegisterOperand(in.ops[0], kRegEsi)) initialisation = i;
    }
    ASSERT_GT(increment, loop.start);
    ASSERT_LE(increment, loop.end);
    ASSERT_LT(initialisation, loop.start);
    ASSERT_NE(f->AssignAt(increment), nullptr) << Shape(*f);
    EXPECT_EQ(f->AssignAt(increment)->Type, kAssignReg);
    EXPECT_EQ(f->AssignAt(increment)->Start, increment);
    ASSERT_NE(f->AssignAt(initialisation), nullptr) << Shape(*f);
    EXPECT_EQ(f->AssignAt(initialisation)->Type, kAssignReg);
    // The function log has the dump of the assignment points.
    std::ifstream log(f->LogPath());
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("  Section 001\n"), std::string::npos);
}

}  // namespace
