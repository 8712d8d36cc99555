// The instruction tracer on byte sequences decoded by the stand-in host: the
// values the handlers leave in the registers, flags, FPU and frame, their
// error texts, the nodes they make, and the inline-assembly fallback.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "decompiler/JumpMap.h"
#include "decompiler/Registers.h"
#include "decompiler/Tracer.h"
#include "decompiler/vFunction.h"
#include "ir/vAssign.h"
#include "ir/vCall.h"
#include "ir/vIfElse.h"
#include "symbols/vMsSymType.h"
#include "tests/common/FileBytes.h"
#include "tests/decompiler/AnalysedImage.h"
#include "tests/decompiler/MachineCode.h"
#include "tests/decompiler/MessageCapture.h"

namespace {

using decompilertest::Code;
using decompilertest::gLines;
using decompilertest::kCodeBase;

class TracerTest : public ::testing::Test {
protected:
    // The registry of a loaded program gives the default types.
    static void SetUpTestSuite() { program = new decompilertest::Program("programs/callconv.exe"); }
    static void TearDownTestSuite() {
        delete program;
        program = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(program->ok()) << program->error(); }
    void TearDown() override { gCurrentInstruction = 0; }

    // A fresh function over the code with its jump map, a trace started, and
    // the registers holding readable values.
    void Load(const Code& code) {
        f = std::make_unique<vFunction>(kCodeBase, kCodeBase + uint32_t(code.bytes.size()));
        f->instructions = code.Decode();
        f->jumpMap = BuildJumpMap(f->instructions);
        ASSERT_TRUE(f->PrepareTrace());
        const std::pair<int32_t, const char*> names[] = {{kRegEax, "a"}, {kRegEcx, "c"}, {kRegEdx, "d"},
                                                         {kRegEbx, "b"}, {kRegEsi, "s"}, {kRegEdi, "i"}};
        for (const auto& [reg, name] : names) gRegisters.NameRegister(reg, name, kVarName);
    }
    // Traces every instruction in order; answers the first result that is
    // not 0 (tracing stops there), else 0.
    int TraceAll() {
        for (gCurrentInstruction = 0; gCurrentInstruction < int32_t(f->instructions.size()); ++gCurrentInstruction) {
            int result = TraceInstruction(*f, f->instructions[size_t(gCurrentInstruction)]);
            if (result != 0) return result;
        }
        return 0;
    }
    static std::string Text(int32_t reg) { return gRegisters.Reg(reg)->Text(); }
    // The kinds and bounds of the top-level nodes.
    std::vector<std::vector<int32_t>> Nodes() const {
        std::vector<std::vector<int32_t>> out;
        for (NodeLink* link = f->nodes.Next; link; link = link->Next) {
            out.push_back({link->Node->Kind, link->Node->Start, link->Node->End});
        }
        return out;
    }

    static decompilertest::Program* program;
    decompilertest::Capture capture;
    std::unique_ptr<vFunction> f;
};
decompilertest::Program* TracerTest::program = nullptr;

TEST_F(TracerTest, RegisterValues) {
    struct Case {
        const char* what;
        Code code;
        int32_t reg;
        const char* text;
    };
    const Case cases[] = {
        {"xor r, r loads 0", Code()({0x3B, 0xCA})({0x33, 0xC0}), kRegEax, "0"},
        {"test leaves its operands", Code()({0x85, 0xC8}), kRegEax, "a"},
        {"add r, r", Code()({0x03, 0xC1}), kRegEax, "a + c"},
        {"fwait changes nothing", Code()({0x03, 0xC1})({0x9B}), kRegEax, "a + c"},
        {"and ah, 41h on a 4-byte value", Code()({0x80, 0xE4, 0x41}), kRegEax, "a & 0xFFFF41FF"},
        {"and al, 41h on a 4-byte value", Code()({0x24, 0x41}), kRegEax, "a & 0xFFFFFF41"},
        {"and al, 0FFh on a 1-byte value", Code()({0x8A, 0xC1})({0x24, 0xFF}), kRegEax, "c"},
        {"or r, -1", Code()({0x83, 0xC8, 0xFF}), kRegEax, "-1"},
        {"cdq; xor; sub: the sub adds nothing", Code()({0x99})({0x33, 0xC2})({0x2B, 0xC2}), kRegEax, "a ^ 0"},
        {"cdq sets edx", Code()({0x99}), kRegEdx, "0"},
        {"sar on an integer divides", Code()({0xC1, 0xF8, 0x02}), kRegEax, "a / 4"},
        {"imul r, r2, imm", Code()({0x6B, 0xC1, 0x0C}), kRegEax, "c * 0x0C"},
        {"imul r, r, imm", Code()({0x6B, 0xC0, 0x03}), kRegEax, "a * 3"},
        {"mul whose high half is replaced", Code()({0xF7, 0xE1})({0x33, 0xD2}), kRegEax, "a * c"},
        {"div: quotient", Code()({0xF7, 0xF1}), kRegEax, "a / c"},
        {"div: remainder", Code()({0xF7, 0xF1}), kRegEdx, "a % c"},
        {"neg", Code()({0xF7, 0xD8}), kRegEax, "-a"},
        {"not", Code()({0xF7, 0xD0}), kRegEax, "~a"},
        {"lea of base, index and displacement", Code()({0x8D, 0x44, 0x89, 0x08}), kRegEax, "c + c * 4 + 8"},
        {"setl after cmp", Code()({0x3B, 0xCA})({0x0F, 0x9C, 0xC0}), kRegEax, "c < d"},
        {"setz; inc: c ? 2 : 1", Code()({0x3B, 0xCA})({0x0F, 0x94, 0xC0})({0x40}), kRegEax, "(c == d) ? 2 : 1"},
        {"setl; add 5 folds into the comparison", Code()({0x3B, 0xCA})({0x0F, 0x9C, 0xC0})({0x83, 0xC0, 0x05}),
         kRegEax, "(c < d) ? 6 : 5"},
        {"the largest constant wraps in the fold",
         Code()({0x3B, 0xCA})({0x0F, 0x9C, 0xC0})({0x05, 0xFF, 0xFF, 0xFF, 0x7F}), kRegEax, "(c < d) ? -2147483648 : 0x7FFFFFFF"},
        {"setz; dec; and imm: the mask selects", Code()({0x3B, 0xCA})({0x0F, 0x94, 0xC0})({0x48})({0x83, 0xE0, 0x05}),
         kRegEax, "(c != d) ? 5 : 0"},
        {"neg; sbb; neg: r != 0 as 0 or 1", Code()({0xF7, 0xD8})({0x1B, 0xC0})({0xF7, 0xD8}), kRegEax, "a ? 1 : 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.code);
        EXPECT_EQ(TraceAll(), 0) << gLines;
        EXPECT_EQ(Text(c.reg), c.text);
    }
    EXPECT_EQ(gLines.find("Error:"), std::string::npos) << gLines;
}

TEST_F(TracerTest, FlagsOfXorAndTest) {
    Var a, b;
    // cmp ecx, edx; xor eax, eax: the flags stay those of the compare.
    Load(Code()({0x3B, 0xCA})({0x33, 0xC0}));
    ASSERT_EQ(TraceAll(), 0);
    ASSERT_TRUE(gRegisters.GetFlagValues(kFlagZF, 1, &a, &b));
    EXPECT_EQ(a.Text(), "c");
    EXPECT_EQ(b.Text(), "d");
    // xor eax, 5 sets them, without values.
    Load(Code()({0x3B, 0xCA})({0x83, 0xF0, 0x05}));
    ASSERT_EQ(TraceAll(), 0);
    ASSERT_TRUE(gRegisters.GetFlagValues(kFlagZF, 1, &a, &b));
    EXPECT_EQ(a.state, kVarEmpty);
    const host::op_t *op1 = nullptr, *op2 = nullptr;
    gRegisters.GetFlagOperands(kFlagZF, 1, &op1, &op2);
    EXPECT_EQ(op1, &f->instructions[1].ops[0]);
    EXPECT_TRUE(gRegisters.GetFlagValues(kFlagCF, 2, nullptr, nullptr));  // mode 2 for CF and OF
    // test eax, ecx compares eax & ecx.
    Load(Code()({0x85, 0xC8}));
    ASSERT_EQ(TraceAll(), 0);
    ASSERT_TRUE(gRegisters.GetFlagValues(kFlagZF, 1, &a, nullptr));
    EXPECT_EQ(a.Text(), "a & c");
}

TEST_F(TracerTest, StackPointerArithmetic) {
    // sub esp, 12; add esp, 8; add esp, -8
    Load(Code()({0x83, 0xEC, 0x0C})({0x83, 0xC4, 0x08})({0x83, 0xC4, 0xF8}));
    int32_t depth = f->stack.Depth();
    const int32_t after[] = {3, 1, 3};
    for (gCurrentInstruction = 0; gCurrentInstruction < 3; ++gCurrentInstruction) {
        ASSERT_EQ(TraceInstruction(*f, f->instructions[size_t(gCurrentInstruction)]), 0);
        EXPECT_EQ(f->stack.Depth(), depth + after[gCurrentInstruction]);
    }
}

TEST_F(TracerTest, FrameSlotsCombineInPlace) {
    // sub esp, 8; mov [esp], eax; add [esp], ecx; mov edx, [esp]; not dword [esp+4]
    Load(Code()({0x83, 0xEC, 0x08})({0x89, 0x04, 0x24})({0x01, 0x0C, 0x24})({0x8B, 0x14, 0x24})(
        {0xF7, 0x54, 0x24, 0x04}));
    ASSERT_EQ(TraceAll(), 0) << gLines;
    EXPECT_EQ(Text(kRegEdx), "a + c");
    EXPECT_EQ(f->stack.Entry(f->stack.Depth() - 2)->Text(), "~__$Var4");
    EXPECT_EQ(f->lastValue, f->stack.Entry(f->stack.Depth() - 2));
    EXPECT_TRUE(f->stores.empty());
}

TEST_F(TracerTest, SarOnAPointerDifferenceKeepsIt) {
    vSymType* intPointer = gSymTypes->CreatePointer(gSymTypes->FindType(0, "int"), false);
    // sub eax, ecx; sar eax, 2 with both int*: the difference already counts elements.
    Load(Code()({0x2B, 0xC1})({0xC1, 0xF8, 0x02}));
    gRegisters.Reg(kRegEax)->typeRef.type = intPointer;
    gRegisters.Reg(kRegEcx)->typeRef.type = intPointer;
    ASSERT_EQ(TraceAll(), 0);
    EXPECT_EQ(Text(kRegEax), "a - c");
}

TEST_F(TracerTest, FpuAddAndSetTypes) {
    // fadd st(2), st(2): the host never encodes it, so fadd st(2), st is patched.
    Load(Code()({0xDC, 0xC2}));
    f->instructions[0].ops[1].reg = 2;
    for (const char* name : {"z", "y", "x"}) gFpu.Push(Var(name, kVarName));
    ASSERT_EQ(TraceAll(), 0);
    EXPECT_EQ(gFpu.St(2)->Text(), "z * 2");
    EXPECT_EQ(gFpu.St(0)->Text(), "x");
    gFpu.ClearFpu();

    // cmp ecx, edx; sete bl: bl is the comparison, typed by its width.
    Load(Code()({0x3B, 0xCA})({0x0F, 0x94, 0xC3}));
    ASSERT_EQ(TraceAll(), 0);
    EXPECT_EQ(Text(kRegEbx), "c == d");
    EXPECT_EQ(gRegisters.Reg(kRegEbx)->Type(), gSymTypes->FindType(0, "char"));
}

TEST_F(TracerTest, FpuRegisterForms) {
    struct Case {
        const char* what;
        Code code;
        std::vector<std::string> stack;  // st0 first
    };
    // Each starts from st0 = x, st1 = y, st2 = z.
    const Case cases[] = {
        {"fld st(1)", Code()({0xD9, 0xC1}), {"y", "x", "y", "z"}},
        {"fld st(0)", Code()({0xD9, 0xC0}), {"x", "x", "y", "z"}},
        {"fldz", Code()({0xD9, 0xEE}), {"0.0", "x", "y", "z"}},
        {"fmul st, st(0)", Code()({0xD8, 0xC8}), {"x * x", "y", "z"}},
        {"fmul st, st(2)", Code()({0xD8, 0xCA}), {"x * z", "y", "z"}},
        {"fmul st(2), st", Code()({0xDC, 0xCA}), {"x", "y", "z * x"}},
        {"fsub st, st(1)", Code()({0xD8, 0xE1}), {"x - y", "y", "z"}},
        {"fsubr st, st(1)", Code()({0xD8, 0xE9}), {"y - x", "y", "z"}},
        {"fdivr st(2), st", Code()({0xDC, 0xF2}), {"x", "y", "x / z"}},
        {"fsubrp st(1), st", Code()({0xDE, 0xE1}), {"x - y", "z"}},
        {"fst st(2)", Code()({0xDD, 0xD2}), {"x", "y", "x"}},
        {"fstp st(1)", Code()({0xDD, 0xD9}), {"x", "z"}},
        {"fucom st(1)", Code()({0xDD, 0xE1}), {"x", "y", "z"}},
        {"fucomp st(1)", Code()({0xDD, 0xE9}), {"y", "z"}},
        {"fucompp", Code()({0xDA, 0xE9}), {"z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.code);
        gFpu.ClearFpu();
        for (const char* name : {"z", "y", "x"}) gFpu.Push(Var(name, kVarName));
        ASSERT_EQ(TraceAll(), 0) << gLines;
        std::vector<std::string> stack;
        for (int i = 0; i < gFpu.depth; ++i) stack.push_back(gFpu.St(i)->Text());
        EXPECT_EQ(stack, c.stack);
    }
    gFpu.ClearFpu();
}

TEST_F(TracerTest, Errors) {
    struct Case {
        const char* what;
        Code code;
        const char* error;
    };
    const Case cases[] = {
        {"sete into memory", Code()({0x3B, 0xCA})({0x0F, 0x94, 0x05, 0x00, 0x30, 0x40, 0x00}),
         "Error: Setx: mem not found!\n"},
        {"seto into memory", Code()({0x0F, 0x90, 0x05, 0x00, 0x30, 0x40, 0x00}), "Error: Seto: mem not found!\n"},
        {"a table jump", Code()({0xFF, 0x24, 0x85, 0x00, 0x10, 0x40, 0x00}),
         "Error: Jmpx: Can't create switch block!\n"},
        {"an instruction outside the table", Code()({0x0F, 0xA2}), "Error: Trace: Instruction cpuid not found!\n"},
        {"pop into memory", Code()({0x8F, 0x00}), "Error: Pop: o_phrase not found!\n"},
        {"movsd", Code()({0xA5}), "Error: Movs: cannot identify memcpy function!\n"},
        {"repne scasb", Code()({0xF2, 0xAE}), "Error: Scas: cannot identify strlen(strcat) function!\n"},
        {"an x87 value over a loop", Code()({0xD9, 0xEE})({0x75, 0xFE}), "Error: Jump: Fpu value carried over a loop!\n"},
        {"a return over a pushed value", Code()({0x50})({0xC3}), "Error: Ret: Stack is incorrect!\n"},
        {"a frame offset outside the stack", Code()({0x8B, 0x44, 0x24, 0x10}), "Error: Stack: Out of stack! (1/-16)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.code);
        gLines.clear();
        int result = TraceAll();
        EXPECT_EQ(result, -1);
        EXPECT_NE(gLines.find(c.error), std::string::npos) << gLines;
    }
}

TEST_F(TracerTest, JumpsAndReturnsMakeNodes) {
    // 0 cmp ecx, edx; 1 jz 4; 2 int3; 3 jmp 5; 4 nop; 5 jo 6; 6 ret; 7 jmp [ecx]
    Load(Code()({0x3B, 0xCA})({0x74, 0x03})({0xCC})({0xEB, 0x01})({0x90})({0x70, 0x00})({0xC3})({0xFF, 0x21}));
    // jmp [ecx] goes to call tracing as a jump out of the function through a
    // pointer of unknown type: its caller is a problem to rework later.
    EXPECT_EQ(TraceAll(), -1) << gLines;
    EXPECT_EQ(gCurrentInstruction, 7);
    ASSERT_EQ(f->problems.Count(), 1);
    EXPECT_EQ(f->problems[0].kind, kProblemUnknownCaller);
    EXPECT_EQ(f->problems[0].value, f->instructions[7].ea());
    EXPECT_EQ(Nodes(), (std::vector<std::vector<int32_t>>{{kNodeIfElse, 0, 1},
                                                         {kNodeInline, 2, 2},
                                                         {kNodeJmp, 3, 3},
                                                         {kNodeIfElse, 4, 5},
                                                         {kNodeReturn, 6, 6}}));
    auto* jz = static_cast<vIfElse*>(f->nodes.Next->Node);
    EXPECT_EQ(jz->Jmp, 4);
    EXPECT_EQ(jz->CmpOperand1, &f->instructions[0].ops[0]);
    EXPECT_EQ(jz->CmpOperand2, &f->instructions[0].ops[1]);
    EXPECT_EQ(static_cast<vCall*>(f->nodes.Next->Next->Node)->InlineId, kInlineDebugBreak);
    // jo has no compare rule: a warning, and the node keeps no operands.
    EXPECT_NE(gLines.find("Warn:  IfElse: Instruction jo not found!"), std::string::npos) << gLines;
}

TEST_F(TracerTest, StringLoopsBecomeOneInlineNode) {
    struct Case {
        const char* what;
        Code code;
        int32_t inlineId, start, end;
        std::vector<ArgRegister> arguments;
        int32_t plusOne;
    };
    const Case cases[] = {
        // 0 mov edi, [eax]; 1 or ecx, -1; 2 xor eax, eax; 3 repne scasb; 4 not ecx; 5 dec ecx; 6 ret
        {"strlen", Code()({0x8B, 0x38})({0x83, 0xC9, 0xFF})({0x33, 0xC0})({0xF2, 0xAE})({0xF7, 0xD1})({0x49})({0xC3}),
         kInlineStrlen, 1, 5, {{kRegEdi, 0, 0, 1}}, 0},
        // without the dec ecx: the length with the terminator
        {"strlen + 1", Code()({0x8B, 0x38})({0x83, 0xC9, 0xFF})({0x33, 0xC0})({0xF2, 0xAE})({0xF7, 0xD1})({0xC3}),
         kInlineStrlen, 1, 4, {{kRegEdi, 0, 0, 1}}, 1},
        // 0 mov edi, [edx]; 1 mov ecx, 25; 2 xor eax, eax; 3 rep stosd; 4 stosw; 5 stosb; 6 ret
        {"memset",
         Code()({0x8B, 0x3A})({0xB9, 0x19, 0x00, 0x00, 0x00})({0x33, 0xC0})({0xF3, 0xAB})({0x66, 0xAB})({0xAA})({0xC3}),
         kInlineMemset, 0, 5, {{kRegEdi, 0, 0, 1}, {kRegEax, 2, 0, 1}, {kRegEcx, 1, 3, 4}}, 0},
        // 0 xor edx, edx; 1 mov esi, [eax]; 2 mov edi, [ebx]; 3 mov ecx, [ebx]; 4 repe cmpsb; 5 jz 8;
        // 6 sbb edx, edx; 7 sbb edx, -1; 8 ret: edx's zeroing is no start
        {"memcmp",
         Code()({0x33, 0xD2})({0x8B, 0x30})({0x8B, 0x3B})({0x8B, 0x0B})({0xF3, 0xA6})({0x74, 0x05})({0x1B, 0xD2})(
             {0x83, 0xDA, 0xFF})({0xC3}),
         kInlineMemcmp, 1, 7, {{kRegEsi, 1, 0, 1}, {kRegEdi, 2, 0, 1}, {kRegEcx, 3, 0, 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.code);
        ASSERT_EQ(TraceAll(), 0) << gLines;
        ASSERT_EQ(Nodes(), (std::vector<std::vector<int32_t>>{{kNodeInline, c.start, c.end},
                                                             {kNodeReturn, c.end + 1, c.end + 1}}));
        const auto* node = static_cast<vCall*>(f->nodes.Next->Node);
        EXPECT_EQ(node->InlineId, c.inlineId);
        EXPECT_EQ(std::vector<ArgRegister>(node->ArgRegisters.begin(), node->ArgRegisters.end()), c.arguments);
        EXPECT_EQ(node->PlusOne, c.plusOne);
    }
}

TEST_F(TracerTest, StringLoopsWithoutTheirSetUpAreReported) {
    struct Case {
        const char* what;
        Code code;
        const char* error;
    };
    const Case cases[] = {
        // xor eax, eax; repne scasb; not ecx: no count of -1
        {"a scan without its count", Code()({0x33, 0xC0})({0xF2, 0xAE})({0xF7, 0xD1}),
         "Error: Scas: cannot identify strlen(strcat) function!\n"},
        // mov edi, [edx]; mov ecx, 4; rep stosd: no fill value
        {"a fill without its value", Code()({0x8B, 0x3A})({0xB9, 0x04, 0x00, 0x00, 0x00})({0xF3, 0xAB}),
         "Error: Stos: cannot identify memset function!\n"},
        // mov esi, [eax]; mov edi, [edx]; mov ecx, [ebx]; shr ecx, 2; rep movsd: a byte count
        // without the copy of its last bytes
        {"a byte count without its tail",
         Code()({0x8B, 0x30})({0x8B, 0x3A})({0x8B, 0x0B})({0xC1, 0xE9, 0x02})({0xF3, 0xA5}),
         "Error: Movs: cannot identify memcpy function!\n"},
        // xor edx, edx; mov esi, [eax]; mov edi, [ebx]; mov ecx, [ebx]; repe cmpsb; jz over one sbb only
        {"a compare whose jump lands on the second sbb",
         Code()({0x33, 0xD2})({0x8B, 0x30})({0x8B, 0x3B})({0x8B, 0x0B})({0xF3, 0xA6})({0x74, 0x02})({0x1B, 0xD2})(
             {0x83, 0xDA, 0xFF})({0xC3}),
         "Error: Cmps: cannot identify memcmp function!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.code);
        gLines.clear();
        EXPECT_EQ(TraceAll(), -1);
        EXPECT_NE(gLines.find(c.error), std::string::npos) << gLines;
        EXPECT_EQ(f->nodes.Next, nullptr);
    }
}

TEST_F(TracerTest, FistpKeepsItsLoadAsAssembler) {
    // 0 mov eax, ecx; 1 fld dword [403004h]; 2 nop; 3 fistp dword [403000h]
    Load(Code()({0x8B, 0xC1})({0xD9, 0x05, 0x04, 0x30, 0x40, 0x00})({0x90})({0xDB, 0x1D, 0x00, 0x30, 0x40, 0x00}));
    ASSERT_EQ(TraceAll(), 0) << gLines;
    EXPECT_EQ(Nodes(), (std::vector<std::vector<int32_t>>{{kNodeAsm, 1, 3}}));
    EXPECT_EQ(gFpu.depth, 0);
}

TEST_F(TracerTest, StoresAndTheAssignHandOver) {
    // mov [403000h], eax; mov fs:[0], esp; add [403000h], ecx
    Load(Code()({0xA3, 0x00, 0x30, 0x40, 0x00})({0x64, 0x89, 0x25, 0, 0, 0, 0})({0x01, 0x0D, 0x00, 0x30, 0x40, 0x00}));
    ASSERT_EQ(TraceAll(), 0) << gLines;
    ASSERT_EQ(f->stores.size(), 2u);  // the write through fs makes none
    EXPECT_EQ(f->stores[0]->instruction, 0);
    EXPECT_EQ(f->stores[0]->source.Text(), "a");
    EXPECT_EQ(f->stores[1]->instruction, 2);
    EXPECT_EQ(f->stores[1]->source.state, kVarEmpty);  // an operation on the destination itself
    EXPECT_EQ(f->lastValue, &f->stores[1]->target);

    // The compile phase makes no records and hands the operands to an ASSIGN
    // node at the instruction: mov [403000h], eax; xor ecx, ecx; inc edx
    Load(Code()({0xA3, 0x00, 0x30, 0x40, 0x00})({0x33, 0xC9})({0x42}));
    f->compiling = true;
    vAssign store, zero, increment;
    zero.Type = increment.Type = kAssignReg;
    f->assignAt = {&store, &zero, &increment};
    ASSERT_EQ(TraceAll(), 0) << gLines;
    EXPECT_TRUE(f->stores.empty());
    EXPECT_EQ(store.DestOperand, &f->instructions[0].ops[0]);
    EXPECT_EQ(store.SourceOperand, &f->instructions[0].ops[1]);
    EXPECT_EQ(store.Pair.instruction, 0);
    EXPECT_EQ(store.Pair.source.Text(), "a");
    EXPECT_EQ(store.Pair.target.state, kVarSet);  // the resolved destination
    EXPECT_EQ(zero.Pair.source.Text(), "0");
    EXPECT_EQ(increment.Pair.instruction, -1);  // an in-place update
    EXPECT_EQ(increment.Pair.target.Text(), "d + 1");
    EXPECT_EQ(increment.SourceOperand, nullptr);
}

TEST_F(TracerTest, AdcBecomesOneAsmNodeOverItsProducersAndConsumers) {
    // 0 mov eax, [403000h]; 1 mov edx, [403004h]; 2 add eax, [403008h];
    // 3 adc edx, [40300Ch]; 4 mov [403010h], eax; 5 mov [403014h], edx;
    // 6 cmp ecx, 1; 7 ret
    Load(Code()({0xA1, 0x00, 0x30, 0x40, 0x00})({0x8B, 0x15, 0x04, 0x30, 0x40, 0x00})(
        {0x03, 0x05, 0x08, 0x30, 0x40, 0x00})({0x13, 0x15, 0x0C, 0x30, 0x40, 0x00})({0xA3, 0x10, 0x30, 0x40, 0x00})(
        {0x89, 0x15, 0x14, 0x30, 0x40, 0x00})({0x83, 0xF9, 0x01})({0xC3}));
    ASSERT_EQ(f->CreateNodes(), 1) << gLines;
    EXPECT_EQ(Nodes(), (std::vector<std::vector<int32_t>>{{kNodeAsm, 0, 5}, {kNodeReturn, 6, 7}}));
    EXPECT_EQ(f->blockStart, 8);

    // Without the instruction that wrote the register it reads, the
    // fallback fails: adc eax, ecx; ret
    Load(Code()({0x11, 0xC8})({0xC3}));
    gLines.clear();
    EXPECT_EQ(f->CreateNodes(), 0);
    EXPECT_NE(gLines.find("Error: InlineAsm: Can't create asm block, instr - 0x00401000: adc eax, ecx"),
              std::string::npos)
        << gLines;

    // An instruction the walk passes over lies in the run too: its value
    // from before the run fails it. mov eax, [403000h]; mov ecx, edx;
    // add eax, [403008h]; adc eax, [40300Ch]; mov [403010h], eax; ret
    Load(Code()({0xA1, 0x00, 0x30, 0x40, 0x00})({0x8B, 0xCA})({0x03, 0x05, 0x08, 0x30, 0x40, 0x00})(
        {0x13, 0x05, 0x0C, 0x30, 0x40, 0x00})({0xA3, 0x10, 0x30, 0x40, 0x00})({0xC3}));
    gLines.clear();
    EXPECT_EQ(f->CreateNodes(), 0);
    EXPECT_NE(gLines.find("Error: InlineAsm: Can't create asm block, instr - 0x0040100D: adc eax"), std::string::npos)
        << gLines;
}

TEST_F(TracerTest, CopyLoopsBecomeOneMemcpyNode) {
    struct Case {
        const char* what;
        Code code;
        std::vector<std::vector<int32_t>> nodes;
        int32_t countUnit;  // bytes per unit of the count register
    };
    const Case cases[] = {
        // 0 mov esi, eax; 1 mov edi, edx; 2 mov ecx, 17; 3 rep movsd; 4 ret
        {"dwords", Code()({0x8B, 0xF0})({0x8B, 0xFA})({0xB9, 0x11, 0, 0, 0})({0xF3, 0xA5})({0xC3}),
         {{kNodeInline, 0, 3}, {kNodeReturn, 4, 4}}, 4},
        // 0 mov esi, eax; 1 mov edi, edx; 2 mov ecx, ebx; 3 mov eax, ecx;
        // 4 shr ecx, 2; 5 rep movsd; 6 mov ecx, eax; 7 and ecx, 3; 8 rep movsb; 9 ret
        {"bytes", Code()({0x8B, 0xF0})({0x8B, 0xFA})({0x8B, 0xCB})({0x8B, 0xC1})({0xC1, 0xE9, 0x02})({0xF3, 0xA5})(
                      {0x8B, 0xC8})({0x83, 0xE1, 0x03})({0xF3, 0xA4})({0xC3}),
         {{kNodeInline, 0, 8}, {kNodeReturn, 9, 9}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.code);
        ASSERT_EQ(f->CreateNodes(), 1) << gLines;
        EXPECT_EQ(Nodes(), c.nodes);
        auto* copy = static_cast<vCall*>(f->nodes.Next->Node);
        EXPECT_EQ(copy->InlineId, kInlineMemcpy);
        ASSERT_EQ(copy->ArgRegisters.Count(), 3);
        EXPECT_EQ(copy->ArgRegisters[0], (ArgRegister{kRegEdi, 1, 0, 1}));
        EXPECT_EQ(copy->ArgRegisters[1], (ArgRegister{kRegEsi, 0, 0, 1}));
        EXPECT_EQ(copy->ArgRegisters[2], (ArgRegister{kRegEcx, 2, 0, c.countUnit}));
    }

    // Without the load of the count, with a count changed after its load
    // (inc ecx), or with a shifted count and no byte tail, the loop is not
    // recognised.
    const Code unrecognised[] = {
        Code()({0x8B, 0xF0})({0x8B, 0xFA})({0xF3, 0xA5})({0xC3}),
        Code()({0x8B, 0xF0})({0x8B, 0xFA})({0x8B, 0xCB})({0x41})({0xF3, 0xA5})({0xC3}),
        Code()({0x8B, 0xF0})({0x8B, 0xFA})({0x8B, 0xCB})({0xC1, 0xE9, 0x02})({0xF3, 0xA5})({0xC3}),
    };
    for (const Code& code : unrecognised) {
        Load(code);
        gLines.clear();
        EXPECT_EQ(f->CreateNodes(), 0);
        EXPECT_NE(gLines.find("Error: Movs: cannot identify memcpy function!"), std::string::npos) << gLines;
    }
}

TEST_F(TracerTest, SbbOfAnotherValueIsKeptAsAssembler) {
    // 0 mov edi, [403000h]; 1 mov ecx, [403004h]; 2 mov eax, [403008h];
    // 3 mov ebx, [40300Ch]; 4 sub ebx, eax; 5 sbb edi, ecx; 6 mov [403010h], edi; 7 ret
    Load(Code()({0x8B, 0x3D, 0x00, 0x30, 0x40, 0x00})({0x8B, 0x0D, 0x04, 0x30, 0x40, 0x00})(
        {0xA1, 0x08, 0x30, 0x40, 0x00})({0x8B, 0x1D, 0x0C, 0x30, 0x40, 0x00})({0x2B, 0xD8})({0x1B, 0xF9})(
        {0x89, 0x3D, 0x10, 0x30, 0x40, 0x00})({0xC3}));
    ASSERT_EQ(f->CreateNodes(), 1) << gLines;
    EXPECT_EQ(gLines.find("Sbb:"), std::string::npos) << gLines;
    EXPECT_EQ(Nodes().front()[0], kNodeAsm);
}

TEST_F(TracerTest, TheRestartInstructionRunsTheFallback) {
    // 0 mov ecx, 5; 1 dec ecx; 2 jnz 1; 3 ret: structuring asked to restart at 1.
    Load(Code()({0xB9, 0x05, 0, 0, 0})({0x49})({0x75, 0xFD})({0xC3}));
    f->restartAt = 1;
    ASSERT_EQ(f->CreateNodes(), 1) << gLines;
    EXPECT_EQ(Nodes(), (std::vector<std::vector<int32_t>>{{kNodeAsm, 0, 2}, {kNodeReturn, 3, 3}}));
}

// Node creation on a function of a test program, through the pipeline.
TEST(TracerPipeline, TheFunctionLogListsTheInstructionsAndTheFlatNodes) {
    decompilertest::Program program("programs/control.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    vFunction* f = decompilertest::Program::Decompile(decompilertest::Program::Address("?Clamp@@YAHHHH@Z"));
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->decompiled);
    std::string log = test_files::ReadFile(f->LogPath());
    EXPECT_NE(log.find("0x0040132C: cmp edx, ecx (aux:0x0000 insn:0x00)\n"), std::string::npos) << log;
    size_t dump = log.find("  Section 000\n");
    ASSERT_NE(dump, std::string::npos);
    std::string nodes = log.substr(dump, log.find("  Section blk\n") - dump);
    EXPECT_NE(nodes.find("IFELSE: (00401323) Start: 2, End: 6, Adjust: NOT_START, Jmp: 11, Logic: NONE"),
              std::string::npos)
        << nodes;
    EXPECT_NE(nodes.find("RETURN: (0040133C) Start: 14, End: 16, Adjust: NOT_START\n"), std::string::npos) << nodes;
}

}  // namespace
